#!/usr/bin/env bash
# Runs every benchmark from the repository root on a virtual display with dummy audio.
# Benchmarks print figures; none of them fails on a slow machine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
for bench in "$build"/bench/bench_*; do
    [[ -x "$bench" ]] || continue
    echo "== $(basename "$bench")"
    xvfb-run -a -s "-screen 0 1024x768x24" "$bench"
done
