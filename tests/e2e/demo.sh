#!/usr/bin/env bash
# The real tirv binary with the real data/, driven by real key presses on the (virtual) display:
# the start-up log, pause, the demo's own end after three Page Ups, and Escape.
set -u
build=$1
tirv="$PWD/$build/tirv"
[[ "$build" = /* ]] && tirv="$build/tirv"
work=$(mktemp -d)
trap 'rm -rf "$work"; [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Starts the demo with its log in $work/$1.log; extra arguments go to tirv (it must ignore them).
start_demo() {
    local name=$1
    shift
    "$tirv" "$@" 2>"$work/$name.log" &
    pid=$!
    window=$(timeout 20 xdotool search --sync --name '^TIRV$' | head -n 1)
    [[ -n "$window" ]] || fail "$name: no TIRV window appeared"
    # Wait for the first frame.
    for _ in $(seq 100); do
        grep -q '^Scene::init()$' "$work/$name.log" && break
        sleep 0.1
    done
}

key() { xdotool key --window "$window" --delay 60 "$@"; }

# Waits up to $1 seconds for the demo to end; sets status.
wait_exit() {
    local limit=$1
    for _ in $(seq $((limit * 10))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            status=$?
            pid=
            return 0
        fi
        sleep 0.1
    done
    status=timeout
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
}

# 1. Start-up log in order, Escape returns 0; arguments change nothing.
start_demo escape --fullscreen=no -x 1
key Escape
wait_exit 10
[[ "$status" == 0 ]] || fail "Escape: exit status $status, expected 0"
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
        fail "start-up log: missing or out of order: '$want'"
        break
    fi
    line=$((line + 1))
done
grep -q -E '^PNG:|Failed to load|GL error' "$work/escape.log" && fail "start-up log reports a failure"

# 2. Three Page Ups take the music past 32 s: the demo ends by itself with status 1.
start_demo pageup
key Page_Up Page_Up Page_Up
wait_exit 10
[[ "$status" == 1 ]] || fail "Page Up x3: exit status $status, expected 1"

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
    fail "pause: the timer moved while paused (${forwarded[*]})"
fi
# Page Down from under 10 s puts the music at 0 exactly; three Page Ups then put it at 30 s.
key Page_Down Page_Up Page_Up Page_Up
sleep 3
kill -0 "$pid" 2>/dev/null || fail "pause: the demo ended while its music was paused"
key space
wait_exit 10
[[ "$status" == 1 ]] || fail "pause then resume: exit status $status, expected 1"

if ((failures > 0)); then
    echo "--- last log ---"
    tail -n 20 "$work"/*.log
    exit 1
fi
echo "demo end-to-end: all checks passed"
