#!/usr/bin/env bash
# `make windows`: the demo, the toolkit showcase, the example and tirv-shader for 64-bit Windows,
# packed for a Windows user: build-windows/tirv-windows/ (the programs, SDL.dll, data/, shaders/,
# README.txt) and build-windows/tirv-windows.zip of it. Installs mingw-w64 and wine (Debian) when missing, builds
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

package=$out/tirv-windows
rm -rf "$package" "$out/tirv-windows.zip"
mkdir -p "$package"
for program in tirv tirv-showcase tirv-example tirv-shader; do
    x86_64-w64-mingw32-strip -o "$package/$program.exe" "$out/bin/$program.exe"
done
cp "$prefix/bin/SDL.dll" "$package/"
cp -r data "$package/data"
# The example shader and its sync tracks, for tirv-shader (README.txt says how to play them).
cp -r examples/shaders "$package/shaders"
# Windows line ends: Notepad shows it as written.
sed 's/$/\r/' windows/README.txt >"$package/README.txt"
(cd "$out" && zip -qr tirv-windows.zip tirv-windows)

echo
echo "Windows package ready: $(cd "$out" && pwd)/tirv-windows.zip (and the folder beside it)"
