#!/usr/bin/env bash
# The real tirv binary on a real sound server: a private PulseAudio daemon (user mode, its own
# folder and socket, a null sink, no hardware) started here and stopped by its PID on exit, also
# on failure. With no SDL driver asked for, the demo plays on the server; Space corks its stream;
# when the server is killed mid-play the demo logs one line and goes on to its own end.
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
tirv="$(e2e_absolute "$1")/tirv"
e2e_workdir
e2e_own_display
unset SDL_AUDIODRIVER TIRV_SOUND_OUTPUT PULSE_LATENCY_MSEC

server="$work/server"
mkdir -p "$server"
cat >"$server/default.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$server/native
load-module module-null-sink sink_name=nullsink rate=44100 channels=2 format=s16le
set-default-sink nullsink
PA
server_pid=
stop_server() {
    [[ -n "$server_pid" ]] && kill -9 "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    server_pid=
}
trap 'stop_server; e2e_cleanup' EXIT
(
    export PULSE_RUNTIME_PATH=$server PULSE_STATE_PATH=$server XDG_RUNTIME_DIR=$server
    export HOME=$server XDG_CONFIG_HOME=$server
    exec pulseaudio -n --daemonize=no --use-pid-file=no --system=no --exit-idle-time=-1 \
        --disallow-exit=yes --log-target=file:"$server/pulse.log" -F "$server/default.pa"
) &
server_pid=$!
export PULSE_SERVER="unix:$server/native"
# The demo and pactl keep their runtime files there too, not in a /tmp/pulse-* of their own.
export PULSE_RUNTIME_PATH=$server
e2e_wait_until 10 pactl info >/dev/null 2>&1 || e2e_abort "the private PulseAudio did not start"

e2e_start "$work/server.log" '^TIRV$' "$tirv" || e2e_abort "no TIRV window appeared"
e2e_wait_until 10 grep -q '^Scene::init()$' "$log" || e2e_abort "the demo drew no frame"
grep -q $'^\tDriver name: sound server (pulseaudio ' "$log" ||
    e2e_fail "the demo did not pick the sound server: $(grep 'Driver name' "$log")"
pactl list sink-inputs | grep -q 'application.name = "TIRV"' ||
    e2e_fail "no stream of the demo on the server"

e2e_key 60 space
e2e_wait_until 5 sh -c 'pactl list sink-inputs | grep -q "Corked: yes"' ||
    e2e_fail "pause: the server stream was not corked"
e2e_key 60 space

# Killed mid-play: one line, and the demo still reaches its own end (exit 1) after Page Ups.
stop_server
sleep 1
kill -0 "$pid" 2>/dev/null || e2e_abort "the demo died with the server"
e2e_key 60 Page_Up Page_Up Page_Up
e2e_wait_exit 15 || e2e_stop
[[ "$status" == 1 ]] || e2e_fail "after the server died: exit status $status, expected 1"
lost=$(grep -c '^Sound server lost' "$log")
[[ "$lost" == 1 ]] || e2e_fail "expected one 'Sound server lost' line, found $lost"

e2e_finish "sound server end-to-end: all checks passed" cat "$log"
