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

e2e_sound_server || e2e_abort "the private PulseAudio did not start"

e2e_start "$work/server.log" '^TIRV$' "$tirv" || e2e_abort "no TIRV window appeared"
e2e_wait_until 30 grep -q '^Scene::init()$' "$log" || e2e_abort "the demo drew no frame"
grep -q $'^\tDriver name: sound server (pulseaudio ' "$log" ||
    e2e_fail "the demo did not pick the sound server: $(grep 'Driver name' "$log")"
pactl list sink-inputs | grep -q 'application.name = "TIRV"' ||
    e2e_fail "no stream of the demo on the server"

e2e_key 60 space
e2e_wait_until 5 sh -c 'pactl list sink-inputs | grep -q "Corked: yes"' ||
    e2e_fail "pause: the server stream was not corked"
e2e_key 60 space

# Killed mid-play: one line, and the demo still reaches its own end (exit 1) after Page Ups.
e2e_sound_server_stop
sleep 1
kill -0 "$pid" 2>/dev/null || e2e_abort "the demo died with the server"
e2e_key 60 Page_Up Page_Up Page_Up
e2e_wait_exit 15 || e2e_stop
[[ "$status" == 1 ]] || e2e_fail "after the server died: exit status $status, expected 1"
lost=$(grep -c '^Sound server lost' "$log")
[[ "$lost" == 1 ]] || e2e_fail "expected one 'Sound server lost' line, found $lost"

e2e_finish "sound server end-to-end: all checks passed" cat "$log"
