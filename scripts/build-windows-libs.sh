#!/usr/bin/env bash
# Builds zlib, libpng, libogg, libvorbis, KissFFT (static) and classic SDL 1.2.15 (SDL.dll, LGPL:
# shipped beside the programs so that users may replace it) for 64-bit Windows with Debian's
# mingw-w64, from Debian's own source packages, into a cache folder outside the source tree. Runs
# once: later calls find the stamps and return at once. Each stamp covers its own libraries, so a
# cache made before a library joined the list gains just that one. Prints the prefix (include/,
# lib/, bin/SDL.dll) on stdout.
#
#   scripts/build-windows-libs.sh        # cache: ${XDG_CACHE_HOME:-$HOME/.cache}/tirv-windows
#   TIRV_WINDOWS_CACHE=/some/dir scripts/build-windows-libs.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

cache=${TIRV_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tirv-windows}
prefix=$cache/libs
stamp=$prefix/.built-v1
kissfft_stamp=$prefix/.built-kissfft-v1
if [[ -f $stamp && -f $kissfft_stamp ]]; then
    echo "$prefix"
    exit 0
fi

host=x86_64-w64-mingw32
export CC=$host-gcc-posix
jobs=$(nproc)
work=$cache/work

log() { echo "build-windows-libs: $*" >&2; }

# The music channel's transform: two C files, float samples, a static library beside the rest.
# Its own work folder, so it never touches the other libraries' files.
build_kissfft() {
    local kwork=$cache/work-kissfft
    log "fetching KissFFT's Debian source package into $kwork"
    rm -rf "$kwork"
    mkdir -p "$kwork" "$prefix/include/kissfft" "$prefix/lib"
    "$root"/scripts/debian-sources.sh "$kwork" kissfft
    local src
    src=$(find "$kwork" -maxdepth 1 -type d -name "kissfft-*" | head -n1)
    log "KissFFT"
    (cd "$src" && for file in kiss_fft kiss_fftr; do
        $CC -O2 -Dkiss_fft_scalar=float -c $file.c -o "$kwork/$file.o" >&2
    done && $host-ar rcs "$prefix/lib/libkissfft-float.a" "$kwork/kiss_fft.o" \
        "$kwork/kiss_fftr.o" && cp kiss_fft.h kiss_fftr.h "$prefix/include/kissfft/")
    [[ -f $prefix/lib/libkissfft-float.a ]] ||
        { log "missing $prefix/lib/libkissfft-float.a"; exit 1; }
    rm -rf "$kwork"
    touch "$kissfft_stamp"
}

if [[ -f $stamp ]]; then
    build_kissfft
    echo "$prefix"
    exit 0
fi

rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib" "$prefix/bin"

log "fetching Debian source packages into $work"
"$root"/scripts/debian-sources.sh "$work" zlib libpng1.6 libogg libvorbis libsdl1.2

srcdir() { find "$work" -maxdepth 1 -type d -name "$1-*" | head -n1; }

log "zlib"
(cd "$(srcdir zlib)" && CHOST=$host ./configure --static --prefix="$prefix" >&2 &&
    make -j"$jobs" libz.a >&2 &&
    cp libz.a "$prefix/lib/" && cp zlib.h zconf.h "$prefix/include/")

cmake_lib() { # name, extra cmake args...
    local src=$1
    shift
    local build=$work/build-$(basename "$src")
    cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MingwToolchain.cmake" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >&2
    cmake --build "$build" -j"$jobs" >&2
    cmake --install "$build" >&2
}

log "libpng"
cmake_lib "$(srcdir libpng1.6)" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
log "libogg"
cmake_lib "$(srcdir libogg)" -DBUILD_TESTING=OFF -DINSTALL_DOCS=OFF
log "libvorbis"
cmake_lib "$(srcdir libvorbis)" -DOGG_ROOT="$prefix" -DOGG_INCLUDE_DIR="$prefix/include" \
    -DOGG_LIBRARY="$prefix/lib/libogg.a" -DBUILD_TESTING=OFF

# The log goes to the console, not to stdout.txt beside the program (SDLmain's redirection).
log "SDL 1.2"
(cd "$(srcdir libsdl1.2)" && ./configure --host=$host --prefix="$prefix" --disable-static \
    --disable-stdio-redirect --disable-rpath >&2 && make -j"$jobs" >&2 && make install >&2)
$host-strip "$prefix/bin/SDL.dll"

for file in lib/libz.a lib/libpng16.a lib/libogg.a lib/libvorbis.a lib/libvorbisfile.a \
    lib/libvorbisenc.a lib/libSDL.dll.a lib/libSDLmain.a bin/SDL.dll; do
    [[ -f $prefix/$file ]] || { log "missing $prefix/$file"; exit 1; }
done
rm -rf "$work"
touch "$stamp"
build_kissfft
echo "$prefix"
