# Installs the build into a fresh prefix and checks that the installed programs find what they
# need there. Run as: cmake -DBUILD_DIR=<build> -DSTAGE=<folder> -P check_install.cmake
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${STAGE}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install failed")
endif()
foreach(file bin/nimbrel-cli lib/nimbrel/lang/langenu.so share/nimbrel/help/index.html
        share/nimbrel/lang/enu/tips/tip_1.html share/applications/org.nimbrel.Nimbrel.desktop
        share/metainfo/org.nimbrel.Nimbrel.metainfo.xml
        share/icons/hicolor/scalable/apps/org.nimbrel.Nimbrel.svg
        share/icons/hicolor/48x48/apps/org.nimbrel.Nimbrel.png share/man/man1/nimbrel-cli.1.gz
        share/doc/nimbrel/copyright share/doc/nimbrel/changelog.gz
        share/bash-completion/completions/nimbrel-cli)
    if(NOT EXISTS "${STAGE}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
execute_process(COMMAND "${STAGE}/bin/nimbrel-cli" --help RESULT_VARIABLE help OUTPUT_VARIABLE usage)
if(NOT help EQUAL 0 OR NOT usage MATCHES "check-all")
    message(FATAL_ERROR "installed nimbrel-cli --help: ${help}\n${usage}")
endif()
# A check reports its progress in the interface texts: the installed library must load. A
# database without feeds checks nothing and succeeds.
set(db "${STAGE}/empty.rdb")
execute_process(COMMAND "${STAGE}/bin/nimbrel-cli" --db "${db}" init OUTPUT_QUIET)
execute_process(COMMAND sqlite3 "${db}" "DELETE FROM feeds")
execute_process(COMMAND "${STAGE}/bin/nimbrel-cli" --db "${db}" check-all
                RESULT_VARIABLE checked ERROR_VARIABLE complaint OUTPUT_QUIET)
if(NOT checked EQUAL 0)
    message(FATAL_ERROR "installed nimbrel-cli check-all: ${checked}\n${complaint}")
endif()
# The exchange commands word their results in the interface texts too.
execute_process(COMMAND "${STAGE}/bin/nimbrel-cli" --db "${db}" export-opml "${STAGE}/feeds.opml"
                RESULT_VARIABLE exported ERROR_VARIABLE complaint OUTPUT_QUIET)
if(NOT exported EQUAL 0)
    message(FATAL_ERROR "installed nimbrel-cli export-opml: ${exported}\n${complaint}")
endif()
if(EXISTS "${STAGE}/share/nimbrel/lang/langenu.so")
    message(FATAL_ERROR "the language library is installed among the shared files")
endif()
file(REMOVE_RECURSE "${STAGE}")
