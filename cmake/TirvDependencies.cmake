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
