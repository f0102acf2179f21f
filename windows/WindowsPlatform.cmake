# What the Windows build does differently: the system libraries (from
# scripts/build-windows-libs.sh's cache, TIRV_WINDOWS_LIBS: zlib, libpng, libogg, libvorbis and
# KissFFT linked in, classic SDL 1.2 as SDL.dll beside the programs), and what a registered program
# becomes (tirv_windows_ship, called by cmake/TirvDemo.cmake): bin/<program>.exe, its place in
# the package of every program, and for a demo a zip of its own (tirv_windows_demo_zip).
set(TIRV_WINDOWS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(LIBS ${TIRV_WINDOWS_LIBS})
set(SDL_IMPORT ${LIBS}/lib/libSDL.dll.a)

# M_PI and friends are behind this in Windows' math.h.
add_compile_definitions(_USE_MATH_DEFINES)
include_directories(SYSTEM ${LIBS}/include ${LIBS}/include/SDL ${LIBS}/include/kissfft)
link_directories(${LIBS}/lib)
# The C and C++ runtimes and the thread library go into each program: the package then needs
# no DLL but SDL.dll.
add_link_options(-static -static-libgcc -static-libstdc++)

function(tirv_dependency name)
    add_library(tirv::${name} INTERFACE IMPORTED GLOBAL)
    target_link_libraries(tirv::${name} INTERFACE ${ARGN})
endfunction()
tirv_dependency(sdl ${SDL_IMPORT})
tirv_dependency(gl glu32 opengl32)
tirv_dependency(png png16 z)
tirv_dependency(vorbis vorbisfile vorbis ogg)
tirv_dependency(vorbisenc vorbisenc vorbis ogg)
tirv_dependency(fft kissfft-float)
# WASAPI (COM) for the sound system's clocked output; the window's own calls for full screen.
tirv_dependency(soundsystem ole32 uuid)
tirv_dependency(display user32)
# Winsock for the Rocket editor's link.
tirv_dependency(network ws2_32)

# SDL's entry (SDLmain calls the program's main as SDL_main) and the calls
# src/windows/WindowsPlatform.cpp takes over.
set(WRAPPED SDL_main SDL_SetVideoMode SDL_WM_ToggleFullScreen SDL_GL_SwapBuffers)
# The packages carry the programs stripped of their symbols.
find_program(TIRV_STRIP x86_64-w64-mingw32-strip REQUIRED)

# Every program a person runs, with its files (paths from the repository root, "|" between):
# one "program=files" entry each, in the order registered.
set_property(GLOBAL PROPERTY TIRV_WINDOWS_SHIPPED "")

# The program's side of src/windows/WindowsPlatform.cpp, compiled once for every program: its
# objects go into each program's link (the wrapped SDL entry must be in the program itself).
# With it the log file of each running instance (InstanceLog); it reads the wide command line
# (CommandLineToArgvW, from shell32) and goes full screen through the engine's
# BorderlessFullScreen.
add_library(tirvwindowsentry OBJECT ${TIRV_WINDOWS_DIR}/../src/windows/WindowsPlatform.cpp
                                    ${TIRV_WINDOWS_DIR}/../src/windows/InstanceLog.cpp)
target_include_directories(tirvwindowsentry PRIVATE ${TIRV_WINDOWS_DIR}/../src/windows)
target_link_libraries(tirvwindowsentry PUBLIC tirvengine shell32)

# tirv_windows_wrap(<variable> <indent> <text>): text in lines of at most 96 characters, every
# line but the first indented by indent spaces (the first continues the caller's line, which is
# taken to be indent long), each ended by a newline.
function(tirv_windows_wrap variable indent text)
    string(REPEAT " " ${indent} pad)
    math(EXPR room "96 - ${indent}")
    string(REPLACE " " ";" words "${text}")
    set(wrapped "")
    set(line "")
    foreach(word ${words})
        string(LENGTH "${line} ${word}" length)
        if(line STREQUAL "")
            set(line "${word}")
        elseif(length GREATER room)
            string(APPEND wrapped "${line}\n${pad}")
            set(line "${word}")
        else()
            string(APPEND line " ${word}")
        endif()
    endforeach()
    set(${variable} "${wrapped}${line}\n" PARENT_SCOPE)
endfunction()

# tirv_windows_entry(<program>): the Windows entry (SDL's, with the calls WindowsPlatform.cpp
# takes over) for a program, which lands in bin/. Registered programs get it through
# tirv_windows_ship; the build's own test programs call it themselves and stay out of the
# packages.
function(tirv_windows_entry program)
    target_link_libraries(${program} PRIVATE tirvwindowsentry mingw32 ${LIBS}/lib/libSDLmain.a
                                             ${SDL_IMPORT})
    foreach(symbol ${WRAPPED})
        target_link_options(${program} PRIVATE "LINKER:--wrap=${symbol}")
    endforeach()
    set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# tirv_windows_ship(<program> <demo|program>): reads the caller's SHIP_ arguments.
function(tirv_windows_ship program kind)
    tirv_windows_entry(${program})
    string(REPLACE ";" "|" files "${SHIP_DATA}")
    set_property(GLOBAL APPEND PROPERTY TIRV_WINDOWS_SHIPPED "${program}=${files}")

    # The README's lines about it: in the package's list and, for a demo, its own README.
    set(title ${program})
    if(SHIP_TITLE)
        set(title "${SHIP_TITLE}")
    endif()
    set(line "  ${program}.exe")
    string(LENGTH "${line}" length)
    while(length LESS 22)
        string(APPEND line " ")
        math(EXPR length "${length} + 1")
    endwhile()
    set(about "${title}")
    if(SHIP_BLURB)
        string(APPEND about ": ${SHIP_BLURB}")
    endif()
    tirv_windows_wrap(about 22 "${about}")
    set(text "${line}${about}")
    set(keys ${SHIP_KEYS})
    while(keys)
        list(POP_FRONT keys key what)
        tirv_windows_wrap(key_line 24 "${key}: ${what}")
        string(APPEND text "                      ${key_line}")
    endwhile()
    set_property(GLOBAL APPEND_STRING PROPERTY TIRV_WINDOWS_README_PROGRAMS "${text}")
    if(kind STREQUAL demo)
        tirv_windows_demo_zip(${program})
    endif()
endfunction()

# packages/<program>.zip: the demo's folder of its own, with its exe, SDL.dll, its files and a
# README made from windows/DemoReadme.txt.in.
function(tirv_windows_demo_zip program)
    set(DEMO_PROGRAM ${program})
    set(DEMO_TITLE ${program})
    if(SHIP_TITLE)
        set(DEMO_TITLE "${SHIP_TITLE}")
    endif()
    string(LENGTH "${DEMO_TITLE} for Windows (64-bit)" length)
    string(REPEAT "=" ${length} DEMO_UNDERLINE)
    tirv_windows_wrap(DEMO_ABOUT 0
        "${SHIP_BLURB} A real-time demo made with TIRV, a small audiovisual demo engine. Unzip the folder anywhere and double-click ${program}.exe. It needs OpenGL (any graphics driver) and plays the music through the default sound device.")
    set(DEMO_KEYS "")
    set(keys ${SHIP_KEYS})
    while(keys)
        list(POP_FRONT keys key what)
        set(entry "  ${key}")
        string(LENGTH "${entry}" length)
        while(length LESS 31)
            string(APPEND entry " ")
            math(EXPR length "${length} + 1")
        endwhile()
        string(APPEND DEMO_KEYS "${entry}${what}\n")
    endwhile()
    set(DEMO_FILES "")
    foreach(path ${SHIP_DATA})
        string(REPLACE "/" "\\" path "${path}")
        string(APPEND DEMO_FILES "  ${path}\n")
    endforeach()
    set(readme ${CMAKE_BINARY_DIR}/packages/${program}-README.txt)
    configure_file(${TIRV_WINDOWS_DIR}/DemoReadme.txt.in ${readme} @ONLY)
    tirv_shipped_files(files ${SHIP_DATA})
    string(REPLACE ";" "|" data "${SHIP_DATA}")
    set(zip ${CMAKE_BINARY_DIR}/packages/${program}.zip)
    add_custom_command(OUTPUT ${zip}
        COMMAND ${CMAKE_COMMAND} -DROOT=${TIRV_ROOT} -DSTAGE=${CMAKE_BINARY_DIR}/packages/${program}
                -DZIP=${zip} -DSTRIP=${TIRV_STRIP} -DBIN=${CMAKE_BINARY_DIR}/bin
                -DPROGRAMS=${program}
                -DDLLS=${LIBS}/bin/SDL.dll -DREADME=${readme} "-DDATA=${data}"
                -P ${TIRV_WINDOWS_DIR}/Pack.cmake
        DEPENDS ${program} ${files} ${readme} ${TIRV_WINDOWS_DIR}/Pack.cmake
        COMMENT "Packing ${program}.zip" VERBATIM)
    add_custom_target(${program}-zip ALL DEPENDS ${zip})
endfunction()

# tirv-windows.zip: every program registered, SDL.dll, the files of them all and the README made
# from windows/README.txt.in. Call once every program is registered.
function(tirv_windows_package)
    get_property(shipped GLOBAL PROPERTY TIRV_WINDOWS_SHIPPED)
    get_property(PACKAGE_PROGRAMS GLOBAL PROPERTY TIRV_WINDOWS_README_PROGRAMS)
    set(programs)
    set(data)
    foreach(entry ${shipped})
        string(REGEX MATCH "^[^=]*" program "${entry}")
        string(REGEX REPLACE "^[^=]*=" "" files "${entry}")
        string(REPLACE "|" ";" files "${files}")
        list(APPEND programs ${program})
        list(APPEND data ${files})
    endforeach()
    list(REMOVE_DUPLICATES data)
    set(readme ${CMAKE_BINARY_DIR}/packages/tirv-windows-README.txt)
    configure_file(${TIRV_WINDOWS_DIR}/README.txt.in ${readme} @ONLY)
    tirv_shipped_files(files ${data})
    string(REPLACE ";" "|" data "${data}")
    string(REPLACE ";" "|" names "${programs}")
    set(zip ${CMAKE_BINARY_DIR}/tirv-windows.zip)
    add_custom_command(OUTPUT ${zip}
        COMMAND ${CMAKE_COMMAND} -DROOT=${TIRV_ROOT} -DSTAGE=${CMAKE_BINARY_DIR}/tirv-windows
                -DZIP=${zip} -DSTRIP=${TIRV_STRIP} -DBIN=${CMAKE_BINARY_DIR}/bin
                "-DPROGRAMS=${names}"
                -DDLLS=${LIBS}/bin/SDL.dll -DREADME=${readme} "-DDATA=${data}"
                -P ${TIRV_WINDOWS_DIR}/Pack.cmake
        DEPENDS ${programs} ${files} ${readme} ${TIRV_WINDOWS_DIR}/Pack.cmake
        COMMENT "Packing tirv-windows.zip" VERBATIM)
    add_custom_target(tirv-windows-zip ALL DEPENDS ${zip})
endfunction()
