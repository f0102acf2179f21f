# The system libraries every build of the project finds the same way: the main build and the
# libFuzzer build (fuzz/) both include this before adding src/.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl)
pkg_check_modules(GLLIBS REQUIRED IMPORTED_TARGET gl glu)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
# Xlib: the window's X connection (a lost display, full screen without a window manager).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
# The decoder also checks headers and pages itself, with libvorbis and libogg directly.
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis ogg)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
# The sound server's client library: the sound layer's server output.
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
# The music channel's transform (the sound layer's SpectrumAnalyser).
pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)

# The names src/CMakeLists.txt links, so that the layers' one description serves every build
# (the browser's and Windows' builds define the same names in web/ and windows/).
function(tirv_dependency name)
    add_library(tirv::${name} INTERFACE IMPORTED GLOBAL)
    target_link_libraries(tirv::${name} INTERFACE ${ARGN})
endfunction()
tirv_dependency(sdl PkgConfig::SDL)
tirv_dependency(gl PkgConfig::GLLIBS)
tirv_dependency(png PkgConfig::PNG)
tirv_dependency(vorbis PkgConfig::VORBISFILE PkgConfig::VORBIS)
tirv_dependency(vorbisenc PkgConfig::VORBISENC)
tirv_dependency(fft PkgConfig::KISSFFT)
# The sound system's clocked output (sound/PulseOutput.cpp) and the display's watch (Xlib).
tirv_dependency(soundsystem PkgConfig::PULSE)
tirv_dependency(display PkgConfig::X11)
# The Rocket editor's socket: the C library's own.
tirv_dependency(network)
