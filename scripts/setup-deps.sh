#!/usr/bin/env bash
# Installs whatever this project needs that the machine lacks (Debian).
# As root it runs apt-get itself; otherwise it prints the exact line to run and fails.
# With --web it adds what the browser build and its test need; with --windows what the Windows
# build and its tests under wine need (both may be given).
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libsdl1.2-compat-dev libx11-dev libgl-dev libglu1-mesa-dev libpng-dev libvorbis-dev
    libgtest-dev
    xvfb xauth xdotool x11-apps x11-utils openbox libgl1-mesa-dri
    clang libclang-rt-14-dev valgrind
    libpulse-dev pulseaudio pulseaudio-utils python3
    libkissfft-dev
)
# --web: what the browser build and its tests need as well (make web, make test).
for option in "$@"; do
    case $option in
    --web)
        packages+=(emscripten dpkg-dev chromium)
        # Node and npm may come from elsewhere (NodeSource): only missing commands ask for Debian's.
        command -v npm >/dev/null || packages+=(nodejs npm)
        ;;
    --windows)
        # The posix thread model: std::mutex and std::thread are missing in the win32 one. wine
        # runs the programs and their tests; zip packs the release, unzip unpacks it for its
        # test; dpkg-dev unpacks the library sources; googletest is cross-built for the tests.
        packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 wine zip unzip
            dpkg-dev googletest)
        ;;
    *)
        echo "setup-deps.sh: unknown option $option" >&2
        exit 2
        ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

line="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run as root:  $line" >&2
    exit 1
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update >&2
apt-get install -y --no-install-recommends "${missing[@]}" >&2
