# Install rules and the Debian packages (cpack -G DEB). The service unit names the program by
# its installed path, so the prefix is fixed at configure time (/usr unless given).
#
# Two packages from one build, installable together: "qmxcwsrv", the server without a
# window (the headless program the unit runs, its command lines, the SQL shell, the shipped
# databases, the unit and its user), and "qmxcwsrv-desktop", the window program with its
# desktop entries. The binaries are stripped; their symbols go to -dbgsym packages.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix" FORCE)
endif()
include(GNUInstallDirs)
# Installing and packaging take the build as it is; the tests run them right after it.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

install(TARGETS qmxcwsrvd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
install(TARGETS QMXCWSrv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)
if(TARGET qmxsql)
  install(TARGETS qmxsql RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  # The shipped databases: read from here when a program directory has none.
  install(FILES ${QMX_BIN_DIR}/QMXSMAccList.mdk ${QMX_BIN_DIR}/QMXSMPack.mdk
                ${QMX_BIN_DIR}/QMXSMTemp.mdk ${QMX_BIN_DIR}/QMXSM_Sample.mdk
          DESTINATION ${CMAKE_INSTALL_DATADIR}/qmxcwsrv COMPONENT server)
endif()

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)
foreach(file qmxcwsrv.service qmxcwsrv.desktop qmxcwsrv-autostart.desktop)
  configure_file(${packaging}/${file}.in ${generated}/${file} @ONLY)
endforeach()
install(FILES ${generated}/qmxcwsrv.service DESTINATION lib/systemd/system COMPONENT server)
install(FILES ${packaging}/qmxcwsrv.sysusers DESTINATION lib/sysusers.d RENAME qmxcwsrv.conf
        COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qmxcwsrv
        COMPONENT server)
install(FILES ${generated}/qmxcwsrv.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT desktop)
# Copied to ~/.config/autostart by a user who wants the server in the tray at login.
install(FILES ${generated}/qmxcwsrv-autostart.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/qmxcwsrv
        COMPONENT desktop)
install(FILES ${packaging}/qmxcwsrv.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT desktop)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qmxcwsrv)
set(CPACK_PACKAGE_VENDOR "RV.QMXSoft.Ltd.")
set(CPACK_PACKAGE_CONTACT "QMXCWSrv maintainers <qmxcwsrv@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Server of a trade and finance suite for small businesses")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server desktop)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Stripped binaries; their symbols in NAME-dbgsym packages.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME qmxcwsrv)
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "Server of a trade and finance suite for small businesses: the client service without a window (systemd unit), account sets on the command line, the SQL shell")
# The package adds the user the service runs as.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${packaging}/postinst ${packaging}/prerm ${packaging}/postrm)

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME qmxcwsrv-desktop)
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION
    "Server of a trade and finance suite for small businesses: the main window and tray icon with desktop entries")
# Chinese text needs a font, and the Song and Kai faces stand in for the ones the windows
# name; the shipped databases come with the server package.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS
    "qmxcwsrv (= ${PROJECT_VERSION}), fonts-wqy-microhei, fonts-arphic-uming, fonts-arphic-ukai")
include(CPack)
