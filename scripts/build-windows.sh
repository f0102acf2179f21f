#!/usr/bin/env bash
# `make windows`: every program registered in examples/CMakeLists.txt for 64-bit Windows, packed
# for a Windows user: build-windows/tirv-windows/ (the programs, SDL.dll, their files, README.txt)
# and build-windows/tirv-windows.zip of it, and each demo alone in build-windows/packages/<demo>.zip
# (its exe, SDL.dll, its own files, a README). The build makes the packages
# (windows/WindowsPlatform.cmake). Installs mingw-w64 and wine (Debian) when missing, builds
# the libraries from Debian's sources once into a cache folder outside the tree
# (scripts/build-windows-libs.sh), then the programs and the Windows unit tests.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-windows}

scripts/setup-deps.sh --windows
prefix=$(scripts/build-windows-libs.sh | tail -n1)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
    -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S windows -B "$out" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/MingwToolchain.cmake" -DTIRV_WINDOWS_LIBS="$prefix" \
    "${launcher[@]}" >/dev/null
cmake --build "$out" -j"$(nproc)"
cmake --build "$out" -j"$(nproc)" --target test_debug test_png test_sound test_seekabuse \
    test_musicanalysis \
    tirv-clock-player

echo
echo "Windows package ready: $(cd "$out" && pwd)/tirv-windows.zip (and the folder beside it)"
for zip in "$out"/packages/*.zip; do
    echo "  $(basename "$zip" .zip) alone: $(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")"
done
