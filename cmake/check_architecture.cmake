# Checks that every project include in src/ points down the rooms of docs/ARCHITECTURE.md,
# and that nothing headless names a widget, GUI or browser module header.
# Run as: cmake -DSOURCE_DIR=<src> -P check_architecture.cmake

set(headless core store ui_text workers organise retrieval subscriptions sync views exchange)

# What each room may include besides itself. A subsystem's ui/ folder may use every headless
# room, the shared widgets of views/ui and the action set of ui_text/ui; the shell and the
# command line sit on top.
set(allowed_core "")
set(allowed_store core)
set(allowed_ui_text core)
set(allowed_workers core store)
set(allowed_organise core store workers)
set(allowed_retrieval core store workers organise)
set(allowed_subscriptions core store workers organise retrieval)
set(allowed_sync core store workers organise retrieval subscriptions)
set(allowed_views core store ui_text workers organise retrieval subscriptions)
set(allowed_exchange core store workers organise retrieval subscriptions sync)
set(allowed_cli ${headless})
set(allowed_ui_text/ui ${headless})
set(allowed_views/ui ${headless} ui_text/ui)
set(allowed_other_ui ${headless} ui_text/ui views/ui)
set(allowed_app ${headless} ui_text/ui views/ui organise/ui retrieval/ui subscriptions/ui
    exchange/ui sync/ui cli)

function(room_of path out)
    string(REGEX MATCH "^([a-z_]+)(/ui)?/" match "${path}")
    if(CMAKE_MATCH_2 AND NOT CMAKE_MATCH_1 STREQUAL "app")
        set(${out} "${CMAKE_MATCH_1}/ui" PARENT_SCOPE)
    else()
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    endif()
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(faults "")
foreach(file ${files})
    room_of("${file}" room)
    if(DEFINED allowed_${room})
        set(allowed ${allowed_${room}})
    elseif(room MATCHES "/ui$")
        set(allowed ${allowed_other_ui})
    else()
        list(APPEND faults "${file}: the room '${room}' is not described")
        continue()
    endif()
    list(APPEND allowed ${room})
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
        if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
            room_of("${CMAKE_MATCH_1}" target)
            list(FIND allowed "${target}" index)
            if(index EQUAL -1)
                list(APPEND faults "${file}: includes ${CMAKE_MATCH_1} (${room} may not use ${target})")
            endif()
        elseif(NOT room MATCHES "/ui$" AND NOT room STREQUAL "app"
               AND line MATCHES "<(QtWidgets|QtGui|QtWebEngine[A-Za-z]*|QtMultimedia[A-Za-z]*)/")
            list(APPEND faults "${file}: headless code includes ${CMAKE_MATCH_1}")
        endif()
    endforeach()
    # The main window's helpers see it through app/main_window_context.h only.
    if(NOT file STREQUAL "app/main_form.cpp" AND NOT file STREQUAL "app/main.cpp")
        list(FIND lines "#include \"app/main_form.h\"" index)
        if(NOT index EQUAL -1)
            list(APPEND faults "${file}: includes app/main_form.h (use app/main_window_context.h)")
        endif()
    endif()
    # Every file chooser is made by views/ui/file_chooser, which never reads the files it lists:
    # a stock one would open the database to guess its type and drop SQLite's locks.
    if(NOT file STREQUAL "views/ui/file_chooser.cpp")
        file(STRINGS ${SOURCE_DIR}/${file} choosers
            REGEX "QFileDialog::get|QFileDialog[ \t]*[*&]?[ \t]*[A-Za-z_]+[ \t]*[({]|new[ \t]+QFileDialog")
        if(choosers)
            list(APPEND faults "${file}: makes a file chooser of its own (use views/ui/file_chooser.h)")
        endif()
    endif()
endforeach()

if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "Faults in the shape of the code:\n${text}")
endif()
list(LENGTH files count)
message(STATUS "${count} files checked")
