# What the browser build does differently: the system libraries (from scripts/build-web-libs.sh's
# cache, TIRV_WEB_LIBS: zlib, libpng, libogg, libvorbis, KissFFT), the link options every program takes, and what a registered program
# becomes (tirv_web_ship, called by cmake/TirvDemo.cmake): a program file set in site/ with its
# files preloaded, and its page from web/page.html.in.
set(TIRV_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TIRV_SITE ${CMAKE_BINARY_DIR}/site)

function(tirv_dependency name)
    add_library(tirv::${name} INTERFACE IMPORTED GLOBAL)
    target_link_libraries(tirv::${name} INTERFACE ${ARGN})
endfunction()
# SDL 1.2 and the legacy GL emulation come with Emscripten itself.
tirv_dependency(sdl)
tirv_dependency(gl)
tirv_dependency(png png16 z)
tirv_dependency(vorbis vorbisfile vorbis ogg)
tirv_dependency(vorbisenc vorbisenc vorbis ogg)
tirv_dependency(fft kissfft-float)
# No sound server and no X display in a page: the browser's files stand in (src/CMakeLists.txt).
tirv_dependency(soundsystem)
tirv_dependency(display)
# No raw sockets either: src/web/WebTcpLink.cpp says so.
tirv_dependency(network)
include_directories(SYSTEM ${TIRV_WEB_LIBS}/include ${TIRV_WEB_LIBS}/include/kissfft)
link_directories(${TIRV_WEB_LIBS}/lib)

# The engine's GL state setters go through src/web/WebGLState.cpp (a client-side record), and a
# few SDL calls through src/web/WebPlatform.cpp.
set(WRAPPED glEnable glDisable glColor3f glColor3fv glColor3ub glColor4f glClearColor glBlendFunc
            glViewport glMatrixMode glBindTexture glTexEnvi glPixelStorei glGetIntegerv glHint
            glShadeModel glGetError SDL_GL_SwapBuffers SDL_WM_ToggleFullScreen SDL_CloseAudio exit)
set(TIRV_WEB_LINK_OPTIONS
    -O2
    -sENVIRONMENT=web
    # WebGL 2, the version the build is made and tested for (the demo's pictures are powers of two,
    # so its distortion grid's repeating texture coordinates would also work on WebGL 1).
    -sLEGACY_GL_EMULATION=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    # The engine's endless loop yields once per display frame (src/web/WebPlatform.cpp).
    -sASYNCIFY -sASYNCIFY_IMPORTS=['tirv_web_wait_frame']
    # exit runs the at-exit release (sound and display), as on the desktop.
    -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1
    # The page starts main on its "click to start" (a user gesture lets the sound play).
    -sINVOKE_RUN=0 -sEXPORTED_RUNTIME_METHODS=['callMain']
    --js-library ${TIRV_WEB_DIR}/library_tirv.js)
foreach(symbol ${WRAPPED})
    list(APPEND TIRV_WEB_LINK_OPTIONS "LINKER:--wrap=${symbol}")
endforeach()

# Stamps each program with its data package's check (web/stamp-data-check.py).
find_program(TIRV_PYTHON3 python3 REQUIRED)

