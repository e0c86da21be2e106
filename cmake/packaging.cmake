# What `cmake --install` puts where, and the packages CPack makes of it: one set-up for every
# system, with a branch per system for what differs.

set(CPACK_PACKAGE_NAME tarvoke)
set(CPACK_PACKAGE_VENDOR "tarvoke")
# The version is the project's (CMakeLists.txt), which tarvoke.exe's version resource also shows.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "tarvoke developers <tarvoke@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION [=[
tarvoke turns Microsoft Publisher documents (.pub) into PDF files, in batch.
Given files and folders, it finds every .pub file below them and converts
them with a pool of workers, each driving its own rendering server
(pubserver: libmspub, cairo and Pango); a server that hangs or dies is
killed and restarted, and an existing PDF is replaced only by a complete
new one. Whole archives can be converted into a mirror tree, with a CSV
report, and split into shards across the tasks of a cluster job.]=])
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # A zip to unpack anywhere: tarvoke.exe at the top with the README, a Windows quick start and
  # the notices of what the static build carries (the MinGW-w64 runtime and GCC's). The
  # stand-in server is a test tool and stays out: the real server is the installed Publisher.
  install(TARGETS tarvoke RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  # A short start for a Windows user, who opens it in Notepad: CRLF line ends.
  configure_file(${PROJECT_SOURCE_DIR}/docs/windows-quick-start.txt ${CMAKE_BINARY_DIR}/packaging/README-Windows.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README-Windows.txt DESTINATION .)
  install(FILES /usr/share/doc/mingw-w64-common/copyright DESTINATION notices RENAME mingw-w64.txt)
  install(FILES /usr/share/doc/gcc-mingw-w64-base/copyright DESTINATION notices RENAME gcc-runtime.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "tarvoke-${PROJECT_VERSION}-windows-x64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  # Where Debian and the FHS look: the manual page gzipped in man1/, the licence as the
  # machine-readable copyright file in the package's doc folder, with the Debian changelog
  # beside it. Both are gzipped with -n, so a rebuild makes the same bytes.
  install(TARGETS tarvoke RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS pubserver RUNTIME DESTINATION ${TARVOKE_SERVER_INSTALL_DIR})
  set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

  find_program(TARVOKE_GZIP gzip REQUIRED)
  configure_file(${PROJECT_SOURCE_DIR}/docs/tarvoke.1 ${CMAKE_BINARY_DIR}/packaging/tarvoke.1 @ONLY)
  execute_process(COMMAND ${TARVOKE_GZIP} -9nf ${CMAKE_BINARY_DIR}/packaging/tarvoke.1 COMMAND_ERROR_IS_FATAL ANY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian COPYONLY)
  execute_process(COMMAND ${TARVOKE_GZIP} -9nf ${CMAKE_BINARY_DIR}/packaging/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/tarvoke.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME tarvoke)

  # The package's version is the changelog's latest entry, whose upstream part must be the
  # project's: a new version needs its changelog entry.
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog latest_entry LIMIT_COUNT 1)
  if(NOT latest_entry MATCHES "^tarvoke \\(([^-)]+)-([^)]+)\\)")
    message(FATAL_ERROR "cmake/debian/changelog does not start with an entry 'tarvoke (VERSION-REVISION) ...'")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "cmake/debian/changelog's latest entry is for ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}: add an entry for it")
  endif()
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})

  # Two builds of one version make the same bytes: every time stamp in the package is the
  # latest changelog entry's, as Debian's own builds take SOURCE_DATE_EPOCH, unless the
  # environment of cpack gives one already.
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog trailer_lines REGEX "^ -- ")
  list(GET trailer_lines 0 latest_trailer)
  if(NOT latest_trailer MATCHES ">  (.+)$")
    message(FATAL_ERROR "cmake/debian/changelog's latest entry has no date on its ' -- NAME <ADDRESS>  DATE' line")
  endif()
  find_program(TARVOKE_DATE date REQUIRED)
  execute_process(COMMAND ${TARVOKE_DATE} -u -d "${CMAKE_MATCH_1}" +%s
                  OUTPUT_VARIABLE TARVOKE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE date_status)
  if(NOT date_status EQUAL 0 OR NOT TARVOKE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "cmake/debian/changelog's latest date '${CMAKE_MATCH_1}' cannot be read")
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/cpack-options.cmake
       "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${TARVOKE_SOURCE_DATE_EPOCH})\nendif()\n")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/cpack-options.cmake)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The shared libraries the binaries link against are found by dpkg-shlibdeps; what the
  # renderer reads only at run time is named here, one package a line: the URW fonts WMF clip
  # art names, the metric-compatible fonts that keep Publisher's text wrapping where Publisher
  # put it, and the hyphenation patterns of the languages Publisher's documents are most often
  # written in (without English's no word is hyphenated; a language without its own is broken
  # the English way). WMF pictures are played by the renderer itself through libwmf (a linked
  # library), never through gdk-pixbuf's WMF loader.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(tarvoke_runtime_packages
      fonts-dejavu-core
      fonts-dejavu-extra
      fonts-crosextra-carlito
      fonts-crosextra-caladea
      fonts-liberation2
      fonts-urw-base35
      fonts-roboto-unhinted
      fonts-ebgaramond
      fonts-comic-neue
      fonts-font-awesome
      fonts-symbola
      hyphen-en-us
      hyphen-en-gb
      hyphen-de
      hyphen-fr
      hyphen-es
      hyphen-it
      hyphen-nl
      hyphen-pt-pt
      hyphen-pt-br
  )
  list(JOIN tarvoke_runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
  # The large font packages (Chinese, Japanese and Korean; the other scripts): without them such
  # text is left out, and each document that needs them says so.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-noto-core")
endif()

include(CPack)
