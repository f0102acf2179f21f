#!/usr/bin/env bash
# The next demo (examples/nextdemo) end to end, on a screen of its own size so that screenshots
# compare pixel for pixel:
#  - paused and moved with the seek keys to one position in each of its three parts, it shows its
#    golden frames (tests/golden/nextdemo, written by `make screenshots` with its capture);
#  - live tuning: an edit of its sync file shows on screen within a second, a broken edit is
#    refused with its file, line and reason while the picture stays, the restored file brings
#    the golden frame back; thirty rewrites by plain cp are each taken whole or not at all; a
#    picture replaced on disk shows, and so does the original again, each copy read once, whole;
#  - Tab shows the tuning overlay and hides it again; the overlay shows a refusal until the file
#    is mended; A and B set a loop whose end takes the music back to its start, C clears it,
#    and the three act only while the overlay shows;
#  - played on past its last position it ends by itself, cleanly, with exit status 0;
#  - its capture program draws the golden frames exactly.
# It runs in a working folder of its own holding only the files its registration ships
# (e2e_demo_folder), so the edits touch no file of the repository.
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
build=$(cd "$1" && pwd)
repo=$PWD
golden=$repo/tests/golden/nextdemo
e2e_workdir

e2e_demo_folder "$build" tirv-nextdemo || { e2e_fail "no files registered for tirv-nextdemo"; exit 1; }
sync=$run/examples/nextdemo/nextdemo.sync

e2e_xserver 640x480 || { e2e_fail "cannot start an X server"; exit 1; }
cd "$run" || exit 1
e2e_start "$work/demo.log" '^TIRV Next$' "$build/tirv-nextdemo" || e2e_abort "no TIRV Next window"
e2e_wait_until 30 grep -q '^Scene::init()$' "$work/demo.log" || e2e_abort "never initialised"
key() { e2e_key 40 "$@"; }
key space Page_Down

# shot <name>: the screen now, as $work/<name>.png.
shot() {
    sleep 0.6
    xwd -root -silent -out "$work/$1.xwd"
    "$build/tirv-frametool" topng "$work/$1.xwd" "$work/$1.png" ||
        e2e_fail "cannot read the screenshot $1"
}
# same <what> <png> <reference> [limit]: the two pictures match (mean difference up to limit).
same() {
    "$build/tirv-frametool" compare "$2" "$3" "${4:-2}" || e2e_fail "$1"
}
differs() {
    ! "$build/tirv-frametool" compare "$2" "$3" 2 || e2e_fail "$1"
}
# log_within <seconds> <fixed line>: the line appears in the demo's log in time.
log_within() {
    e2e_wait_until "$1" grep -qxF "$2" "$work/demo.log" || e2e_fail "no log line \"$2\""
}
# log_count <fixed line>: how many times the line is in the demo's log.
log_count() { grep -cxF "$1" "$work/demo.log"; }
# The same for lines that start with a text.
log_count_prefix() { grep -c "^$1" "$work/demo.log"; }
# shellcheck disable=SC2317 # called through e2e_wait_until
log_prefix_at_least() { (($(log_count_prefix "$2") >= $1)); }
# sync_reloads: how many whole sync files the demo has taken so far.
sync_reloads() {
    grep -cxF "Sync tracks: reloaded 8 tracks from examples/nextdemo/nextdemo.sync" "$work/demo.log"
}
# shellcheck disable=SC2317 # called through e2e_wait_until
sync_reloads_above() { (($(sync_reloads) > $1)); }
# sync_taken_within <seconds> <count before>: one more whole sync file was taken in time (an
# edit shows once it has settled, a tenth of a second after the save and a frame or so).
sync_taken_within() {
    e2e_wait_until "$1" sync_reloads_above "$2" || e2e_fail "the sync file was not taken again"
}

