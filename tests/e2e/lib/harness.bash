# Shared helpers of the end-to-end scripts (and scripts/soak.sh): failures counted, one binary
# started at a time and its window found with xdotool, keys sent to it, its exit waited for.
# Source it; it runs nothing by itself. The globals it keeps, for the scripts to read:
#   work    scratch directory (e2e_workdir), removed on exit
#   pid     process of the running binary, empty once it has ended; killed on exit
#   window  its window id, as xdotool found it
#   log     file its standard error goes to
#   status  its exit status, or "timeout" (e2e_wait_exit)

e2e_failures=0
# Seconds e2e_start waits for the window.
e2e_window_timeout=20

# Prints the path given, made absolute against the current directory.
e2e_absolute() {
    if [[ "$1" = /* ]]; then echo "$1"; else echo "$PWD/$1"; fi
}

# Counts one failure and prints it.
e2e_fail() {
    echo "FAIL: $*"
    e2e_failures=$((e2e_failures + 1))
}

# Counts one failure, prints it and the log of the running binary, and ends the script with 1.
e2e_abort() {
    e2e_fail "$@"
    cat "$log"
    exit 1
}

# Removes the scratch directory and kills a binary still running, then the window manager and
# the X server of e2e_xserver, and the sound server of e2e_sound_server.
e2e_cleanup() {
    [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null
    e2e_xserver_stop
    e2e_sound_server_stop
    rm -rf "$work"
}

# Makes the scratch directory $work and cleans up on exit.
e2e_workdir() {
    work=$(mktemp -d)
    trap e2e_cleanup EXIT
}

# e2e_start <log> <window-regex> <command...>: starts the command with its standard error in
# <log>, sets $pid, $log and $window; fails if no window named like the regex appears in time.
e2e_start() {
    log=$1
    local regex=$2
    shift 2
    "$@" 2>"$log" &
    pid=$!
    # Searched again and again rather than with --sync: a window that goes away during a search
    # (the previous program's, closing) ends xdotool with BadWindow, which --sync does not survive.
    local deadline=$((SECONDS + e2e_window_timeout))
    window=
    while [[ -z "$window" ]] && ((SECONDS < deadline)); do
        window=$(xdotool search --name "$regex" 2>/dev/null | head -n 1)
        [[ -n "$window" ]] || sleep 0.1
    done
    [[ -n "$window" ]]
}

# e2e_key <delay-ms> <key...>: presses and releases the keys in the window, one after another.
e2e_key() {
    local delay=$1
    shift
    xdotool key --window "$window" --delay "$delay" "$@"
}

# Presses a key down only: for the key that closes the window, which is gone before a key-up
# could reach it. The key is let go once the program has ended (e2e_release_keys): the X
# servers do not reset between runs, so a key still held would repeat into the next program.
e2e_held_keys=()
e2e_keydown() {
    xdotool keydown --window "$window" "$1"
    e2e_held_keys+=("$1")
}

e2e_release_keys() {
    local key
    for key in "${e2e_held_keys[@]}"; do
        xdotool keyup "$key" 2>/dev/null
    done
    e2e_held_keys=()
}

# e2e_wait_until <seconds> <command...>: runs the command every 0.1 s until it succeeds; fails
# if it never does in that time.
e2e_wait_until() {
    local limit=$1
    shift
    for _ in $(seq $((limit * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# e2e_wait_exit <seconds>: waits for the binary to end, sets $status to its exit status and
# clears $pid. Past the limit sets $status to "timeout", leaves the binary running and fails.
# shellcheck disable=SC2034 # $status is for the scripts to read
e2e_wait_exit() {
    local limit=$1
    status=timeout
    for _ in $(seq $((limit * 10))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            status=$?
            pid=
            e2e_release_keys
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Kills the binary and waits for it to end.
e2e_stop() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
    e2e_release_keys
}

# e2e_finish <message> [command...]: ends the script. After failures runs the command (to show
# what went wrong) and exits with 1; otherwise prints the message and exits with 0.
e2e_finish() {
    local message=$1
    shift
    if ((e2e_failures > 0)); then
        (($# == 0)) || "$@"
        exit 1
    fi
    echo "$message"
    exit 0
}

# e2e_own_display: a private 1024x768 X server without a window manager for the rest of the
# script. The unit tests that run beside the end-to-end scripts open windows on the shared
# display; one of them taking the keyboard focus from the window under test turns xdotool's
# presses into synthetic events with equal time stamps, which SDL's X11 backend merges as
# auto-repeat (and the SDL 1.2 layer drops repeats): presses were lost that no person makes.
e2e_own_display() {
    e2e_xserver 1024x768 && return 0
    e2e_fail "no private X server: $e2e_xserver_step did not come up"
    exit 1
}

# e2e_xserver <WxH> [wm] [cookie]: starts a private Xvfb of that screen size on a free display
# and points DISPLAY at it; with "wm" also starts openbox on it and waits for it to announce
# itself. With "cookie" the server admits only clients with a cookie nobody has (it refuses the
# programs under test). Needs $work. Stopped by e2e_xserver_stop and on exit.
e2e_xserver() {
    # Up to three tries: inside the full parallel test run a fresh server now and then does not
    # come up, or its window manager does not announce itself, in time.
    local try
    for try in 1 2 3; do
        e2e_xserver_once "$@" && return 0
        echo "private X server (try $try): $e2e_xserver_step did not come up" >&2
        e2e_xserver_stop
    done
    return 1
}

e2e_xserver_once() {
    local size=$1 wm=${2:-} cookie=${3:-}
    e2e_xserver_step=Xvfb
    local auth=()
    if [[ -n "$cookie" ]]; then
        xauth -f "$work/xvfb.auth" add :0 . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" 2>/dev/null
        auth=(-auth "$work/xvfb.auth")
    fi
    rm -f "$work/xvfb.display"
    # -noreset: a server resets when its last client leaves, and the next program, connecting
    # during the reset, is refused ("no display"); held keys are let go by the harness instead.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "${auth[@]}" 3>"$work/xvfb.display" \
        >/dev/null 2>&1 &
    e2e_xvfb_pid=$!
    e2e_wait_until 10 test -s "$work/xvfb.display" || return 1
    export DISPLAY=":$(cat "$work/xvfb.display")"
    [[ "$wm" == wm ]] || return 0
    e2e_xserver_step=openbox
    openbox >/dev/null 2>&1 &
    e2e_wm_pid=$!
    e2e_wait_until 30 e2e_wm_announced
}

# Whether a window manager has announced itself on the display (as SDL looks for one).
e2e_wm_announced() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Stops the window manager and the X server of e2e_xserver, if they still run.
e2e_xserver_stop() {
    if [[ -n "${e2e_wm_pid:-}" ]]; then
        kill "$e2e_wm_pid" 2>/dev/null
        wait "$e2e_wm_pid" 2>/dev/null
        e2e_wm_pid=
    fi
    if [[ -n "${e2e_xvfb_pid:-}" ]]; then
        kill "$e2e_xvfb_pid" 2>/dev/null
        wait "$e2e_xvfb_pid" 2>/dev/null
        e2e_xvfb_pid=
    fi
}

# e2e_demo_folder <build> <program>: a working folder $run for a registered program holding
# copies of exactly the files it ships (its DATA in examples/CMakeLists.txt, listed by the build
# in <build>/shipped/<program>.files), at their paths. A test may edit them while the program
# runs, and a file missing from its registration shows. Start it from "$run". Needs $work; call
# it from the repository root.
e2e_demo_folder() {
    local list=$1/shipped/$2.files path
    run=$work/run
    mkdir -p "$run"
    [[ -f $list ]] || return 1
    while read -r path; do
        [[ -n $path ]] || continue
        mkdir -p "$run/$(dirname "$path")"
        cp -r "$path" "$run/$path" || return 1
    done <"$list"
}

# e2e_sound_server: starts a private PulseAudio daemon (user mode, its folder and socket in
# $work/server, a null sink "nullsink", no hardware), points PULSE_SERVER and PULSE_RUNTIME_PATH
# at it and waits until it answers. Needs $work. Stopped by e2e_sound_server_stop and on exit.
e2e_sound_server() {
    local server=$work/server
    mkdir -p "$server"
    cat >"$server/default.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$server/native
load-module module-null-sink sink_name=nullsink rate=44100 channels=2 format=s16le
set-default-sink nullsink
PA
    (
        export PULSE_RUNTIME_PATH=$server PULSE_STATE_PATH=$server XDG_RUNTIME_DIR=$server
        export HOME=$server XDG_CONFIG_HOME=$server
        exec pulseaudio -n --daemonize=no --use-pid-file=no --system=no --exit-idle-time=-1 \
            --disallow-exit=yes --log-target=file:"$server/pulse.log" -F "$server/default.pa"
    ) &
    e2e_sound_server_pid=$!
    export PULSE_SERVER="unix:$server/native"
    # Clients (and pactl) keep their runtime files there too, not in a /tmp/pulse-* of their own.
    export PULSE_RUNTIME_PATH=$server
    e2e_wait_until 10 pactl info >/dev/null 2>&1
}

# Kills the sound server of e2e_sound_server at once, if it still runs.
e2e_sound_server_stop() {
    if [[ -n "${e2e_sound_server_pid:-}" ]]; then
        kill -9 "$e2e_sound_server_pid" 2>/dev/null
        wait "$e2e_sound_server_pid" 2>/dev/null
        e2e_sound_server_pid=
    fi
}
