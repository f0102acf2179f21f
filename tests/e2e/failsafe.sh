#!/usr/bin/env bash
# Every way a run can go wrong ends cleanly and says why, for the real binaries:
# 1. No display (DISPLAY unset; an X server that refuses the connection), with and without the
#    music: tirv, the showcase and the capture end within seconds, non-zero, with the hint.
# 2. SIGINT, SIGTERM and SIGHUP during play (and SIGTERM during loading) end tirv through its
#    shut-down with status 128 + n, a second signal at once; the showcase likewise; an
#    interrupted capture says so and leaves whole frames, a WAV whose header matches its data
#    and no unfinished video.
# 3. The X connection lost during play, with and without a window manager, by killing the
#    client's connection and by killing the X server: tirv ends at once with status 4 and
#    releases the sound device (it used to hang at exit on the dead connection).
# 4. --help and unknown arguments of the showcase and the asset generator.
# Prints the exit times it measures. Every run is bounded; nothing is left running.
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
build=$(e2e_absolute "$1")
tirv="$build/tirv"
repo=$PWD
outer_display=${DISPLAY:-}
e2e_workdir

# A working directory whose data/ has everything but the music.
mkdir -p "$work/nomusic/data"
for file in data/*; do
    [[ "$file" == *.ogg* ]] || ln -s "$repo/$file" "$work/nomusic/$file"
done

now_ns() { date +%s%N; }
ms_since() { echo $((($(now_ns) - $1) / 1000000)); }

# Background jobs of a script start with SIGINT ignored (and the programs keep an ignored signal
# ignored, as nohup wants): the signal tests start them with the default actions.
defaults=(env '--default-signal=INT,TERM,HUP')

# bounded <seconds> <log> <command...>: runs the command with its standard error in <log> and
# standard output in <log>.out; sets $status and $elapsed (ms). Past the limit it is killed
# with SIGKILL (a hung run is deaf to anything else) and $status is "timeout".
bounded() {
    local limit=$1 logfile=$2
    shift 2
    local start
    start=$(now_ns)
    "$@" >"$logfile.out" 2>"$logfile" &
    pid=$!
    if ! e2e_wait_exit "$limit"; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        pid=
    fi
    elapsed=$(ms_since "$start")
}

# expect_log <log> <case> <line...>: each line must be in the log (as a fixed substring).
expect_log() {
    local logfile=$1 name=$2
    shift 2
    for want in "$@"; do
        grep -qF -- "$want" "$logfile" || e2e_fail "$name: log lacks \"$want\""
    done
}

figures=()

# 1. No display.
hint='run it under xvfb-run or set DISPLAY'
no_display_case() {
    local name=$1 dir=$2
    shift 2
    cd "$dir" || exit 1
    bounded 20 "$work/$name.log" "$@" "$tirv"
    cd "$repo" || exit 1
    [[ "$status" == 3 ]] || e2e_fail "$name: tirv exit status $status, expected 3"
    expect_log "$work/$name.log" "$name" "$hint" 'Sound device and window released'
    grep -qE "^(Unable to initialize SDL|Couldn't set video mode): " "$work/$name.log" ||
        e2e_fail "$name: no fatal line for the video set-up"
    figures+=("$name: status $status after $elapsed ms")
}
refusing_display() {
    e2e_xserver 1024x768 "" cookie || e2e_fail "cannot start a private X server"
    refused=$DISPLAY
}
refusing_display
for music in music nomusic; do
    dir=$repo
    [[ $music == nomusic ]] && dir=$work/nomusic
    no_display_case "no DISPLAY, $music" "$dir" env -u DISPLAY
    no_display_case "refusing X server, $music" "$dir" env DISPLAY="$refused" \
        XAUTHORITY="$work/no-cookie"
done
grep -q '^Failed to load data/ogg.ogg.ogg.ogg' "$work/no DISPLAY, nomusic.log" ||
    e2e_fail "the run without the music had the music"

bounded 20 "$work/showcase-nodisplay.log" env -u DISPLAY "$build/tirv-showcase"
[[ "$status" == 3 ]] || e2e_fail "showcase without a display: status $status, expected 3"
expect_log "$work/showcase-nodisplay.log" "showcase without a display" "$hint"
figures+=("showcase, no DISPLAY: status $status after $elapsed ms")
bounded 30 "$work/capture-nodisplay.log" env -u DISPLAY "$build/tirv-capture" --out \
    "$work/capture-nodisplay" --to 1
[[ "$status" == 1 ]] || e2e_fail "capture without a display: status $status, expected 1"
expect_log "$work/capture-nodisplay.log" "capture without a display" "$hint"
figures+=("capture, no DISPLAY: status $status after $elapsed ms")
e2e_xserver_stop
export DISPLAY=$outer_display

# 2. Signals.
# signal_case <signal> <number> <when>: <when> is "play" (after the first frame) or "loading"
# (as soon as the textures start loading).
signal_case() {
    local signal=$1 number=$2 when=$3 name="SIG$1 during $3"
    log="$work/sig-$signal-$when.log"
    "${defaults[@]}" "$tirv" 2>"$log" &
    pid=$!
    local marker='^Scene::init()$'
    [[ "$when" == loading ]] && marker='^Loading "data/'
    for _ in $(seq 2000); do
        grep -qs "$marker" "$log" && break
        sleep 0.01
    done
    [[ "$when" == play ]] && sleep 0.3
    local start
    start=$(now_ns)
    kill "-$signal" "$pid"
    if ! e2e_wait_exit 10; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        pid=
    fi
    local took
    took=$(ms_since "$start")
    [[ "$status" == $((128 + number)) ]] ||
        e2e_fail "$name: exit status $status, expected $((128 + number))"
    expect_log "$log" "$name" "SIG$signal received. Exiting..." 'deinit()' \
        'Sound device and window released'
    figures+=("$name: status $status after $took ms")
}
signal_case INT 2 play
signal_case TERM 15 play
signal_case HUP 1 play
signal_case TERM 15 loading

# A second signal ends the run at once. Both arrive while the process is stopped: whichever is
# taken first is the request to end, the other then ends the process on the spot, before any
# shut-down; the status is 128 + the number of either.
log="$work/sig-twice.log"
"${defaults[@]}" "$tirv" 2>"$log" &
pid=$!
e2e_wait_until 30 grep -qs '^Scene::init()$' "$log"
kill -STOP "$pid"
kill -INT "$pid"
kill -TERM "$pid"
kill -CONT "$pid"
e2e_wait_exit 10 || e2e_stop
[[ "$status" == 130 || "$status" == 143 ]] ||
    e2e_fail "second signal: exit status $status, expected 130 or 143"
grep -q '^deinit()$' "$log" && e2e_fail "second signal: the run went on to its shut-down"

log="$work/showcase-term.log"
"${defaults[@]}" "$build/tirv-showcase" 2>"$log" &
pid=$!
sleep 2
kill -TERM "$pid"
e2e_wait_exit 10 || e2e_stop
[[ "$status" == 143 ]] || e2e_fail "showcase SIGTERM: exit status $status, expected 143"
expect_log "$log" "showcase SIGTERM" 'SIGTERM received. Exiting...' \
    'Sound device and window released'

# An interrupted capture: PNG frames, then a Y4M stream.
wav_matches() {
    local wav=$1 size riff data
    size=$(stat -c %s "$wav")
    riff=$(od -An -tu4 -j4 -N4 "$wav" | tr -d ' ')
    data=$(od -An -tu4 -j40 -N4 "$wav" | tr -d ' ')
    [[ "$riff" == $((size - 8)) && "$data" == $((size - 44)) ]]
}
capture_case() {
    local format=$1 out="$work/capture-$1"
    log="$work/capture-$format.log"
    "${defaults[@]}" "$build/tirv-capture" --out "$out" --format "$format" --size 160x120 \
        --fps 25 2>"$log" >"$log.out" &
    pid=$!
    e2e_wait_until 30 grep -qs '^Scene::init()$' "$log"
    sleep 0.5
    kill -INT "$pid"
    e2e_wait_exit 10 || e2e_stop
    [[ "$status" == 130 ]] || e2e_fail "capture ($format) SIGINT: exit status $status"
    expect_log "$log" "capture ($format) SIGINT" 'tirv-capture: interrupted by SIGINT after' \
        'capture stopped' 'Sound device and window released'
    grep -q 'the window was closed' "$log" && e2e_fail "capture ($format): blames the window"
    wav_matches "$out/capture.wav" || e2e_fail "capture ($format): WAV header does not match"
    if [[ "$format" == png ]]; then
        local frames=0
        for frame in "$out"/frame_*.png; do
            "$build/tirv-frametool" topng "$frame" "$work/check.png" ||
                e2e_fail "capture: $frame is not a whole PNG"
            frames=$((frames + 1))
        done
        ((frames > 0)) || e2e_fail "capture (png): no frame written before the signal"
    else
        local size header
        size=$(stat -c %s "$out/capture.y4m")
        header=$(head -n 1 "$out/capture.y4m" | wc -c)
        (((size - header) % (6 + 3 * 160 * 120) == 0)) ||
            e2e_fail "capture (y4m): a frame was cut short ($size bytes)"
    fi
}
capture_case png
capture_case y4m

# With --video an interrupted capture leaves no video that looks finished. A stand-in ffmpeg
# copies the frame stream into the output file, as a real one would fill it.
mkdir -p "$work/fakebin"
cat >"$work/fakebin/ffmpeg" <<'FAKE'
#!/bin/sh
for last in "$@"; do :; done
cat >"$last"
FAKE
chmod +x "$work/fakebin/ffmpeg"
log="$work/capture-video.log"
PATH="$work/fakebin:$PATH" "${defaults[@]}" "$build/tirv-capture" --out "$work/capture-video" \
    --size 160x120 --fps 25 --video "$work/capture-video/demo.mp4" 2>"$log" >"$log.out" &
pid=$!
e2e_wait_until 30 test -s "$work/capture-video/demo.mp4"
sleep 0.5
kill -INT "$pid"
e2e_wait_exit 10 || e2e_stop
[[ "$status" == 130 ]] || e2e_fail "capture (video) SIGINT: exit status $status"
[[ -e "$work/capture-video/demo.mp4" ]] && e2e_fail "capture (video): the unfinished video is left"
expect_log "$log" "capture (video) SIGINT" 'tirv-capture: interrupted by SIGINT after' \
    'the unfinished video'

# 3. The X connection lost during play.
# lost_case <wm|""> <client|server>
lost_case() {
    local wm=$1 how=$2 name="display lost (${1:-no window manager}, $2 killed)"
    e2e_xserver 1024x768 "$wm" ||
        e2e_fail "$name: cannot start a private X server (Xvfb pid ${e2e_xvfb_pid:-none}," \
            "display ${DISPLAY:-none}, window manager pid ${e2e_wm_pid:-none})"
    e2e_start "$work/lost.log" '^TIRV$' "$tirv" || e2e_fail "$name: no TIRV window"
    e2e_wait_until 30 grep -q '^Scene::init()$' "$work/lost.log"
    sleep 0.5
    local start
    start=$(now_ns)
    if [[ "$how" == client ]]; then
        xdotool windowkill "$window"
    else
        kill "$e2e_xvfb_pid"
    fi
    if ! e2e_wait_exit 20; then
        e2e_fail "$name: still running after 20 s (hung on the dead connection)"
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        pid=
    fi
    local took
    took=$(ms_since "$start")
    [[ "$status" == 4 ]] || e2e_fail "$name: exit status $status, expected 4"
    expect_log "$work/lost.log" "$name" 'Lost the connection to the X display' \
        'Sound device released'
    figures+=("$name: status $status after $took ms")
    e2e_xserver_stop
}
for wm in "" wm; do
    lost_case "$wm" client
    lost_case "$wm" server
done
export DISPLAY=$outer_display

# 4. Arguments: --help answers on standard output with status 0, an unknown one is refused with
#    status 2, and nothing is written or opened either way.
# Each row: expected status, expected text (on either stream), command words.
mkdir -p "$work/args"
argument_cases=(
    "0|usage: tirv-showcase|$build/tirv-showcase --help"
    "2|unknown argument '--fullscreen'|$build/tirv-showcase --fullscreen"
    "0|usage: tirv-assetgen|$build/tirv-assetgen --help"
    "2|unknown option '--bogus'|$build/tirv-assetgen --bogus"
    "2|usage: tirv-assetgen|$build/tirv-assetgen"
)
for row in "${argument_cases[@]}"; do
    IFS='|' read -r want text command <<<"$row"
    read -r -a words <<<"$command"
    (cd "$work/args" && DISPLAY="" timeout 10 "${words[@]}" >out.txt 2>err.txt)
    got=$?
    [[ "$got" == "$want" ]] || e2e_fail "$command: exit status $got, expected $want"
    grep -qF -- "$text" "$work/args/out.txt" "$work/args/err.txt" ||
        e2e_fail "$command: says nothing like \"$text\""
    for written in "$work/args"/* "$work/args"/.[!.]*; do
        [[ -e "$written" && "$written" != */out.txt && "$written" != */err.txt ]] &&
            e2e_fail "$command: wrote $written"
    done
    rm -f "$work/args/out.txt" "$work/args/err.txt"
done

printf '%s\n' "exit times:" "${figures[@]/#/  }"
# shellcheck disable=SC2317 # called by e2e_finish
show_logs() {
    for file in "$work"/*.log; do
        echo "--- $file"
        tail -n 8 "$file"
    done
}
e2e_finish "fail-safe end-to-end: all checks passed" show_logs
