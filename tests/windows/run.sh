#!/usr/bin/env bash
# The Windows build under wine on Xvfb, in one fresh wine prefix (tests/windows/lib/wine.bash):
# 1. the unit tests of the layers that need no window (debug, image, sound, the music channel's
#    analysis), built with mingw-w64; a program's path arguments outside the ANSI code page reach
#    it whole and open;
# 2. the package (unpacked into a folder named "Демо 日本 (2)", outside the ANSI code page, and
#    started from another folder) on a bare 1024x768 screen: a window appears; sought with the
#    keys to 13.1 s, full screen shows the golden frame scaled to the screen; F gives a window
#    and F again full screen; Escape gives 0; the log matches the Linux demo's for the same keys
#    (every picture and the music found), with no GL error;
# 3. the sound: a private PulseAudio (null sink) started here; the demo picks WASAPI, its music
#    reaches the sink (the monitor recording's level), a pause stops the stream, and the demo's
#    own end gives 1;
# 4. Ctrl+C (SIGINT to the wine process, a console control event) ends it through the normal
#    shut-down with 130;
# 5. each demo's own zip holds exactly its exe, SDL.dll, its README and its registered files, and
#    plays from them;
# 6. tirv-shader.exe: a probe shader, paused and sought to 2 s, shows what the native capture
#    draws there (scaled to the screen); a live edit shows, a broken one logs its line; the
#    package's example shader plays against its music; Escape gives 0;
# 7. started as by a double-click (a console of its own), the log goes to tirv.log beside it;
#    a second instance started so while the first runs keeps a whole log of its own, tirv-2.log.
# Everything it starts (Xvfb, wineserver, PulseAudio, the recorder) is stopped by its PID or its
# prefix on exit, also on failure.
#
#   tests/windows/run.sh build-windows build
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR
source "$here/../e2e/lib/harness.bash"
# shellcheck source-path=SCRIPTDIR
source "$here/lib/wine.bash"
winbuild=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
root=$(cd "$here/../.." && pwd)
cd "$root"
frametool=$native/tirv-frametool
unset TIRV_SOUND_OUTPUT PULSE_SERVER PULSE_LATENCY_MSEC
export SDL_AUDIODRIVER=dummy

e2e_workdir
recorder_pid=
stop_all() {
    [[ -n "$recorder_pid" ]] && kill "$recorder_pid" 2>/dev/null && wait "$recorder_pid" 2>/dev/null
    wine_stop
    e2e_cleanup
}
e2e_xserver 1024x768 || { echo "FAIL: cannot start an X server"; exit 1; }
started=$SECONDS
wine_prefix || { echo "FAIL: cannot make a wine prefix"; wine_stop; e2e_cleanup; exit 1; }
trap stop_all EXIT
echo "wine prefix ready in $((SECONDS - started)) s"

# The log without Windows' line ends.
plain_log() { { tr -d '\r' <"$1"; } 2>/dev/null; }
# logged <file> <line>: whether the log holds that exact line.
logged() { plain_log "$1" | grep -qxF "$2"; }

# 1. Unit tests, from the repository root (data/ and tests/data/ as on Linux).
for test in test_debug test_png test_sound test_seekabuse test_musicanalysis; do
    if timeout 600 wine "$winbuild/tests/$test.exe" >"$work/$test.log" 2>&1; then
        echo "$test: $(plain_log "$work/$test.log" | grep -E '^\[  PASSED  \]')"
    elif ! plain_log "$work/$test.log" | grep -qE '^\[  FAILED  \]'; then
        # Ended without a failed case (wine itself gave out once, at load 5, with no line of
        # the test's): shown, then run once more, so a real fault still fails the run.
        echo "$test: ended with no failed case; its last lines, then a second run:"
        plain_log "$work/$test.log" | tail -n 8
        if timeout 600 wine "$winbuild/tests/$test.exe" >"$work/$test.log" 2>&1; then
            echo "$test: $(plain_log "$work/$test.log" | grep -E '^\[  PASSED  \]') (second run)"
        else
            e2e_fail "$test under wine"
            plain_log "$work/$test.log" | tail -n 20
        fi
    else
        e2e_fail "$test under wine"
        plain_log "$work/$test.log" | grep -E '^\[  FAILED  \]|Failure' | head -20
    fi