shots=("3000 Up Up Up" "11000 Up Up Up Up Up Up Up Up" "20000 Up Up Up Up Up Up Up Up Up")
for entry in "${shots[@]}"; do
    read -r -a words <<<"$entry"
    key "${words[@]:1}"
    shot "${words[0]}"
    same "${words[0]} ms differs from its golden frame" "$work/${words[0]}.png" \
        "$golden/frame_${words[0]}.png"
done

# Paused at 20 s, in the night part. The pass's blocks from 1 to 12 pixels.
sed 's/^19      1       step$/19      12      step/' "$repo/examples/nextdemo/nextdemo.sync" >"$sync.new"
mv "$sync.new" "$sync"
sync_taken_within 5 0
shot edited
differs "the sync edit does not show" "$work/edited.png" "$golden/frame_20000.png"

lines=$(wc -l <"$sync")
printf '[broken]\n1   2   sometimes\n' >>"$sync"
log_within 5 "Sync tracks: examples/nextdemo/nextdemo.sync:$((lines + 2)): \"sometimes\" is not step, linear, smooth or ramp; keeping the last good values"
shot broken
same "the broken edit changed the picture" "$work/broken.png" "$work/edited.png" 0.5

reloads=$(sync_reloads)
cp "$repo/examples/nextdemo/nextdemo.sync" "$sync"
sync_taken_within 5 "$reloads"
shot restored
same "the restored sync file does not bring the golden frame back" "$work/restored.png" \
    "$golden/frame_20000.png"

# Thirty rewrites by plain cp, as scripts restore a file: cp truncates, then writes, and a demo
# that read the file in between took an empty or cut file ("reloaded 0 tracks"). Every state
# taken must be the whole file, and the last one must show. A file is taken once two reads at
# least 100 ms apart agree, so the pauses after the restoring cp (0, 0.3 or 0.6 s) leave room for
# takes even when a loaded machine draws a frame every tenth of a second (with 0.1 and 0.2 s,
# none was taken once at load 5).
sed 's/^19      1       step$/19      12      step/' "$repo/examples/nextdemo/nextdemo.sync" \
    >"$work/edited.sync"
logged=$(wc -l <"$work/demo.log")
for _ in $(seq 15); do
    cp "$work/edited.sync" "$sync"
    sleep "0.0$((RANDOM % 10))"
    cp "$repo/examples/nextdemo/nextdemo.sync" "$sync"
    sleep "0.$((RANDOM % 3 * 3))"
done
# Which of the last two was taken last is chance: a last save of its own, written in place by
# the shell, differs from both (by a comment) and must be taken too.
reloads=$(sync_reloads)
{ cat "$repo/examples/nextdemo/nextdemo.sync" && echo "# settled"; } >"$sync"
sync_taken_within 5 "$reloads"
taken=$(tail -n +$((logged + 1)) "$work/demo.log" | grep '^Sync tracks: ')
(($(wc -l <<<"$taken") > 1)) || e2e_fail "none of thirty rewrites was taken"
grep -vxF "Sync tracks: reloaded 8 tracks from examples/nextdemo/nextdemo.sync" <<<"$taken" &&
    e2e_fail "a rewrite by cp was taken in part (above)"
shot rewritten
same "the last rewrite does not show" "$work/rewritten.png" "$golden/frame_20000.png"

cp "$repo/data/nextdemo/dawn.png" "$run/data/nextdemo/night.png"
log_within 5 'Reloading "data/nextdemo/night.png"'
shot repainted
differs "the replaced picture does not show" "$work/repainted.png" "$golden/frame_20000.png"
# night_reloads <n>: the picture was reloaded n times or more.
# shellcheck disable=SC2317 # called through e2e_wait_until
night_reloads() {
    (($(grep -c '^Reloading "data/nextdemo/night.png"$' "$work/demo.log") >= $1))
}
reloads=$(grep -c '^Reloading "data/nextdemo/night.png"$' "$work/demo.log")
cp "$repo/data/nextdemo/night.png" "$run/data/nextdemo/night.png"
e2e_wait_until 5 night_reloads $((reloads + 1)) || e2e_fail "the original picture was not reloaded"
shot repaired
same "the original picture does not show again" "$work/repaired.png" "$golden/frame_20000.png"
# Each copy is read once, whole: a copy read half-written was one more reload, refused.
(($(grep -c '^Reloading "data/nextdemo/night.png"$' "$work/demo.log") == reloads + 1)) ||
    e2e_fail "the picture was reloaded more than once for one copy"
