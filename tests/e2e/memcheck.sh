#!/usr/bin/env bash
# Memory record of a short whole run of the demo under Valgrind's memcheck: start-up (the music
# and eleven pictures load), a few frames, seeks both ways, pause and resume, then Escape.
# Passes when memcheck reports no invalid access or use of undefined values and no definite leak
# outside the system libraries listed in tests/valgrind/tirv.supp, and the demo exits with 0.
# Software rendering is the interpreted kind (softpipe): under Valgrind it starts in seconds,
# where llvmpipe spends most of a minute compiling its shaders.
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
build=$(e2e_absolute "$1")
demo="$build/tirv"
e2e_workdir
e2e_own_display
report="$build/memcheck.log"

if ! command -v valgrind >/dev/null; then
    e2e_fail "valgrind is not installed (scripts/setup-deps.sh installs it)"
    exit 1
fi

export GALLIUM_DRIVER=${GALLIUM_DRIVER:-softpipe} LIBGL_ALWAYS_SOFTWARE=1
started=$SECONDS
# Generous bounds: under Valgrind on a loaded 2-core machine (the full parallel test run and
# another build) a run took over 140 s from its window to its exit, against 15-80 s when quieter.
e2e_window_timeout=300
# Errors make the exit status 99; forked helpers (D-Bus autolaunch) are not followed.
e2e_start "$work/tirv.log" '^TIRV$' \
    valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
        --errors-for-leak-kinds=definite --error-exitcode=99 --child-silent-after-fork=yes \
        --suppressions="$PWD/tests/valgrind/tirv.supp" --num-callers=40 --keep-debuginfo=yes -v --log-file="$report" \
        "$demo" ||
    e2e_abort "no TIRV window appeared within $e2e_window_timeout s"
echo "window after $((SECONDS - started)) s"
sleep 1
e2e_key 300 Right Up Left Down space Next space Prior Down
sleep 1
e2e_keydown Escape
escaped=$SECONDS
e2e_wait_exit 480
echo "memcheck run: $((SECONDS - started)) s, exit status $status, $((SECONDS - escaped)) s after Escape"

[[ "$status" == 0 ]] || e2e_fail "exit status $status, expected 0 (99: memcheck found errors)"
grep -qxF 'Escape pressed. Exiting...' "$work/tirv.log" || e2e_fail "Escape was not handled"
steps=$(grep -cE '^(Forwarded|Rewinded) to: ' "$work/tirv.log")
((steps == 7)) || e2e_fail "$steps of 7 seek keys handled"
main_pid=$(sed -n 's/^==\([0-9]*\)== Command: .*/\1/p' "$report" | head -n 1)
summary=$(grep -E "^==$main_pid== +(ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|suppressed):" "$report")
uniq <<<"$summary"
sed -n 's/^--[0-9]*-- used_suppression: *//p' "$report" | sed 's/^/suppressed: /'
grep -q "ERROR SUMMARY: 0 errors" <<<"$summary" || e2e_fail "memcheck reported errors (see $report)"

show_errors() {
    echo "--- the demo's log (tail)"
    tail -n 15 "$work/tirv.log"
    grep -E "^==$main_pid== (Invalid|Conditional|Use of|Syscall param|Mismatched|.*definitely lost)" \
        -A 12 "$report" | head -n 80
}
e2e_finish "memcheck: ok (report in $report)" show_errors
