# Installing into a prefix and the Debian package. The programs go to bin/; the language
# library, the tips and the help pages to share/nimbrel/, where the programs look for them
# when there is no "lang" folder beside them.
include(GNUInstallDirs)

set(NIMBREL_APP_ID org.nimbrel.Nimbrel)
set(NIMBREL_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/nimbrel)

install(TARGETS nimbrel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET nimbrel)
    install(TARGETS nimbrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
foreach(code IN LISTS NIMBREL_LANGUAGES)
    install(TARGETS lang${code} LIBRARY DESTINATION ${NIMBREL_SHARE_DIR}/lang)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/lang/${code})
        install(DIRECTORY ${PROJECT_SOURCE_DIR}/lang/${code} DESTINATION ${NIMBREL_SHARE_DIR}/lang)
    endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/help/ DESTINATION ${NIMBREL_SHARE_DIR}/help)

install(FILES ${PROJECT_SOURCE_DIR}/dist/${NIMBREL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/${NIMBREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/dist/icons/${NIMBREL_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/dist/icons/${NIMBREL_APP_ID}-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${NIMBREL_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/dist/nimbrel-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# cpack -G DEB (run in the build folder): the dependencies are the Debian runtime packages
# of the libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_PACKAGE_NAME nimbrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_CONTACT "Nimbrel <support@nimbrel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "news-feed reader with folders, news bins and search")
set(CPACK_PACKAGE_DESCRIPTION
    "Nimbrel Free checks RSS, RDF and Atom feeds in the background, keeps their items in one
SQLite database without duplicates and shows them as lists and pages. Folders fill
themselves through keyword or regular-expression rules; news bins keep chosen items.
nimbrel-cli works on the same database from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.nimbrel.org/")
set(CPACK_STRIP_FILES ON)
include(CPack)
# The page shown when the desktop cannot open an address.
install(FILES ${PROJECT_SOURCE_DIR}/dist/noff.htm DESTINATION ${NIMBREL_SHARE_DIR})