done

# A Windows path for a path here (wine's drive Z: is /).
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# A program's arguments are taken from the wide command line: a path outside the ANSI code page
# reaches the program whole and opens (in the ANSI form it held question marks).
unusual=$work/"Демо 日本 (2)"
mkdir -p "$unusual"
printf 'TIRV %s\n' "$(date +%s%N)" >"$unusual/вход 入力.txt"
if timeout 60 wine "$winbuild/bin/tirv-path-arguments.exe" "$(windows_path "$unusual/вход 入力.txt")" \
    "$(windows_path "$unusual/выход 出力.txt")" >"$work/arguments.log" 2>&1 &&
    cmp -s "$unusual/вход 入力.txt" "$unusual/выход 出力.txt"; then
    echo "path arguments outside the ANSI code page: copied"
else
    e2e_fail "path arguments outside the ANSI code page did not reach the program whole"
    plain_log "$work/arguments.log"
fi

# The package as a user unpacks it, into a folder named outside the ANSI code page, started
# from another folder.
package=$unusual/tirv-windows
mkdir -p "$work/elsewhere"
(cd "$unusual" && unzip -q "$winbuild/tirv-windows.zip") ||
    e2e_abort "the package zip does not unpack"
for file in tirv.exe tirv-showcase.exe tirv-example.exe tirv-shader.exe SDL.dll README.txt \
    data/ogg.ogg.ogg.ogg examples/shaders/pulse.frag examples/shaders/pulse.sync; do
    [[ -f $package/$file ]] || e2e_fail "the package lacks $file"
done
cd "$work/elsewhere"

# start_package <name> <program>: the program under wine with its log in $work/<name>.log, up to
# its first frame.
start_package() {
    e2e_start "$work/$1.log" "$3" wine "$package/$2" || e2e_abort "$1: no window appeared"
    e2e_wait_until 30 logged "$log" "Scene::init()" || e2e_abort "$1: the demo drew no frame"
}
shot() {
    sleep 0.8
    xwd -root -silent -out "$work/shot.xwd"
    "$frametool" topng "$work/shot.xwd" "$work/$1.png" || e2e_fail "cannot read the screenshot $1"
}
window_width() { xdotool getwindowgeometry "$window" | awk '/Geometry/ {split($2, s, "x"); print s[1]}'; }

# 2. Frames, full screen, the log, Escape.
seek_keys=(space Page_Down Up Up Up Up Up Up Up Up Up Up Up Up Up Right)
# The Linux demo with the same keys first, for its log.
cd "$root"
e2e_start "$work/linux.log" '^TIRV$' "$native/tirv" || e2e_abort "the Linux demo showed no window"
e2e_wait_until 15 logged "$log" "Scene::init()"
e2e_key 40 "${seek_keys[@]}" f f
sleep 0.5
e2e_keydown Escape
e2e_wait_exit 15 || e2e_stop
cd "$work/elsewhere"
start_package frames tirv.exe '^TIRV$'
e2e_key 40 "${seek_keys[@]}"
shot fullscreen
"$frametool" compare-source "$work/fullscreen.png" "$root/tests/golden/frame_13100.png" 4 8 ||
    e2e_fail "full screen at 13.1 s differs from the golden frame scaled to the screen"
e2e_key 40 f
shot windowed
[[ $(window_width) -lt 1024 ]] || e2e_fail "F: the window still covers the screen"
e2e_key 40 f
shot fullscreen-again
[[ $(window_width) == 1024 ]] || e2e_fail "F again: the window does not cover the screen"
"$frametool" compare-source "$work/fullscreen-again.png" "$root/tests/golden/frame_13100.png" 4 8 ||
    e2e_fail "full screen again: the frame differs from the golden frame (textures lost?)"
e2e_keydown Escape
e2e_wait_exit 15 || e2e_stop
[[ $status == 0 ]] || e2e_fail "Escape: exit status $status, expected 0"
! plain_log "$work/frames.log" | grep -q 'GL error' || e2e_fail "GL errors in the log"

