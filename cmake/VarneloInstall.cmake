# What `cmake --install` puts where, and the Debian package CPack makes of it (scripts/package).
# The programs go in with their targets (app/, server/); this adds the data and desktop files.
set(VARNELO_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING
  "Where the server's systemd unit goes (relative to the prefix, or absolute)")

install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/varnelo COMPONENT client)
install(FILES ${CMAKE_SOURCE_DIR}/dist/varnelo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
install(FILES ${CMAKE_SOURCE_DIR}/dist/varnelo.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT client)
install(FILES ${CMAKE_SOURCE_DIR}/dist/varnelo-256.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME varnelo.png COMPONENT client)
configure_file(${CMAKE_SOURCE_DIR}/dist/varnelo.metainfo.xml ${CMAKE_BINARY_DIR}/dist/varnelo.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dist/varnelo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT client)

if(VARNELO_SERVER)
  # The unit names the server where this install puts it (`--prefix` included), so it is
  # written at install time.
  install(CODE "
    set(VARNELO_SERVER_BIN \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/varnelo-server\")
    configure_file(\"${CMAKE_SOURCE_DIR}/dist/varnelo-server.service\"
      \"${CMAKE_BINARY_DIR}/dist/installed/varnelo-server.service\" @ONLY)" COMPONENT server)
  install(FILES ${CMAKE_BINARY_DIR}/dist/installed/varnelo-server.service DESTINATION ${VARNELO_SYSTEMD_UNIT_DIR}
    COMPONENT server)
endif()

# The manual pages and the Debian documents, compressed as the policy asks (gzip -n: the same
# bytes on every build). The changelog is a native package's (changelog.gz).
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT client)
set(varnelo_docs)
foreach(doc varnelo.6 varnelo-server.6 changelog)
  configure_file(${CMAKE_SOURCE_DIR}/dist/${doc} ${CMAKE_BINARY_DIR}/dist/${doc} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/dist/${doc}.gz
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/dist/${doc} > ${CMAKE_BINARY_DIR}/dist/${doc}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/dist/${doc} VERBATIM)
  list(APPEND varnelo_docs ${CMAKE_BINARY_DIR}/dist/${doc}.gz)
endforeach()
add_custom_target(varnelo_docs ALL DEPENDS ${varnelo_docs})
install(FILES ${CMAKE_BINARY_DIR}/dist/varnelo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT client)
if(VARNELO_SERVER)
  install(FILES ${CMAKE_BINARY_DIR}/dist/varnelo-server.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT server)
endif()
install(FILES ${CMAKE_BINARY_DIR}/dist/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT client)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Varnelo developers <developers@varnelo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time true-or-false trivia battle royale")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Join a lobby, pick a topic and answer true or false to one card after another
against everyone else in the game; the last player standing wins. The
reference game server (varnelo-server, with a systemd unit) comes with it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://varnelo.invalid/")
# The libraries the programs link come from dpkg-shlibdeps; the data packages they open at run
# time are named here. Without the sounds and the music the game is silent, so those are
# recommended; the fonts, the flags and the country tables it needs to look right.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "fonts-inter, fonts-noto-cjk, fonts-material-design-icons-iconfont, iso-flags-png-320x240, iso-codes")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sound-theme-freedesktop, tumiki-fighters-data")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/")
include(CPack)
