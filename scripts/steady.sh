#!/usr/bin/env bash
# Steadiness: runs the whole ctest of the normal and the sanitized tree N times in a row (5 by
# default) while a second build of the project from scratch (make -j2, no compiler cache) loads
# the machine, over and over. Prints each run's result and every failed test, then a summary.
# The sanitized tree runs as make test runs it (unit and context tests, each failure retried once
# for LeakSanitizer's tracer crash at exit; a retried test is reported too).
#   scripts/steady.sh [runs] [build-dir] [asan-build-dir]     default: 5 build build-asan
# Both trees must be built. Not part of the test run: it takes an hour or more.
set -u
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${2:-build}
asan_build=${3:-build-asan}
export SDL_AUDIODRIVER=dummy
display="-screen 0 1024x768x24"
scratch=$(mktemp -d)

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
    xvfb-run -a -s "$display" ctest --test-dir "$build" -j2 >"$scratch/normal.log" 2>&1
    normal=$?
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
        LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        xvfb-run -a -s "$display" ctest --test-dir "$asan_build" -j2 -E '^e2e_' \
        --repeat until-pass:2 >"$scratch/asan.log" 2>&1
    asan=$?
    echo "run $run ($((SECONDS - start)) s, load $(cut -d' ' -f1 /proc/loadavg)):" \
        "normal tree $(grep -E 'tests passed' "$scratch/normal.log")," \
        "sanitized tree $(grep -E 'tests passed' "$scratch/asan.log")"
    grep -E '\*\*\*Failed|\(Failed\)|Timeout' "$scratch/normal.log" | sed 's/^/  normal: /'
    grep -E '\*\*\*Failed|\(Failed\)|Timeout' "$scratch/asan.log" | sed 's/^/  sanitized: /'
    ((normal == 0 && asan == 0)) || failures=$((failures + 1))
done
echo "$runs runs, $failures with a failure"
((failures == 0))
