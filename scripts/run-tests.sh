#!/usr/bin/env bash
# Runs every test headless: a virtual X display, Mesa's software renderer, SDL's dummy audio.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
export SDL_AUDIODRIVER=dummy
xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir "$build" --output-on-failure -j2