grep -q 'Could not decode data/nextdemo/night.png' "$work/demo.log" &&
    e2e_fail "a half-copied picture was decoded"

key Tab
log_within 2 "Tuning overlay on"
shot overlay
differs "the overlay does not show" "$work/overlay.png" "$golden/frame_20000.png"

# The overlay shows a refusal (on its red band) until the file is mended.
lines=$(wc -l <"$sync")
printf '[broken]\n1   2   sometimes\n' >>"$sync"
log_within 5 "Sync tracks: examples/nextdemo/nextdemo.sync:$((lines + 2)): \"sometimes\" is not step, linear, smooth or ramp; keeping the last good values"
shot overlay-refused
differs "the refusal does not show on the overlay" "$work/overlay-refused.png" "$work/overlay.png"
reloads=$(sync_reloads)
cp "$repo/examples/nextdemo/nextdemo.sync" "$sync"
sync_taken_within 5 "$reloads"
shot overlay-mended
# The frames-per-second figure may differ by a digit or two.
same "the refusal stays on the overlay after the mend" "$work/overlay-mended.png" \
    "$work/overlay.png" 0.5

# A-B loop, paused at 20 s: A there, B a second on. The paused music sits at the loop's end, so
# the loop takes it back to 20 s: with the overlay hidden, the golden frame of 20 s shows.
key a
log_within 2 "Loop start 20.000 s"
key Up b
log_within 2 "Loop 20.000 - 21.000 s"
key Tab
log_within 2 "Tuning overlay off"
shot looped
same "the loop did not take the music back to its start" "$work/looped.png" \
    "$golden/frame_20000.png"
# Played, the music comes round again and again (each time the timer goes back with it); hidden,
# the overlay's keys are the demo's: C clears nothing.
key c
rewinds=$(log_count_prefix "Rewinded to: ")
key space
e2e_wait_until 10 log_prefix_at_least $((rewinds + 2)) "Rewinded to: " ||
    e2e_fail "the playing music did not loop"
key space Tab c Tab
log_within 2 "Loop cleared"
(($(log_count "Loop cleared") == 1)) || e2e_fail "C cleared the loop with the overlay hidden"
# Back to 20 s, paused, for the end below.
key Page_Down Page_Down Page_Down Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up

# From 23 s on it plays to its end by itself.
key Up Up Up space
e2e_wait_exit 15 || e2e_stop
[[ $status == 0 ]] || e2e_fail "exit status $status at the demo's end, expected 0"
log_within 1 "The demo ended the run with status 0"
tail -n 2 "$work/demo.log" | grep -qxF "Sound device and window released" ||
    e2e_fail "the end did not go through the normal shut-down"
grep -q 'GL error' "$work/demo.log" && e2e_fail "GL errors in the log"

# The capture program draws exactly the golden frames.
cd "$repo" || exit 1
scripts/capture-frames.sh "$build/tirv-nextdemo-capture" "$work/captured" 3000 11000 20000 ||
    e2e_fail "the capture failed"
for ms in 3000 11000 20000; do
    same "the capture at $ms ms is not its golden frame" "$work/captured/frame_$ms.png" \
        "$golden/frame_$ms.png" 0
done
e2e_xserver_stop

# shellcheck disable=SC2317 # called by e2e_finish
show() {
    tail -n 30 "$work/demo.log"
    mkdir -p "${TMPDIR:-/tmp}/tirv-nextdemo-frames" && cp "$work"/*.png "${TMPDIR:-/tmp}/tirv-nextdemo-frames/"
    echo "screenshots kept in ${TMPDIR:-/tmp}/tirv-nextdemo-frames"
}
e2e_finish "next demo end-to-end: all checks passed" show