# The same log as Linux's but for the timer's start and the platform's full-screen lines.
normalise() {
    plain_log "$1" | sed 's/^timeBase set to [0-9]*$/timeBase set to N/' |
        grep -v '^Full screen: \|^No window manager: '
}
diff <(normalise "$work/linux.log") <(normalise "$work/frames.log") >"$work/log.diff" ||
    { e2e_fail "the log differs from Linux's"; cat "$work/log.diff"; }

# sound_level <raw file> <from byte> <to byte>: the RMS of the sounding part (100 ms blocks above
# the noise floor) of that stretch of a 16-bit stereo recording.
sound_level() {
    tail -c +$(($2 + 1)) "$1" | head -c $(($3 - $2)) | od -An -v -td2 -w2 | awk '
        { block += $1 * $1; n++ }
        n == 8820 { if (block / n > 100 * 100) { sum += block; count += n } block = 0; n = 0 }
        END { if (count > 0) printf "%d", sqrt(sum / count); else print 0 }'
}
# The Linux demo's level for the same stretch, recorded the same way from its own sound-server
# output (RMS 1697-1726 in three runs).
linux_level=1710

# 3. Sound through WASAPI into a private PulseAudio, to the demo's own end.
unset SDL_AUDIODRIVER
e2e_sound_server || e2e_abort "the private PulseAudio did not start"
# The recorder first, with a short latency: one connecting later moves the demo's stream back.
parec --latency-msec=10 -d nullsink.monitor --format=s16le --rate=44100 --channels=2 --raw \
    >"$work/heard.raw" &
recorder_pid=$!
start_package sound tirv.exe '^TIRV$'
logged "$log" $'\tDriver name: WASAPI (shared mode)' ||
    e2e_fail "the demo did not pick WASAPI: $(plain_log "$log" | grep 'Driver name')"
sleep 2
pactl list sink-inputs | grep -q 'application.name = "tirv.exe"' ||
    e2e_fail "no stream of the demo on the sound server"
e2e_key 60 space
e2e_wait_until 5 sh -c 'pactl list sink-inputs | grep -q "Corked: yes"' ||
    e2e_fail "pause: the stream did not stop"
# The music's first two seconds, from the start again: the part of the recording between the
# resume and the next pause.
recorded() { stat -c %s "$work/heard.raw"; }
e2e_key 60 Page_Down
sleep 0.5
from=$(recorded)
e2e_key 60 space
sleep 2
e2e_key 60 space
sleep 0.5
to=$(recorded)
kill "$recorder_pid" && wait "$recorder_pid" 2>/dev/null
recorder_pid=
e2e_key 60 space Page_Up Page_Up Page_Up
e2e_wait_exit 30 || e2e_stop
[[ $status == 1 ]] || e2e_fail "the demo's end: exit status $status, expected 1"
level=$(sound_level "$work/heard.raw" "$from" "$to")
echo "sound: the music's first 2 s heard through WASAPI at RMS $level (Linux: $linux_level)"
((level > linux_level * 6 / 10 && level < linux_level * 14 / 10)) ||
    e2e_fail "the music was not heard at its level (RMS $level)"
e2e_sound_server_stop
unset PULSE_SERVER PULSE_RUNTIME_PATH
export SDL_AUDIODRIVER=dummy

# 4. Ctrl+C: the normal shut-down and 130.
start_package interrupt tirv.exe '^TIRV$'
kill -INT "$pid"
e2e_wait_exit 15 || e2e_stop
[[ $status == 130 ]] || e2e_fail "Ctrl+C: exit status $status, expected 130"
logged "$log" "SIGINT received. Exiting..." && logged "$log" "Sound device and window released" ||
    e2e_fail "Ctrl+C: no normal shut-down in the log"

