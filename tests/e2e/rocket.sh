#!/usr/bin/env bash
# The next demo edited live from a Rocket editor: tests/e2e/lib/rocket_editor.py, a scripted
# editor on a free loopback port, holding the demo's own tracks (its sync file turned into the
# editor's document by tirv-sync), steered line by line; the demo's values read from its overlay
# readout (V). The run both platforms share (tests/e2e/lib/rocket.bash):
#  - the greeting, the eight tracks asked in alphabetical order, the rows while it plays;
#  - PAUSE holds the music, SET_ROW seeks it; keys set and deleted in the editor reach the values
#    the demo draws with; a seek with the keys while paused reaches the editor as its row;
# and here, on a screen of the demo's size:
#  - with the editor's keys (the file's, through the converter) the frame at 3 s is the golden
#    frame; a fade key of 0 set in the editor blacks the screen, deleted the frame comes back;
#  - SAVE_TRACKS writes the sync file, exact; the next start, without the editor, reads it;
#  - each hostile input closes the connection with one line, the demo plays on (its rows keep
#    coming, also through a stalled half command) and connects again;
#  - the editor goes away: one line, the demo plays on and tries again about every second; back,
#    it asks for its tracks again in the same order.
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/rocket.bash"
build=$(cd "$1" && pwd)
repo=$PWD
golden=$repo/tests/golden/nextdemo
e2e_workdir
# shellcheck disable=SC2317 # called by the exit trap
stop_all() {
    rocket_editor_stop
    e2e_cleanup
}
trap stop_all EXIT

e2e_demo_folder "$build" tirv-nextdemo ||
    { e2e_fail "no files registered for tirv-nextdemo"; exit 1; }
sync=$run/examples/nextdemo/nextdemo.sync
tempo=(--bpm 120 --rows-per-beat 4)
"$build/tirv-sync" to-rocket "$sync" "$work/nextdemo.rocket" "${tempo[@]}" ||
    { e2e_fail "tirv-sync could not convert the sync file"; exit 1; }
rocket_editor_start "$work/nextdemo.rocket" || { e2e_fail "the scripted editor did not start"; exit 1; }
e2e_xserver 640x480 || { e2e_fail "cannot start an X server"; exit 1; }
cd "$run" || exit 1
e2e_start "$work/demo.log" '^TIRV Next$' "$build/tirv-nextdemo" --rocket "127.0.0.1:$rocket_port" ||
    e2e_abort "no TIRV Next window"

rocket_editing_run

shot() {
    sleep 0.6
    xwd -root -silent -out "$work/$1.xwd"
    "$build/tirv-frametool" topng "$work/$1.xwd" "$work/$1.png" ||
        e2e_fail "cannot read the screenshot $1"
}
same() {
    "$build/tirv-frametool" compare "$2" "$3" "${4:-2}" || e2e_fail "$1"
}
# A black frame of the screen's size, to compare with.
python3 - "$work/black.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + b"\0" * 640 * 3 for _ in range(480))
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 640, 480, 8, 2, 0, 0, 0))
              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY

# The editor's keys are the file's again: the frame at 3 s is the golden one.
rocket_say key dawn.warp 24 0.6 2
rocket_say pause 1
rocket_say row 24
shot editor-3000
same "the frame at 3 s drawn with the editor's keys is not the golden frame" "$work/editor-3000.png" \
    "$golden/frame_3000.png"
rocket_say key fade 20 0 0
shot faded
same "a fade key of 0 from the editor does not black the screen" "$work/faded.png" "$work/black.png" 0.5
rocket_say delete fade 20
shot unfaded
same "the deleted fade key does not bring the golden frame back" "$work/unfaded.png" \
    "$golden/frame_3000.png"

# Saved: the file is the editor's tracks, exactly, in the format the demo reads.
rocket_say key dawn.warp 24 0.25 0
"$build/tirv-sync" from-rocket "$work/nextdemo.rocket" "$work/expected.sync" "${tempo[@]}"
sed -i 's/^3         0.6             smooth$/3         0.25            step/' "$work/expected.sync"
rocket_say save
e2e_wait_until 5 grep -qxF "Rocket: saved ${#rocket_tracks[@]} tracks to examples/nextdemo/nextdemo.sync (comments in it are gone)" "$work/demo.log" ||
    e2e_fail "SAVE_TRACKS was not done"
cmp -s "$sync" "$work/expected.sync" || { e2e_fail "the saved file is not the editor's tracks"; diff "$sync" "$work/expected.sync"; }
[[ ! -e "$sync.saving" ]] || e2e_fail "the temporary file stayed"

rocket_say pause 0
rocket_hostile_run
rocket_away_and_back

e2e_keydown Escape
e2e_wait_exit 15 || e2e_stop
[[ $status == 0 ]] || e2e_fail "Escape: exit status $status, expected 0"
grep -q 'GL error' "$work/demo.log" && e2e_fail "GL errors in the log"
rocket_editor_stop

# The next start, with no editor, reads what the editor saved.
e2e_start "$work/after.log" '^TIRV Next$' "$build/tirv-nextdemo" || e2e_abort "no TIRV Next window"
e2e_wait_until 30 grep -q '^Scene::init()$' "$log" || e2e_abort "never initialised"
grep -qxF "Sync tracks: read ${#rocket_tracks[@]} tracks from examples/nextdemo/nextdemo.sync" "$log" ||
    e2e_fail "the saved file was not read"
e2e_key 40 space Page_Down Up Up Up
rocket_expect_value dawn.warp 0.250 "the saved key, at the next start"
e2e_keydown Escape
e2e_wait_exit 15 || e2e_stop

# shellcheck disable=SC2317 # called by e2e_finish
show() {
    echo "--- demo log"; tail -n 40 "$work/demo.log"
    echo "--- editor log"; tail -n 40 "$work/editor.log"; cat "$work/editor.err"
    local kept=${TMPDIR:-/tmp}/tirv-rocket-e2e
    mkdir -p "$kept" && cp "$work"/*.log "$work"/*.png "$kept/" 2>/dev/null
    echo "logs and screenshots kept in $kept"
}
e2e_finish "Rocket editor end-to-end: all checks passed" show
