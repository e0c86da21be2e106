# Where `cmake --install` puts the programs: tarvoke in bin/, and pubserver, which nobody runs by
# hand, in libexec/tarvoke/. The class registry looks there relative to tarvoke's own folder,
# so the relative path is worked out here, once, for the install rules and the code alike.
include(GNUInstallDirs)
set(TARVOKE_SERVER_INSTALL_DIR "${CMAKE_INSTALL_LIBEXECDIR}/tarvoke")
file(RELATIVE_PATH TARVOKE_SERVER_FROM_BIN "/${CMAKE_INSTALL_BINDIR}" "/${TARVOKE_SERVER_INSTALL_DIR}")
