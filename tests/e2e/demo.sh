#!/usr/bin/env bash
# The real tirv binary with the real data/, driven by real key presses on the (virtual) display:
# the start-up log, pause, the demo's own end after three Page Ups, and Escape.
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
tirv="$(e2e_absolute "$1")/tirv"
e2e_workdir
e2e_own_display

# Starts the demo with its log in $work/$1.log; extra arguments go to tirv (it must ignore them).
start_demo() {
    local name=$1
    shift
    e2e_start "$work/$name.log" '^TIRV$' "$tirv" "$@" || e2e_fail "$name: no TIRV window appeared"
    # Wait for the first frame.
    e2e_wait_until 30 grep -q '^Scene::init()$' "$work/$name.log"
}

key() { e2e_key 60 "$@"; }

# Waits up to $1 seconds for the demo to end and sets $status; past that, kills it.
wait_exit() { e2e_wait_exit "$1" || e2e_stop; }

# 1. Start-up log in order, Escape returns 0; arguments change nothing.
start_demo escape --fullscreen=no -x 1
key Escape
wait_exit 10
[[ "$status" == 0 ]] || e2e_fail "Escape: exit status $status, expected 0"
expected=(
    'Loading data/ogg.ogg.ogg.ogg'
    '"data/ogg.ogg.ogg.ogg" was successfully loaded.'
    $'\tLength (ms): '
    $'\tLength (bytes): '
    $'\tDriver name: '
    $'\tOutput rate: 44100'
    'initDemo()'
    'Loading "data/mormora_di_har_pikk.png"'
    'Bound texture to OpenGL id '
    'Loading "data/tv.png"'
    'Loading "data/macgyver1.png"'
    'Loading "data/quofel_gold_640_3.png"'
    'Loading "data/rafting_yo_mofos_get_down_aight.png"'
    'Loading "data/robot1.png"'
    'Loading "data/robot2.png"'
    'Loading "data/credz.png"'
    'Loading "data/arg.png"'
    'Loading "data/tapete01.png"'
    'Loading "data/somvist.png"'
    'Added new scene. Starttime: 0, duration: 5000'
    'Starting main loop'
    'Scene list:'
    $'  0\tstarttime: 0, endtime: 5000'
    'Music::start()'
    'timeBase set to '
    'Scene::init()'
    'Escape pressed. Exiting...'
)
line=0
mapfile -t log <"$work/escape.log"
for want in "${expected[@]}"; do
    while ((line < ${#log[@]})) && [[ "${log[line]}" != "$want"* ]]; do
        line=$((line + 1))
    done
    if ((line >= ${#log[@]})); then
        e2e_fail "start-up log: missing or out of order: '$want'"
        break
    fi
    line=$((line + 1))
done
grep -q -E '^PNG:|Failed to load|GL error' "$work/escape.log" && e2e_fail "start-up log reports a failure"

# 2. Three Page Ups take the music past 32 s: the demo ends by itself with status 1.
start_demo pageup
key Page_Up Page_Up Page_Up
wait_exit 10
[[ "$status" == 1 ]] || e2e_fail "Page Up x3: exit status $status, expected 1"

# 3. Space pauses both clocks: the timer holds its time, and the paused music never reaches the
#    end even when it stands two seconds before it; Space again resumes and the demo ends.
start_demo pause
key space
sleep 1
key Right
sleep 1
key Right
mapfile -t forwarded < <(grep -o 'Forwarded to: [0-9]*' "$work/pause.log" | grep -o '[0-9]*$')
if ((${#forwarded[@]} != 2)) || ((forwarded[1] - forwarded[0] != 100)); then
    e2e_fail "pause: the timer moved while paused (${forwarded[*]})"
fi
# Page Down from under 10 s puts the music at 0 exactly; three Page Ups then put it at 30 s.
key Page_Down Page_Up Page_Up Page_Up
sleep 3
kill -0 "$pid" 2>/dev/null || e2e_fail "pause: the demo ended while its music was paused"
key space
wait_exit 10
[[ "$status" == 1 ]] || e2e_fail "pause then resume: exit status $status, expected 1"

show_logs() {
    echo "--- last log ---"
    tail -n 20 "$work"/*.log
}
e2e_finish "demo end-to-end: all checks passed" show_logs
