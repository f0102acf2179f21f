#!/usr/bin/env bash
# Builds zlib, libpng, libogg, libvorbis and KissFFT for the browser with Debian's Emscripten, from
# Debian's own source packages, into a cache folder outside the source tree. Runs once: later
# calls find the stamps and return at once. Each stamp covers its own libraries, so a cache made
# before a library joined the list gains just that one. Prints the prefix (include/ and lib/) on
# stdout.
#
#   scripts/build-web-libs.sh            # cache: ${XDG_CACHE_HOME:-$HOME/.cache}/tirv-web
#   TIRV_WEB_CACHE=/some/dir scripts/build-web-libs.sh
set -euo pipefail

cache=${TIRV_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tirv-web}
prefix=$cache/libs
stamp=$prefix/.built-v1
kissfft_stamp=$prefix/.built-kissfft-v1
if [[ -f $stamp && -f $kissfft_stamp ]]; then
    echo "$prefix"
    exit 0
fi

# em++ needs node's acorn; cmake's try-run checks need node without its fetch (node 20).
export NODE_PATH=/usr/share/nodejs
emulator="/usr/bin/node;--no-experimental-fetch"
jobs=$(nproc)
work=$cache/work

log() { echo "build-web-libs: $*" >&2; }

srcdir() { find "$work" -maxdepth 1 -type d -name "$1-*" | head -n1; }

# The music channel's transform: two C files, float samples, into the prefix beside the rest.
# Its own work folder, so it never touches the other libraries' files.
build_kissfft() {
    local kwork=$cache/work-kissfft
    log "fetching KissFFT's Debian source package into $kwork"
    rm -rf "$kwork"
    mkdir -p "$kwork" "$prefix/include/kissfft" "$prefix/lib"
    "$(dirname "$0")"/debian-sources.sh "$kwork" kissfft
    local src
    src=$(find "$kwork" -maxdepth 1 -type d -name "kissfft-*" | head -n1)
    log "KissFFT"
    (cd "$src" && for file in kiss_fft kiss_fftr; do
        emcc -O2 -Dkiss_fft_scalar=float -c $file.c -o "$kwork/$file.o" >&2
    done && emar rcs "$prefix/lib/libkissfft-float.a" "$kwork/kiss_fft.o" "$kwork/kiss_fftr.o" &&
        cp kiss_fft.h kiss_fftr.h "$prefix/include/kissfft/")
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
mkdir -p "$work" "$prefix/include" "$prefix/lib"

log "fetching Debian source packages into $work"
"$(dirname "$0")"/debian-sources.sh "$work" zlib libpng1.6 libogg libvorbis

log "zlib"
(cd "$(srcdir zlib)" && emconfigure ./configure --static --prefix="$prefix" >&2 &&
    emmake make -j"$jobs" libz.a >&2 &&
    cp libz.a "$prefix/lib/" && cp zlib.h zconf.h "$prefix/include/")

cmake_lib() { # name, extra cmake args...
    local src=$1
    shift
    local build=$work/build-$(basename "$src")
    emcmake cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        "-DCMAKE_CROSSCOMPILING_EMULATOR=$emulator" "$@" >&2
    cmake --build "$build" -j"$jobs" >&2
    cmake --install "$build" >&2
}

log "libpng"
cmake_lib "$(srcdir libpng1.6)" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" -DM_LIBRARY=
log "libogg"
cmake_lib "$(srcdir libogg)" -DBUILD_TESTING=OFF -DINSTALL_DOCS=OFF
log "libvorbis"
cmake_lib "$(srcdir libvorbis)" -DOGG_ROOT="$prefix" -DOGG_INCLUDE_DIR="$prefix/include" \
    -DOGG_LIBRARY="$prefix/lib/libogg.a" -DBUILD_TESTING=OFF

for lib in libz.a libpng16.a libogg.a libvorbis.a libvorbisfile.a; do
    [[ -f $prefix/lib/$lib ]] || { log "missing $prefix/lib/$lib"; exit 1; }
done
rm -rf "$work"
touch "$stamp"
build_kissfft
echo "$prefix"
