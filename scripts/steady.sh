#!/usr/bin/env bash
# Steadiness: runs the whole ctest of the normal and the sanitized tree N times in a row (5 by
# default) while a second build of the project from scratch (make -j2, no compiler cache) loads
# the machine, over and over. Prints each run's result and every failed test, then a summary.
# The sanitized tree runs as make test runs it (unit and context tests). The output of every
# failed test is kept in the folder steady-failures/ (made anew each time).
#   scripts/steady.sh [runs] [build-dir] [asan-build-dir]     default: 5 build build-asan
# Both trees must be built. Not part of the test run: it takes an hour or more.
set -u
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${2:-build}
asan_build=${3:-build-asan}
export SDL_AUDIODRIVER=dummy
# -noreset: an X server resets when its last client leaves, and a test connecting during the
# reset is refused (one in a few hundred under load), so the server stays as it is.
display="-screen 0 1024x768x24 -noreset"
scratch=$(mktemp -d)
rm -rf steady-failures
mkdir -p steady-failures

load_pid=
stop_load() {
    [[ -n "$load_pid" ]] && kill -- "-$load_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap stop_load EXIT
# The load: a second build from scratch, in its own process group so that it stops as a whole.
set -m
(
    while :; do
        rm -rf "$scratch/load"
        CCACHE_DISABLE=1 cmake -S . -B "$scratch/load" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
        CCACHE_DISABLE=1 make -C "$scratch/load" -j2 >/dev/null 2>&1
    done
) &
load_pid=$!
set +m

failures=0
for run in $(seq "$runs"); do
    start=$SECONDS
    xvfb-run -a -s "$display" ctest --test-dir "$build" -j2 --output-on-failure \
        >"$scratch/normal.log" 2>&1
    normal=$?
    (source scripts/sanitizer-options.sh &&
        xvfb-run -a -s "$display" ctest --test-dir "$asan_build" -j2 -E '^e2e_' \
            --output-on-failure >"$scratch/asan.log" 2>&1)
    asan=$?
    echo "run $run ($((SECONDS - start)) s, load $(cut -d' ' -f1 /proc/loadavg)):" \
        "normal tree $(grep -E 'tests passed' "$scratch/normal.log")," \
        "sanitized tree $(grep -E 'tests passed' "$scratch/asan.log")"
    grep -E '\*\*\*Failed|\(Failed\)|Timeout' "$scratch/normal.log" | sed 's/^/  normal: /'
    grep -E '\*\*\*Failed|\(Failed\)|Timeout' "$scratch/asan.log" | sed 's/^/  sanitized: /'
    if ((normal != 0 || asan != 0)); then
        failures=$((failures + 1))
        cp "$scratch/normal.log" "steady-failures/run$run-normal.log"
        cp "$scratch/asan.log" "steady-failures/run$run-sanitized.log"
    fi
done
echo "$runs runs, $failures with a failure"
((failures == 0))
