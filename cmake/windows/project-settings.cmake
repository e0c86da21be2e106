# Settings of the Windows cross build that need the project: read right after project(tarvoke)
# (the toolchain file names this file).

# GoogleTest comes from FindGTest.cmake beside this file.
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

# Listing the tests of an executable means running it under Wine: done when ctest runs, where
# the prefix is ready, instead of at every build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Every executable carries the manifest that declares it long-path aware, unless it brings its
# own (the target property TARVOKE_OWN_MANIFEST).
enable_language(RC)
set(TARVOKE_MANIFEST_RESOURCE ${CMAKE_SOURCE_DIR}/src/platform/win32/application_manifest.rc)

function(tarvoke_add_manifest_to_executables directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(own_manifest ${target} TARVOKE_OWN_MANIFEST)
    if(type STREQUAL "EXECUTABLE" AND NOT own_manifest)
      target_sources(${target} PRIVATE ${TARVOKE_MANIFEST_RESOURCE})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    tarvoke_add_manifest_to_executables(${subdirectory})
  endforeach()
endfunction()

# Run once the whole tree has defined its targets.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarvoke_add_manifest_to_executables ${CMAKE_SOURCE_DIR})

# Listing a test executable's tests under Wine must not wait for a new Wine prefix (it would
# time out): the build makes sure the prefix exists, in seconds the first time, at once after.
# And ctest starts its wineserver before it lists them, so that the first listing does not pay
# for Wine's start either.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_custom_target(wine_prefix ALL COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --prepare
                    COMMENT "Preparing the Wine prefix for the tests" USES_TERMINAL VERBATIM)
  file(WRITE ${CMAKE_BINARY_DIR}/CTestCustom.cmake
       "set(CTEST_CUSTOM_PRE_TEST \"${CMAKE_CROSSCOMPILING_EMULATOR} --start\")\n")
endif()