# 5. Each demo alone: its own zip (packages/<demo>.zip) holds its exe, SDL.dll, its README and
#    exactly the files its registration ships (shipped/<demo>.files), and plays from them,
#    started from another folder: a window, no file missed, Escape gives 0. The next demo also
#    reads its sync tracks and plays to its own end, 0.
cd "$work/elsewhere" || exit 1
zips=("$winbuild"/packages/*.zip)
[[ -f ${zips[0]} ]] || e2e_fail "no demo zips in $winbuild/packages"
for zip in "${zips[@]}"; do
    demo=$(basename "$zip" .zip)
    own=$work/own/$demo
    mkdir -p "$work/own"
    (cd "$work/own" && unzip -q "$zip") || { e2e_fail "$demo.zip does not unpack"; continue; }
    expected=("$demo.exe" SDL.dll README.txt)
    while read -r path; do
        [[ -n $path ]] || continue
        while read -r file; do expected+=("${file#"$root"/}"); done < <(find "$root/$path" -type f)
    done <"$winbuild/shipped/$demo.files"
    diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$own" && find . -type f | sed 's|^\./||' | sort) \
        >"$work/$demo-files.diff" || { e2e_fail "$demo.zip holds other files"; cat "$work/$demo-files.diff"; }
    echo "$demo.zip: $(stat -c %s "$zip") bytes, ${#expected[@]} files"

    log=$work/own-$demo.log
    wine "$own/$demo.exe" 2>"$log" &
    pid=$!
    e2e_wait_until 40 logged "$log" "Scene::init()" || { e2e_fail "$demo: its own zip drew no frame"; e2e_stop; continue; }
    # wine names the window's class after the program.
    window=$(xdotool search --onlyvisible --classname "$demo.exe" 2>/dev/null | head -n 1)
    [[ -n $window ]] || window=$(xdotool search --onlyvisible --class "$demo.exe" | head -n 1)
    [[ -n $window ]] || { e2e_fail "$demo: no window found"; e2e_stop; continue; }
    if [[ $demo == tirv-nextdemo ]]; then
        logged "$log" "Sync tracks: read 8 tracks from examples/nextdemo/nextdemo.sync" ||
            e2e_fail "$demo: its own sync file was not read"
        e2e_key 60 Page_Up Page_Up Up Up Up
        e2e_wait_exit 30 || e2e_stop
        [[ $status == 0 ]] || e2e_fail "$demo: exit status $status at its end, expected 0"
    else
        sleep 1
        e2e_keydown Escape
        e2e_wait_exit 15 || e2e_stop
        [[ $status == 0 ]] || e2e_fail "$demo: exit status $status after Escape, expected 0"
        # The key-down alone closed it: let Escape go, or the next demo's press is taken for a
        # held key's (wine keeps this X server's connection, so it never resets between them).
        xdotool keyup Escape
    fi
    ! plain_log "$log" | grep -E 'Failed to (open|load)|not read|GL error' ||
        e2e_fail "$demo: its own zip misses files"
done

# 6. tirv-shader.exe, from the package's folder (it makes that the working folder): a probe
#    shader, then the example. A key-down closed the last program: let Escape go first.
xdotool keyup Escape
cat >"$package/examples/shaders/probe.frag" <<'GLSL'
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    fragColor = vec4(uv, fract(iTime * 0.37), 1.0);
}
GLSL
(cd "$root" && "$native/tirv-shader-capture" "$package/examples/shaders/probe.frag" --fps 1000 \
    --from 2 --to 2.001 --out "$work/shader-capture" >/dev/null 2>"$work/shader-capture.log") ||
    e2e_fail "the native capture of the probe failed: $(tail -n 3 "$work/shader-capture.log")"
e2e_start "$work/shader.log" '^TIRV Shader$' wine "$package/tirv-shader.exe" \
    examples/shaders/probe.frag --music data/nextdemo/music.ogg ||
    e2e_abort "tirv-shader: no window appeared"
e2e_wait_until 30 logged "$log" "Shader examples/shaders/probe.frag compiled" ||
    e2e_abort "tirv-shader: the probe was not compiled: $(plain_log "$log" | tail -n 5)"
e2e_key 40 space Page_Down Up Up
shot shader-probe
"$frametool" compare-source "$work/shader-probe.png" "$work/shader-capture/frame_02000.png" 4 8 ||
    e2e_fail "tirv-shader at 2 s under wine differs from the native capture scaled to the screen"
sed -i 's/fract(iTime \* 0.37)/1.0 - uv.x/' "$package/examples/shaders/probe.frag"
# shellcheck disable=SC2317 # called through e2e_wait_until
probe_compiled_twice() {
    (($(plain_log "$log" | grep -cxF "Shader examples/shaders/probe.frag compiled") >= 2))
}
e2e_wait_until 10 probe_compiled_twice ||
    e2e_fail "tirv-shader: the edit was not compiled"
shot shader-edited
! "$frametool" compare "$work/shader-edited.png" "$work/shader-probe.png" 2 >/dev/null ||
    e2e_fail "tirv-shader: the edit does not show"
sed -i 's/1.0 - uv.x/notDeclared/' "$package/examples/shaders/probe.frag"
e2e_wait_until 10 sh -c "tr -d '\r' <'$log' | grep -q '^examples/shaders/probe.frag:3: error: '" ||
    e2e_fail "tirv-shader: no \"examples/shaders/probe.frag:3: error: ...\" line"
e2e_keydown Escape
e2e_wait_exit 40 || e2e_stop
[[ $status == 0 ]] || e2e_fail "tirv-shader: exit status $status after Escape, expected 0"
# The key-down alone closed it: let Escape go, or the next press is taken for a held key's.
xdotool keyup Escape
! plain_log "$work/shader.log" | grep -q 'GL error' || e2e_fail "tirv-shader: GL errors in the log"
e2e_start "$work/pulse.log" '^TIRV Shader$' wine "$package/tirv-shader.exe" \
    examples/shaders/pulse.frag --music data/nextdemo/music.ogg --sync examples/shaders/pulse.sync \
    --channel0 music --channel1 feedback || e2e_abort "tirv-shader: no window for the example"
e2e_wait_until 30 logged "$log" "Shader examples/shaders/pulse.frag compiled" ||
    e2e_fail "tirv-shader: the example was not compiled: $(plain_log "$log" | tail -n 5)"
shot pulse-1
sleep 0.5
shot pulse-2
! "$frametool" compare "$work/pulse-1.png" "$work/pulse-2.png" 0 >/dev/null ||
    e2e_fail "tirv-shader: the example does not move"
# A generous bound: under load a full-screen frame of the example takes llvmpipe under wine
# a good part of a second, and the shut-down waits for the frame being drawn.
e2e_keydown Escape
e2e_wait_exit 40 || e2e_stop
[[ $status == 0 ]] || e2e_fail "tirv-shader: exit status $status after the example, expected 0"
! plain_log "$work/pulse.log" | grep -q 'GL error' ||
    e2e_fail "tirv-shader: GL errors with the example"

# 7. As by a double-click: a console of its own (wine's start makes one), so the log goes to
#    tirv.log beside the program. A second instance started so while the first runs must leave
#    the first's log whole and keep its own, tirv-2.log: both run to the demo's end (keys do not
#    reach a program started so under wine here), and each log holds one whole run.
wine start /unix "$package/tirv.exe" >/dev/null 2>&1
e2e_wait_until 40 logged "$package/tirv.log" "Scene::init()" ||
    e2e_fail "double-click: no log in tirv.log beside the program"
wine start /unix "$package/tirv.exe" >/dev/null 2>&1
e2e_wait_until 40 logged "$package/tirv-2.log" "Scene::init()" ||
    e2e_fail "double-click, a second instance: no log in tirv-2.log beside the program"
# The demo's end (exit at 32 s) runs the at-exit release, which logs this last.
ended="Sound device released"
e2e_wait_until 90 sh -c "tr -d '\r' <'$package/tirv.log' | grep -qxF '$ended' &&
    tr -d '\r' <'$package/tirv-2.log' | grep -qxF '$ended'" ||
    { e2e_fail "double-click: the two instances did not both log their end";
      for instance_log in "$package/tirv.log" "$package/tirv-2.log"; do
          echo "$(basename "$instance_log") ends:"; plain_log "$instance_log" | tail -n 4
      done; }
for instance_log in "$package/tirv.log" "$package/tirv-2.log"; do
    name=$(basename "$instance_log")
    logged "$instance_log" $'\tDriver name: dummy' ||
        e2e_fail "double-click: $name lacks the start-up lines"
    # One whole run: its start-up, first frame and end once each, in that order.
    steps=$(plain_log "$instance_log" | grep -xF -e $'\tDriver name: dummy' -e "Scene::init()" \
        -e "$ended" | tr '\n' '|')
    [[ $steps == $'\tDriver name: dummy|Scene::init()|'"$ended|" ]] ||
        e2e_fail "double-click: $name is not one whole run: ${steps//$'\t'/}"
done

echo "Windows tests took $((SECONDS - started)) s"
e2e_finish "Windows under wine: all checks passed"
