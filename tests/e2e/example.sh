#!/usr/bin/env bash
# The minimal example (examples/minimal.cpp) end to end: its window appears, its scene is
# initialised and draws frames without a GL error or a failed load, and Escape ends it with
# status 0 through the main loop.
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
build=$(e2e_absolute "$1")
e2e_workdir
e2e_own_display

e2e_start "$work/example.log" '^TIRV example$' "$build/tirv-example" ||
    e2e_abort "no TIRV example window appeared"
e2e_wait_until 30 grep -q '^Scene::init()$' "$work/example.log" ||
    e2e_fail "the scene was never initialised"
sleep 0.5
e2e_keydown Escape
e2e_wait_exit 10 || e2e_stop
[[ "$status" == 0 ]] || e2e_fail "exit status $status after Escape, expected 0"

log_text=$(cat "$work/example.log")
for line in 'Starting main loop' 'Music::start()' 'Escape pressed. Exiting...'; do
    grep -qxF "$line" <<<"$log_text" || e2e_fail "log lacks \"$line\""
done
grep -q 'GL error\|Failed to load\|PNG: ' <<<"$log_text" && e2e_fail "errors in the log"

show_log() {
    echo "--- example log"
    echo "$log_text"
}
e2e_finish "example: ok" show_log
