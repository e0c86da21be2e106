# What `cmake --install` puts where, and the packages CPack makes of it: one set-up for every
# system, with a branch per system for what differs.

install(TARGETS tarvoke RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CPACK_PACKAGE_NAME tarvoke)
set(CPACK_PACKAGE_VENDOR "tarvoke")
set(CPACK_PACKAGE_VERSION_MAJOR 0)
set(CPACK_PACKAGE_VERSION_MINOR 1)
set(CPACK_PACKAGE_VERSION_PATCH 0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Batch converter of Microsoft Publisher (.pub) files to PDF")
set(CPACK_PACKAGE_CONTACT "tarvoke developers")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # The Windows package is made in its own work.
else()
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
      "libwmf-0.2-7-gtk, gsfonts, fonts-dejavu-core, fonts-dejavu-extra, fonts-crosextra-carlito, fonts-crosextra-caladea, fonts-liberation2, fonts-urw-base35")
endif()

include(CPack)
