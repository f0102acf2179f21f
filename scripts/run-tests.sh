#!/usr/bin/env bash
# Runs every test headless: a virtual X display, Mesa's software renderer, SDL's dummy audio.
# First the normal build (unit, context and end-to-end tests), then the unit and context tests
# again in the sanitized build (AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer),
# with the sanitized demo itself played and ended with Escape, then the browser end-to-end test
# of the web build (headless Chromium), then the Windows build under wine (its unit tests, the
# package end to end, its sound through WASAPI, the next demo driven by a scripted Rocket
# editor), last a bounded fuzzing pass (20 s per target,
# with every kept finding replayed).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
asan_build=$2
web_build=${3:-}
windows_build=${4:-}
export SDL_AUDIODRIVER=dummy
# -noreset: an X server resets when its last client leaves, and a test connecting during the
# reset is refused (one in a few hundred under load), so the server stays as it is.
display="-screen 0 1024x768x24 -noreset"

echo "== tests ($build)"
xvfb-run -a -s "$display" ctest --test-dir "$build" --output-on-failure -j2

echo "== sanitized tests ($asan_build)"
source scripts/sanitizer-options.sh
xvfb-run -a -s "$display" ctest --test-dir "$asan_build" --output-on-failure -j2 -E '^e2e_'
# Of the end-to-end runs only this one: the sanitized demo itself, ended with Escape.
xvfb-run -a -s "$display" ctest --test-dir "$asan_build" --output-on-failure -R '^e2e_sanitized$'

if [[ -n $web_build ]]; then
    echo "== browser tests ($web_build)"
    tests/web/e2e.sh "$web_build" "$build"
fi

if [[ -n $windows_build ]]; then
    echo "== Windows tests under wine ($windows_build)"
    tests/windows/run.sh "$windows_build" "$build"
    tests/windows/rocket.sh "$windows_build" "$build"
fi

echo "== fuzzing (20 s per target)"
scripts/fuzz.sh --quick
