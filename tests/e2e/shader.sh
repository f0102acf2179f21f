#!/usr/bin/env bash
# tirv-shader end to end, on a screen of its own size so that screenshots compare pixel for
# pixel with its capture program's frames:
#  - paused and moved with the seek keys, it shows what tirv-shader-capture draws at that position;
#  - live coding: an edit of the shader shows within the next frames (the time from the write to
#    the new program is printed: the reload latency); a broken edit keeps the picture, shows its
#    error in a band at the bottom and logs "FILE:LINE: message" once; the next good save takes
#    it away;
#  - an edit of the sync file and a picture replaced on disk show;
#  - Tab shows the tuning overlay; Escape ends it with status 0 through the normal shut-down;
#  - without --music the clock runs on silence.
# Its files live in the scratch folder, so the edits touch nothing of the repository.
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
build=$(cd "$1" && pwd)
e2e_workdir

files=$work/files
mkdir -p "$files"
shader=$files/live.frag
sync=$files/live.sync
picture=$files/wall.png
cp data/nextdemo/night.png "$picture"
cat >"$shader" <<'GLSL'
// A picture, tinted by the time and a sync track.
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    vec3 picture = texture2D(iChannel0, uv).rgb;
    vec3 tint = vec3(uv, 0.5 + 0.5 * sin(iTime));
    fragColor = vec4(mix(picture, tint, live_tint), 1.0);
}
GLSL
printf '[live.tint]\n0 0.5 step\n' >"$sync"
arguments=("$shader" --music data/nextdemo/music.ogg --sync "$sync" --channel0 "$picture")

e2e_xserver 640x480 || { e2e_fail "cannot start an X server"; exit 1; }
e2e_start "$work/shader.log" '^TIRV Shader$' "$build/tirv-shader" "${arguments[@]}" ||
    e2e_abort "no TIRV Shader window"
e2e_wait_until 10 grep -qxF "Shader $shader compiled" "$work/shader.log" || e2e_abort "never compiled"
key() { e2e_key 40 "$@"; }
# Paused, then back to 0 and on to 2 s.
key space Page_Down Up Up

# shot <name>: the screen now, as $work/<name>.png.
shot() {
    sleep 0.6
    xwd -root -silent -out "$work/$1.xwd"
    "$build/tirv-frametool" topng "$work/$1.xwd" "$work/$1.png" ||
        e2e_fail "cannot read the screenshot $1"
}
# same <what> <png> <reference> [limit]: the two pictures match (mean difference up to limit).
same() {
    "$build/tirv-frametool" compare "$2" "$3" "${4:-2}" >/dev/null || e2e_fail "$1"
}
differs() {
    ! "$build/tirv-frametool" compare "$2" "$3" 2 >/dev/null || e2e_fail "$1"
}
log_within() {
    e2e_wait_until "$1" grep -qxF "$2" "$work/shader.log" || e2e_fail "no log line \"$2\""
}
# compiled_count: how many programs were built so far.
compiled_count() {
    grep -cxF "Shader $shader compiled" "$work/shader.log"
}
# compiled_more_than <n>: more than n programs were built.
# shellcheck disable=SC2317 # called through e2e_wait_until
compiled_more_than() {
    (($(compiled_count) > $1))
}
# milliseconds now
now_ms() {
    date +%s%3N
}

shot paused
"$build/tirv-shader-capture" "${arguments[@]}" --fps 1000 --from 2 --to 2.001 \
    --out "$work/captured" 2>"$work/capture.log" >/dev/null || {
    e2e_fail "the capture failed"
    cat "$work/capture.log"
}
same "the player at 2 s is not what the capture draws" "$work/paused.png" \
    "$work/captured/frame_02000.png" 0.5

# A live edit: the tint turns to its full strength. Timed from the write to the new program.
before=$(compiled_count)
written=$(now_ms)
sed 's/mix(picture, tint, live_tint)/mix(picture, tint, 1.0)/' "$shader" >"$shader.new"
mv "$shader.new" "$shader"
for _ in $(seq 500); do
    (($(compiled_count) > before)) && break
    sleep 0.01
done
compiled=$(now_ms)
(($(compiled_count) > before)) || e2e_fail "the edit was not compiled"
echo "reload latency: $((compiled - written)) ms from the write to the new program (load $(cut -d' ' -f1 /proc/loadavg))"
shot edited
differs "the edit does not show" "$work/edited.png" "$work/paused.png"

