#!/usr/bin/env bash
# `make web`: every program registered in examples/CMakeLists.txt for the browser, each with its
# page, into build-web/site/. Installs Emscripten (Debian) when it is missing, builds zlib,
# libpng, libogg, libvorbis and KissFFT from Debian's sources once into a cache folder outside
# the tree (scripts/build-web-libs.sh), then the engine with emcmake. Prints how to serve the
# site locally.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-web}

scripts/setup-deps.sh --web

export NODE_PATH=/usr/share/nodejs
prefix=$(scripts/build-web-libs.sh | tail -n1)

# emcmake's node flag is rejected by node 20; nothing here runs compiled checks, but CMake's
# emulator setting must still be one that works.
emcmake cmake -S web -B "$out" -DCMAKE_BUILD_TYPE=Release -DTIRV_WEB_LIBS="$prefix" \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" >/dev/null
cmake --build "$out" -j"$(nproc)"

site=$(cd "$out/site" && pwd)
cat <<EOF

Web build ready in $site
Serve it on this machine only:
    python3 -m http.server 8000 --bind 127.0.0.1 --directory $site
then open
EOF
# One "program:page:kind" a line (web/CMakeLists.txt).
while IFS=: read -r program page _; do
    echo "    http://127.0.0.1:8000/$page ($program)"
done <"$out/programs.txt"
