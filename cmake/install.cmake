# Installing into a prefix and the Debian package. The programs go to bin/; the tips and the
# help pages to share/nimbrel/, where the programs look for them when there is no "lang"
# folder beside them; the language library, being compiled code, to the private library
# folder lib/nimbrel/lang/, where the programs look for it next to share/nimbrel.
include(GNUInstallDirs)

set(NIMBREL_APP_ID org.nimbrel.Nimbrel)
set(NIMBREL_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/nimbrel)
# Not CMAKE_INSTALL_LIBDIR: the programs find it at a fixed place beside share/, and a private
# library needs no multiarch folder.
set(NIMBREL_PRIVATE_LIB_DIR lib/nimbrel)
set(NIMBREL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/nimbrel)

install(TARGETS nimbrel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET nimbrel)
    install(TARGETS nimbrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
foreach(code IN LISTS NIMBREL_LANGUAGES)
    install(TARGETS lang${code} LIBRARY DESTINATION ${NIMBREL_PRIVATE_LIB_DIR}/lang)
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

# Manual pages and the changelog go compressed, as Debian keeps them; gzip -n leaves out the
# name and time stamp, so the same page gives the same bytes.
find_program(NIMBREL_GZIP gzip REQUIRED)
set(NIMBREL_COMPRESSED_DIR ${CMAKE_BINARY_DIR}/compressed)
set(compressed_files)
foreach(source dist/nimbrel.1 dist/nimbrel-cli.1 dist/debian/changelog)
    get_filename_component(name ${source} NAME)
    set(target ${NIMBREL_COMPRESSED_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${target}
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source}
            ${NIMBREL_COMPRESSED_DIR}/${name}
        COMMAND ${NIMBREL_GZIP} -9 -n -f ${NIMBREL_COMPRESSED_DIR}/${name}
        DEPENDS ${PROJECT_SOURCE_DIR}/${source}
        VERBATIM)
    list(APPEND compressed_files ${target})
endforeach()
add_custom_target(nimbrel_compressed_files ALL DEPENDS ${compressed_files})
install(FILES ${NIMBREL_COMPRESSED_DIR}/nimbrel-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET nimbrel)
    install(FILES ${NIMBREL_COMPRESSED_DIR}/nimbrel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${NIMBREL_COMPRESSED_DIR}/changelog.gz DESTINATION ${NIMBREL_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/dist/debian/copyright DESTINATION ${NIMBREL_DOC_DIR})

# Where bash-completion looks for the completion of a command, by the command's name.
install(FILES ${PROJECT_SOURCE_DIR}/dist/nimbrel-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME nimbrel-cli)

# cpack -G DEB (run in the build folder): the dependencies are the Debian runtime packages
# of the libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_PACKAGE_NAME nimbrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_CONTACT "Nimbrel <support@nimbrel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "news-feed reader with folders, news bins and search")
# Debian wants the lines of the long description within 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Nimbrel Free checks RSS, RDF and Atom feeds in the background, keeps their
items in one SQLite database without duplicates and shows them as lists and
pages. Folders fill themselves through keyword or regular-expression rules;
news bins keep chosen items. nimbrel-cli works on the same database from the
command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Links and the desktop's handler for addresses go through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.nimbrel.org/")
set(CPACK_STRIP_FILES ON)
include(CPack)
# The page shown when the desktop cannot open an address.
install(FILES ${PROJECT_SOURCE_DIR}/dist/noff.htm DESTINATION ${NIMBREL_SHARE_DIR})