# A broken edit on line 5: the picture stays above the error band, and the line is logged once.
lines_before=$(wc -l <"$work/shader.log")
sed 's/vec3(uv, 0.5 + 0.5 \* sin(iTime))/vec3(uv, undeclaredName)/' "$shader" >"$shader.new"
mv "$shader.new" "$shader"
e2e_wait_until 5 grep -q "^$shader:5: error: " "$work/shader.log" ||
    e2e_fail "no \"$shader:5: error: ...\" line"
shot broken
tail -n +"$((lines_before + 1))" "$work/shader.log" >"$work/broken.log"
error_line=$(grep -m1 "^$shader:5: error: " "$work/broken.log")
(($(grep -cxF "$error_line" "$work/shader.log") == 1)) || e2e_fail "the error was logged more than once"
grep -qxF "Shader $shader: keeping the last good program" "$work/broken.log" ||
    e2e_fail "no word of the last good program"
# The band covers the bottom lines only: the rest is the picture as it was.
same "the broken edit changed more than its error band" "$work/broken.png" "$work/edited.png" 20
differs "no error band" "$work/broken.png" "$work/edited.png"

# The next good save takes the error away.
before=$(compiled_count)
sed 's/undeclaredName/0.5 + 0.5 * sin(iTime)/' "$shader" >"$shader.new"
mv "$shader.new" "$shader"
e2e_wait_until 5 compiled_more_than "$before" || e2e_fail "the repaired shader was not compiled"
shot repaired
same "the repaired shader does not draw the edited picture again" "$work/repaired.png" \
    "$work/edited.png" 0.5

# The sync file and the picture, taken while it runs.
sed 's/mix(picture, tint, 1.0)/mix(picture, tint, live_tint)/' "$shader" >"$shader.new"
mv "$shader.new" "$shader"
e2e_wait_until 5 compiled_more_than "$((before + 1))" || e2e_fail "the third edit was not compiled"
shot synced
same "back to the sync track's tint, the first picture" "$work/synced.png" "$work/paused.png" 0.5
printf '[live.tint]\n0 0.1 step\n' >"$sync"
log_within 3 "Sync tracks: reloaded 1 tracks from $sync"
shot retuned
differs "the sync edit does not show" "$work/retuned.png" "$work/synced.png"
cp data/nextdemo/dawn.png "$picture"
log_within 3 "Reloading \"$picture\""
shot repainted
differs "the replaced picture does not show" "$work/repainted.png" "$work/retuned.png"

key Tab
log_within 2 "Tuning overlay on"
shot overlay
differs "the overlay does not show" "$work/overlay.png" "$work/repainted.png"

e2e_keydown Escape
e2e_wait_exit 10 || e2e_stop
[[ $status == 0 ]] || e2e_fail "exit status $status after Escape, expected 0"
tail -n 2 "$work/shader.log" | grep -qxF "Sound device and window released" ||
    e2e_fail "Escape did not go through the normal shut-down"
grep -q 'GL error' "$work/shader.log" && e2e_fail "GL errors in the log"
# The key-down alone closed it: let Escape go, or the next press is taken for a held key's.
xdotool keyup Escape

# Without music: the clock runs on silence, and a grey that follows it (a tenth of the scale a
# second, around again every 10 s) moves with it.
clock=$files/clock.frag
printf 'void mainImage(out vec4 c, in vec2 p) {\n    c = vec4(vec3(fract(iTime / 10.0)), 1.0);\n}\n' >"$clock"
e2e_start "$work/silent.log" '^TIRV Shader$' "$build/tirv-shader" "$clock" ||
    e2e_abort "no TIRV Shader window without music"
e2e_wait_until 10 grep -qxF "No music: the clock runs on silence" "$work/silent.log" ||
    e2e_fail "no word of the silent clock"
e2e_wait_until 10 grep -qxF "Shader $clock compiled" "$work/silent.log" || e2e_fail "never compiled"
shot silent-1
sleep 0.5
shot silent-2
differs "the silent clock does not move the picture" "$work/silent-1.png" "$work/silent-2.png"
e2e_keydown Escape
e2e_wait_exit 10 || e2e_stop
[[ $status == 0 ]] || e2e_fail "exit status $status after Escape without music, expected 0"
e2e_xserver_stop

# shellcheck disable=SC2317 # called by e2e_finish
show() {
    tail -n 30 "$work/shader.log"
    mkdir -p "${TMPDIR:-/tmp}/tirv-shader-frames" && cp "$work"/*.png "${TMPDIR:-/tmp}/tirv-shader-frames/"
    echo "screenshots kept in ${TMPDIR:-/tmp}/tirv-shader-frames"
}
e2e_finish "tirv-shader end-to-end: all checks passed" show
