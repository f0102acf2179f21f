#!/usr/bin/env bash
# The next demo's Windows build under wine, linked to the Rocket editor through Winsock: the same
# scripted editor (tests/e2e/lib/rocket_editor.py, on the Linux side of the loopback) and the same
# run as tests/e2e/rocket.sh (tests/e2e/lib/rocket.bash): the greeting and the tracks in their
# order, rows while playing, pause and seek from the editor, keys set and deleted reaching the
# values the demo draws with, a seek with the keys while paused reaching the editor, every hostile
# input closing the connection with its line while the demo plays on, the editor away and back;
# then Escape gives 0. In a fresh wine prefix on a private Xvfb; everything it starts (the
# editor, Xvfb, wineserver) is stopped by its PID or prefix on exit, also on failure.
#
#   tests/windows/rocket.sh build-windows build
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR
source "$here/../e2e/lib/harness.bash"
# shellcheck source-path=SCRIPTDIR
source "$here/lib/wine.bash"
# shellcheck source-path=SCRIPTDIR
source "$here/../e2e/lib/rocket.bash"
winbuild=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
root=$(cd "$here/../.." && pwd)
cd "$root" || exit 1
unset TIRV_SOUND_OUTPUT PULSE_SERVER PULSE_LATENCY_MSEC
export SDL_AUDIODRIVER=dummy

e2e_workdir
# shellcheck disable=SC2317 # called by the exit trap
stop_all() {
    rocket_editor_stop
    wine_stop
    e2e_cleanup
}
e2e_xserver 1024x768 || { echo "FAIL: cannot start an X server"; exit 1; }
wine_prefix || { echo "FAIL: cannot make a wine prefix"; wine_stop; e2e_cleanup; exit 1; }
trap stop_all EXIT

e2e_demo_folder "$winbuild" tirv-nextdemo ||
    { e2e_fail "no files registered for tirv-nextdemo"; exit 1; }
"$native/tirv-sync" to-rocket "$run/examples/nextdemo/nextdemo.sync" "$work/nextdemo.rocket" \
    --bpm 120 --rows-per-beat 4 || e2e_abort "tirv-sync could not convert the sync file"
rocket_editor_start "$work/nextdemo.rocket" || e2e_abort "the scripted editor did not start"
cd "$run" || exit 1
e2e_start "$work/demo.log" '^TIRV Next$' wine "$winbuild/bin/tirv-nextdemo.exe" \
    --rocket "127.0.0.1:$rocket_port" || e2e_abort "no TIRV Next window under wine"
e2e_wait_until 30 rocket_demo_more '^Scene::init\(\)$' 0 || e2e_abort "the demo drew no frame"

rocket_editing_run
rocket_hostile_run
rocket_away_and_back

e2e_keydown Escape
e2e_wait_exit 20 || e2e_stop
[[ $status == 0 ]] || e2e_fail "Escape: exit status $status, expected 0"
rocket_demo_log | grep -q 'GL error' && e2e_fail "GL errors in the log"

# shellcheck disable=SC2317 # called by e2e_finish
show() {
    echo "--- demo log"; rocket_demo_log | tail -n 40
    echo "--- editor log"; tail -n 40 "$work/editor.log"; cat "$work/editor.err"
}
e2e_finish "Rocket editor under wine: all checks passed" show
