# GoogleTest for the cross build, compiled from Debian's source tree: the packaged libraries
# are Linux objects. Gives the same imported names as CMake's own FindGTest.
set(TARVOKE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to cross-build")

if(NOT TARGET gtest)
  if(NOT EXISTS ${TARVOKE_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${TARVOKE_GOOGLETEST_SOURCE} (install googletest)")
  endif()
  set(INSTALL_GTEST OFF)
  set(BUILD_GMOCK ON)
  # GoogleTest is not held to the project's -Werror.
  get_directory_property(tarvoke_saved_compile_options COMPILE_OPTIONS)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
  add_subdirectory(${TARVOKE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${tarvoke_saved_compile_options}")
  unset(tarvoke_saved_compile_options)
endif()

foreach(name gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${name})
    add_library(GTest::${name} ALIAS ${name})
  endif()
endforeach()
if(NOT TARGET GTest::GTest)
  add_library(GTest::GTest ALIAS gtest)
  add_library(GTest::Main ALIAS gtest_main)
endif()

set(GTest_FOUND TRUE)
set(GTEST_FOUND TRUE)
