#!/usr/bin/env bash
# Builds every tree and runs every test headless: a virtual X display, Mesa's software renderer,
# SDL's dummy audio (tests that need a sound server start their own).
#
#   scripts/run-tests.sh <build> <asan build> [<web build> <windows build>]
#
# The trees build one after another; each lane of tests starts as soon as what it needs is
# built, since most test time is spent waiting on real time (frames, sound, key presses), which a
# build fills:
#   - the native tree's tests (unit, OpenGL-context and end-to-end), then the sanitized tree's
#     unit and context tests (AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer) with
#     the sanitized demo itself played and ended with Escape;
#   - the Windows tests under wine (unit tests, the package end to end, its sound through
#     WASAPI, the next demo driven by a scripted Rocket editor), then the browser test (headless
#     Chromium);
#   - a bounded fuzzing pass (20 s per target, every kept finding replayed).
#
# Each lane writes its own log under <build>/test-logs/; a failed step's log is printed whole at
# the end, and a table says how long each step took.
set -uo pipefail
cd "$(dirname "$0")/.."
build=$1
asan_build=$2
web_build=${3:-}
windows_build=${4:-}
export SDL_AUDIODRIVER=dummy
# -noreset: an X server resets when its last client leaves, and a test connecting during the
# reset is refused (one in a few hundred under load), so the server stays as it is.
display="-screen 0 1024x768x24 -noreset"
jobs=$(nproc)

logs=$build/test-logs
mkdir -p "$logs"
rm -f "$logs"/*.log "$logs"/*.step
started=$(date +%s)

# step <name> <command...>: runs it into <name>.log and records "<name> <status> <seconds>".
step() {
    local name=$1 begin status
    shift
    begin=$(date +%s)
    echo "-- $name: started at +$((begin - started)) s"
    "$@" >"$logs/$name.log" 2>&1
    status=$?
    echo "$name $status $(($(date +%s) - begin))" >"$logs/$name.step"
    echo "-- $name: $([[ $status == 0 ]] && echo passed || echo "FAILED ($status)") after $(($(date +%s) - begin)) s"
    return "$status"
}

configure_native() { # <dir> <cmake args...>
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@" >/dev/null && cmake --build "$dir" -j"$jobs"
}

native_tests() {
    xvfb-run -a -s "$display" ctest --test-dir "$build" --output-on-failure -j2
}

asan_tests() {
    # shellcheck source=sanitizer-options.sh
    source scripts/sanitizer-options.sh
    xvfb-run -a -s "$display" ctest --test-dir "$asan_build" --output-on-failure -j2 -E '^e2e_' &&
        # Of the end-to-end runs only this one: the sanitized demo itself, ended with Escape.
        xvfb-run -a -s "$display" ctest --test-dir "$asan_build" --output-on-failure \
            -R '^e2e_sanitized$'
}

windows_tests() {
    tests/windows/run.sh "$windows_build" "$build" && tests/windows/rocket.sh "$windows_build" "$build"
}

# built <step>: waits until that build step has ended; true when it passed.
built() {
    until [[ -e "$logs/$1.step" ]]; do sleep 2; done
    local name status seconds
    read -r name status seconds <"$logs/$1.step"
    [[ $status == 0 ]]
}

step build configure_native "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo || {
    cat "$logs/build.log"
    exit 1
}

# The other trees, one after another in the background; each lane below waits for its own.
(
    step build-asan configure_native "$asan_build" -DCMAKE_BUILD_TYPE=Debug -DTIRV_SANITIZE=ON
    # The fuzz targets next (a minute): built last, their pass ran on after every other test.
    step build-fuzz scripts/fuzz.sh --build-only
    # Windows before the browser: its tests take the longer, so they start first.
    if [[ -n $windows_build ]]; then step build-windows scripts/build-windows.sh "$windows_build"; fi
    if [[ -n $web_build ]]; then step build-web scripts/build-web.sh "$web_build"; fi
) &
builds=$!

# The native tests, then the sanitized ones (two test runs at once would crowd the timing tests).
(
    step native-tests native_tests
    if built build-asan; then step asan-tests asan_tests; fi
) &
sanitized_lane=$!

(
    if [[ -n $windows_build ]] && built build-windows; then step windows-tests windows_tests; fi
    if [[ -n $web_build ]] && built build-web; then
        step web-tests tests/web/e2e.sh "$web_build" "$build"
    fi
) &
platform_lane=$!

if built build-fuzz; then step fuzz scripts/fuzz.sh --quick; fi
wait "$builds" "$sanitized_lane" "$platform_lane"

builds_ok=true
for tree in build-asan ${web_build:+build-web} ${windows_build:+build-windows} build-fuzz; do
    built "$tree" || builds_ok=false
done

echo
echo "== steps (seconds; $(($(date +%s) - started)) s in all)"
failed=()
for record in "$logs"/*.step; do
    read -r name status seconds <"$record"
    printf '  %-14s %5s  %s\n' "$name" "$seconds" "$([[ $status == 0 ]] && echo passed || echo FAILED)"
    [[ $status == 0 ]] || failed+=("$name")
done
$builds_ok || echo "  a build failed: the tests that need it did not run"
for name in "${failed[@]}"; do
    echo
    echo "== $name failed; its log ($logs/$name.log):"
    cat "$logs/$name.log"
done
[[ ${#failed[@]} == 0 ]] && $builds_ok
