#!/usr/bin/env bash
# Memory record of a short whole run of the demo under Valgrind's memcheck: start-up (the music
# and eleven pictures load), a few frames, seeks both ways, pause and resume, then Escape.
# Passes when memcheck reports no invalid access or use of undefined values and no definite leak
# outside the system libraries listed in tests/valgrind/tirv.supp, and the demo exits with 0.
# Software rendering is the interpreted kind (softpipe): under Valgrind it starts in seconds,
# where llvmpipe spends most of a minute compiling its shaders.
set -u
build=$1
[[ "$build" = /* ]] || build="$PWD/$build"
demo="$build/tirv"
work=$(mktemp -d)
trap 'rm -rf "$work"; [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null' EXIT
report="$build/memcheck.log"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! command -v valgrind >/dev/null; then
    echo "FAIL: valgrind is not installed (scripts/setup-deps.sh installs it)"
    exit 1
fi

export GALLIUM_DRIVER=${GALLIUM_DRIVER:-softpipe} LIBGL_ALWAYS_SOFTWARE=1
started=$SECONDS
# Errors make the exit status 99; forked helpers (D-Bus autolaunch) are not followed.
valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
    --errors-for-leak-kinds=definite --error-exitcode=99 --child-silent-after-fork=yes \
    --suppressions="$PWD/tests/valgrind/tirv.supp" --num-callers=40 --keep-debuginfo=yes -v --log-file="$report" \
    "$demo" 2>"$work/tirv.log" &
pid=$!
window=$(timeout 120 xdotool search --sync --name '^TIRV$' | head -n 1)
if [[ -z "$window" ]]; then
    fail "no TIRV window appeared within 120 s"
    cat "$work/tirv.log"
    exit 1
fi
echo "window after $((SECONDS - started)) s"
sleep 1
xdotool key --window "$window" --delay 300 Right Up Left Down space Next space Prior Down
sleep 1
xdotool keydown --window "$window" Escape

status=timeout
for _ in $(seq 1200); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        status=$?
        pid=
        break
    fi
    sleep 0.1
done
echo "memcheck run: $((SECONDS - started)) s, exit status $status"

[[ "$status" == 0 ]] || fail "exit status $status, expected 0 (99: memcheck found errors)"
grep -qxF 'Escape pressed. Exiting...' "$work/tirv.log" || fail "Escape was not handled"
steps=$(grep -cE '^(Forwarded|Rewinded) to: ' "$work/tirv.log")
((steps == 7)) || fail "$steps of 7 seek keys handled"
main_pid=$(sed -n 's/^==\([0-9]*\)== Command: .*/\1/p' "$report" | head -n 1)
summary=$(grep -E "^==$main_pid== +(ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|suppressed):" "$report")
uniq <<<"$summary"
sed -n 's/^--[0-9]*-- used_suppression: *//p' "$report" | sed 's/^/suppressed: /'
grep -q "ERROR SUMMARY: 0 errors" <<<"$summary" || fail "memcheck reported errors (see $report)"

if [[ $failures -ne 0 ]]; then
    grep -E "^==$main_pid== (Invalid|Conditional|Use of|Syscall param|Mismatched|.*definitely lost)" \
        -A 12 "$report" | head -n 80
    exit 1
fi
echo "memcheck: ok (report in $report)"
