#!/usr/bin/env bash
# The real tirv built with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer plays,
# and Escape ends it with status 0: no sanitizer report, with only the system-library leaks of
# tests/sanitizer/lsan.supp suppressed. Runs in the sanitized pass of scripts/run-tests.sh;
# in a build tree without sanitizers it has nothing to check and reports itself skipped (77).
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
build=$(e2e_absolute "$1")
if ! grep -q '^TIRV_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null; then
    echo "skipped: $build is not a sanitized build"
    exit 77
fi
[[ -n ${ASAN_OPTIONS:-} ]] || source scripts/sanitizer-options.sh
e2e_workdir
e2e_own_display
# A sanitized start-up takes several times longer.
e2e_window_timeout=60

e2e_start "$work/tirv.log" '^TIRV$' "$build/tirv" || e2e_abort "no TIRV window appeared"
e2e_wait_until 60 grep -q '^Scene::init()$' "$work/tirv.log" || e2e_abort "no first frame"
sleep 1
e2e_keydown Escape
e2e_wait_exit 60 || e2e_stop
[[ "$status" == 0 ]] || e2e_fail "Escape: exit status $status, expected 0"
grep -qE 'Sanitizer|runtime error' "$work/tirv.log" && e2e_fail "a sanitizer reported"

show_log() { tail -n 40 "$work/tirv.log"; }
e2e_finish "sanitized tirv: Escape ends it with status 0, no report" show_log
