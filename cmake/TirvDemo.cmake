# Registering a program: one call per demo (tirv_add_demo) or other program (tirv_add_program)
# in examples/CMakeLists.txt, which the native, browser and Windows builds all read. Each build
# makes what it has for the program: no other list names it.
#
#   tirv_add_demo(<program> DESCRIBE <function> HEADER <header>
#                 SOURCES <source>... | LIBRARY <target>
#                 DATA <path>...
#                 [TITLE <text>] [BLURB <text>] [KEYS <key> <what>...]
#                 [END_TEXTS <status> <text>...] [PAGE <file>] [NO_ARGUMENTS])
#   tirv_add_program(<program> SOURCES <source>... LIBRARIES <target>... DATA <path>...
#                    [TITLE, BLURB, KEYS, END_TEXTS, PAGE as above] [ARGUMENTS <argument>...])
#
# <function> (declared in <header>, defined in the sources or the library) returns the demo's
# DemoDescription. NO_ARGUMENTS: the demo's program ignores its arguments (TIRV's own demo, whose
# command line has never meant anything); without it they reach the demo (--rocket). DATA names
# every file or folder the program opens, as it opens them: paths from the repository root (the working folder the programs run from), e.g. its data/<demo>/
# folder, the toolkit's fonts it draws with (data/bitmapfont.png for Bitmapfont and the tuning
# overlay, data/font.png for SineScroller) and its sync file. These, and only these, ship with it.
# TITLE, BLURB, KEYS (the program's own keys, beyond the engine's) and END_TEXTS (what the page
# says after each exit status) describe it to a person: on its browser page and in the README of
# its Windows zip. ARGUMENTS: the command line its browser page starts it with (a program that
# plays the files named there, as tirv-shader does; a page has no command line of its own).
#
# What each build makes of a demo:
#   native    <program>: playDemo(<function>()), generated from cmake/DemoMain.cpp.in;
#             <program>-capture: its frame-exact capture (runCapture, tools/capture);
#             <program>-parts: a static library of its sources linking shader parts and the
#             effects toolkit (and with them the engine, the image layer and the log), for both
#             and for tests.
#   browser   site/<program>.js, .wasm and .data (its DATA only, preloaded where it reads them)
#             and its page, site/<program minus "tirv-">.html from web/page.html.in (PAGE
#             overrides the name) (web/WebPlatform.cmake).
#   Windows   bin/<program>.exe, its place in the package tirv-windows.zip (every program, the
#             DATA of all), and a zip of its own, packages/<program>.zip: the exe, SDL.dll, its
#             DATA and a README (windows/WindowsPlatform.cmake).
# A program (tirv_add_program) gets the same but for the capture and the zip of its own. Every
# build also writes shipped/<program>.files: its DATA, one path a line, for the tests (and
# shipped/<program>.arguments: its ARGUMENTS, one a line).
# Native programs land in the build directory's top level and run from the repository root.
set(TIRV_DEMO_TEMPLATES ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(TIRV_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set(TIRV_SHIP_ONE_VALUE DESCRIBE HEADER LIBRARY TITLE BLURB PAGE)
set(TIRV_SHIP_MULTI_VALUE SOURCES LIBRARIES DATA KEYS END_TEXTS ARGUMENTS)

# tirv_shipped_files(<variable> <path>...): every file below the DATA paths (folders walked), as
# absolute paths; fails the configure step for a path that does not exist.
function(tirv_shipped_files variable)
    set(files)
    foreach(path ${ARGN})
        set(absolute ${TIRV_ROOT}/${path})
        if(IS_DIRECTORY ${absolute})
            file(GLOB_RECURSE below CONFIGURE_DEPENDS ${absolute}/*)
            list(APPEND files ${below})
        elseif(EXISTS ${absolute})
            list(APPEND files ${absolute})
        else()
            message(FATAL_ERROR "DATA ${path}: no such file or folder below ${TIRV_ROOT}")
        endif()
    endforeach()
    set(${variable} ${files} PARENT_SCOPE)
endfunction()

# What the build does with a registered program, once it exists; reads the SHIP_ arguments of
# the caller.
function(tirv_ship program kind)
    if(SHIP_DATA)
        tirv_shipped_files(files ${SHIP_DATA}) # checks the paths in every build
    endif()
    # The tests read what each program ships: its DATA, one path a line.
    string(REPLACE ";" "\n" lines "${SHIP_DATA}")
    file(WRITE ${CMAKE_BINARY_DIR}/shipped/${program}.files "${lines}\n")
    # And what it is started with, where its page starts it with arguments: one a line.
    if(SHIP_ARGUMENTS)
        string(REPLACE ";" "\n" lines "${SHIP_ARGUMENTS}")
        file(WRITE ${CMAKE_BINARY_DIR}/shipped/${program}.arguments "${lines}\n")
    endif()
    if(TIRV_PLATFORM STREQUAL Web)
        tirv_web_ship(${program} ${kind})
    elseif(TIRV_PLATFORM STREQUAL Windows)
        tirv_windows_ship(${program} ${kind})
    else()
        set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    endif()
    set_property(GLOBAL APPEND PROPERTY TIRV_PROGRAMS ${program})
endfunction()

function(tirv_add_program program)
    cmake_parse_arguments(SHIP "" "${TIRV_SHIP_ONE_VALUE}" "${TIRV_SHIP_MULTI_VALUE}" ${ARGN})
    add_executable(${program} ${SHIP_SOURCES})
    target_link_libraries(${program} PRIVATE ${SHIP_LIBRARIES})
    tirv_ship(${program} program)
endfunction()

function(tirv_add_demo program)
    cmake_parse_arguments(SHIP "NO_ARGUMENTS" "${TIRV_SHIP_ONE_VALUE}" "${TIRV_SHIP_MULTI_VALUE}" ${ARGN})
    if(NOT SHIP_DESCRIBE OR NOT SHIP_HEADER)
        message(FATAL_ERROR "tirv_add_demo(${program}): DESCRIBE and HEADER are needed")
    endif()
    if(SHIP_LIBRARY)
        set(parts ${SHIP_LIBRARY})
    else()
        set(parts ${program}-parts)
        get_filename_component(header_dir ${SHIP_HEADER} DIRECTORY)
        add_library(${parts} STATIC ${SHIP_SOURCES})
        target_include_directories(${parts} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${header_dir})
        target_link_libraries(${parts} PUBLIC tirvshader)
    endif()

    set(DEMO_PROGRAM ${program})
    set(DEMO_DESCRIBE ${SHIP_DESCRIBE})
    if(SHIP_NO_ARGUMENTS)
        set(DEMO_ARGUMENTS "")
    else()
        set(DEMO_ARGUMENTS ", argc, argv")
    endif()
    get_filename_component(DEMO_HEADER_NAME ${SHIP_HEADER} NAME)
    configure_file(${TIRV_DEMO_TEMPLATES}/DemoMain.cpp.in ${program}-main.cpp @ONLY)
    add_executable(${program} ${CMAKE_CURRENT_BINARY_DIR}/${program}-main.cpp)
    target_link_libraries(${program} PRIVATE ${parts})
    tirv_ship(${program} demo)

    if(TIRV_PLATFORM STREQUAL Linux)
        configure_file(${TIRV_DEMO_TEMPLATES}/DemoCaptureMain.cpp.in ${program}-capture-main.cpp
                       @ONLY)
        add_executable(${program}-capture ${CMAKE_CURRENT_BINARY_DIR}/${program}-capture-main.cpp)
        target_link_libraries(${program}-capture PRIVATE ${parts} tirvcapturerun)
        set_target_properties(${program}-capture PROPERTIES
                              RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    endif()
endfunction()
