# Where `cmake --install` puts the programs: tarvoke in bin/, and pubserver, which nobody runs by
# hand, in libexec/tarvoke/. The class registry looks there relative to tarvoke's own folder,
# so the relative path is worked out here, once, for the install rules and the code alike.
include(GNUInstallDirs)
set(TARVOKE_SERVER_INSTALL_DIR "${CMAKE_INSTALL_LIBEXECDIR}/tarvoke")
file(RELATIVE_PATH TARVOKE_SERVER_FROM_BIN "/${CMAKE_INSTALL_BINDIR}" "/${TARVOKE_SERVER_INSTALL_DIR}")
# pubserver's data (the fontconfig file naming the fonts it draws Publisher's fonts with) goes in
# share/tarvoke/, which the renderer finds relative to its own folder.
set(TARVOKE_DATA_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/tarvoke")
file(RELATIVE_PATH TARVOKE_DATA_FROM_SERVER "/${TARVOKE_SERVER_INSTALL_DIR}" "/${TARVOKE_DATA_INSTALL_DIR}")