# Text for the page, safe inside HTML.
function(tirv_web_html variable text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(REPLACE "\"" "&quot;" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# Text for the page's script, safe inside a single-quoted string.
function(tirv_web_js variable text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "'" "\\'" text "${text}")
    string(REPLACE "<" "\\x3c" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

function(tirv_web_key_row variable key what)
    tirv_web_html(key "${key}")
    tirv_web_html(what "${what}")
    set(${variable} "${${variable}}      <tr><td>${key}</td><td>${what}</td></tr>\n" PARENT_SCOPE)
endfunction()

# tirv_web_ship(<program> <demo|program>): reads the caller's SHIP_ arguments.
function(tirv_web_ship program kind)
    tirv_shipped_files(files ${SHIP_DATA})
    set(preloads)
    foreach(path ${SHIP_DATA})
        list(APPEND preloads "SHELL:--preload-file ${TIRV_ROOT}/${path}@/${path}")
    endforeach()
    target_link_options(${program} PRIVATE ${TIRV_WEB_LINK_OPTIONS} ${preloads})
    set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TIRV_SITE} SUFFIX ".js")
    # A changed file of its own, or of the page's library, makes the program again.
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${TIRV_WEB_DIR}/library_tirv.js
                                                                ${files})
    # The program carries its data package's size and CRC-32, which the page downloads and
    # checks before it lets the program start (web/tirv-page.js).
    # A program without files has no package: its page loads none.
    if(SHIP_DATA)
        add_custom_command(TARGET ${program} POST_BUILD
                           COMMAND ${TIRV_PYTHON3} ${TIRV_WEB_DIR}/stamp-data-check.py
                                   $<TARGET_FILE:${program}>
                           VERBATIM)
        set(PAGE_DATA "'${program}.data'")
    else()
        set(PAGE_DATA null)
    endif()

    # Its page: site/<program minus "tirv-">.html unless PAGE names it.
    if(SHIP_PAGE)
        set(page ${SHIP_PAGE})
    else()
        string(REGEX REPLACE "^tirv-" "" page ${program})
        set(page ${page}.html)
    endif()
    if(SHIP_TITLE)
        tirv_web_html(PAGE_TITLE "${SHIP_TITLE}")
    else()
        set(PAGE_TITLE ${program})
    endif()
    tirv_web_html(PAGE_BLURB "${SHIP_BLURB}")
    set(PAGE_PROGRAM ${program})
    set(PAGE_START_NOTE "")
    set(rows "")
    set(end_texts ${SHIP_END_TEXTS})
    if(kind STREQUAL demo)
        set(PAGE_START_NOTE "Sound on: the music drives the pictures.")
        tirv_web_key_row(rows "Space" "pause / resume")
        set(rows "${rows}      <tr><td>&larr; &rarr;</td><td>back / forward 0.1 s</td></tr>\n")
        set(rows "${rows}      <tr><td>&darr; &uarr;</td><td>back / forward 1 s</td></tr>\n")
        tirv_web_key_row(rows "Page Down / Page Up" "back / forward 10 s")
        if(NOT end_texts)
            set(end_texts 0 "The demo has ended." 1 "The demo has ended.")
        endif()
    endif()
    set(keys ${SHIP_KEYS})
    while(keys)
        list(POP_FRONT keys key what)
        tirv_web_key_row(rows "${key}" "${what}")
    endwhile()
    tirv_web_key_row(rows "F" "full screen")
    tirv_web_key_row(rows "Escape" "end")
    string(REGEX REPLACE "\n$" "" PAGE_KEY_ROWS "${rows}")
    set(PAGE_END_TEXTS "")
    while(end_texts)
        list(POP_FRONT end_texts status text)
        tirv_web_js(text "${text}")
        if(PAGE_END_TEXTS)
            set(PAGE_END_TEXTS "${PAGE_END_TEXTS}, ")
        endif()
        set(PAGE_END_TEXTS "${PAGE_END_TEXTS}${status}: '${text}'")
    endwhile()
    set(PAGE_ARGUMENTS "")
    foreach(argument ${SHIP_ARGUMENTS})
        tirv_web_js(argument "${argument}")
        if(PAGE_ARGUMENTS)
            set(PAGE_ARGUMENTS "${PAGE_ARGUMENTS}, ")
        endif()
        set(PAGE_ARGUMENTS "${PAGE_ARGUMENTS}'${argument}'")
    endforeach()
    configure_file(${TIRV_WEB_DIR}/page.html.in ${TIRV_SITE}/${page} @ONLY)
    # The site's list of programs, for the browser test: program, page, kind.
    set_property(GLOBAL APPEND PROPERTY TIRV_WEB_PAGES "${program}:${page}:${kind}")
endfunction()
