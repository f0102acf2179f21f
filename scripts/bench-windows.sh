#!/usr/bin/env bash
# `make bench-windows`: the Windows build's music clock against what is heard, through WASAPI and
# through SDL audio, under wine in a fresh prefix (bench/bench_windows_clock.cpp). Prints figures
# and asserts nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
winbuild=${2:-build-windows}
# shellcheck source-path=SCRIPTDIR
source tests/e2e/lib/harness.bash
# shellcheck source-path=SCRIPTDIR
source tests/windows/lib/wine.bash
e2e_workdir
wine_prefix
"$build/bench/bench_windows_clock" "$(cd "$winbuild" && pwd)/bin/tirv-clock-player.exe"
