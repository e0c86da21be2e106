# What `cmake --install` puts where, and the packages CPack makes of it: one set-up for every
# system, with a branch per system for what differs.

set(CPACK_PACKAGE_NAME tarvoke)
set(CPACK_PACKAGE_VENDOR "tarvoke")
# The version is the project's (CMakeLists.txt), which tarvoke.exe's version resource also shows.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "tarvoke developers")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # A zip to unpack anywhere: tarvoke.exe at the top with the README and the notices of what the
  # static build carries (the MinGW-w64 runtime and GCC's). The stand-in server is a test tool
  # and stays out: the real server is the installed Publisher.
  install(TARGETS tarvoke RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES /usr/share/doc/mingw-w64-common/copyright DESTINATION notices RENAME mingw-w64.txt)
  install(FILES /usr/share/doc/gcc-mingw-w64-base/copyright DESTINATION notices RENAME gcc-runtime.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "tarvoke-${PROJECT_VERSION}-windows-x64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  install(TARGETS tarvoke RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS pubserver RUNTIME DESTINATION ${TARVOKE_SERVER_INSTALL_DIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The shared libraries the binaries link against are found by dpkg-shlibdeps; what the
  # renderer loads or reads only at run time is named here: the gdk-pixbuf loader that draws
  # WMF clip art, the fonts WMF uses, and the metric-compatible fonts that keep Publisher's text
  # wrapping where Publisher put it.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libwmf-0.2-7-gtk, gsfonts, fonts-dejavu-core, fonts-dejavu-extra, fonts-crosextra-carlito, fonts-crosextra-caladea, fonts-liberation2, fonts-urw-base35, fonts-roboto-unhinted, fonts-ebgaramond, fonts-comic-neue, fonts-font-awesome, fonts-symbola")
  # The large font packages (Chinese, Japanese and Korean; the other scripts): without them such
  # text is left out, and each document that needs them says so.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-noto-core")
endif()

include(CPack)
