#!/usr/bin/env bash
# The real tirv when a sound server takes the connection and never answers (a hung server): the
# server output gives up after 1.5 s, and since SDL audio would wait on that same server with no
# time limit of its own, the demo plays silently and says so. Its window is up and it answers
# Escape within seconds (it once stayed black for about a minute, and lost the Escape).
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
tirv="$(e2e_absolute "$1")/tirv"
e2e_workdir
e2e_own_display
unset SDL_AUDIODRIVER TIRV_SOUND_OUTPUT PULSE_LATENCY_MSEC
command -v python3 >/dev/null || e2e_abort "python3 is missing (scripts/setup-deps.sh installs it)"

socket="$work/native"
mute_pid=
stop_mute() {
    [[ -n "$mute_pid" ]] && kill "$mute_pid" 2>/dev/null && wait "$mute_pid" 2>/dev/null
    mute_pid=
}
trap 'stop_mute; e2e_cleanup' EXIT
# Listens, so connections are taken, and never reads or writes a byte.
python3 -c 'import socket, sys, time
mute = socket.socket(socket.AF_UNIX)
mute.bind(sys.argv[1])
mute.listen(16)
time.sleep(600)' "$socket" &
mute_pid=$!
e2e_wait_until 5 test -S "$socket" || e2e_abort "the mute socket did not appear"
export PULSE_SERVER="unix:$socket" PULSE_RUNTIME_PATH=$work

started=$(date +%s%N)
e2e_window_timeout=15
e2e_start "$work/tirv.log" '^TIRV$' "$tirv" || e2e_abort "no TIRV window within 15 s"
e2e_wait_until 30 grep -q '^Scene::init()$' "$log" || e2e_abort "the demo drew no frame"
grep -q $'^\tDriver name: silent (no audio device)$' "$log" ||
    e2e_fail "not on the silent output: $(grep 'Driver name' "$log")"
grep -qx 'No sound server (no answer); SDL audio would wait on it too: playing silently' "$log" ||
    e2e_fail "the log does not say why the music is silent"
e2e_keydown Escape
e2e_wait_exit 5 || e2e_stop
[[ "$status" == 0 ]] || e2e_fail "Escape: exit status $status, expected 0"
echo "started, drew, and ended on Escape in $((($(date +%s%N) - started) / 1000000)) ms"

e2e_finish "mute sound server: all checks passed" cat "$log"
