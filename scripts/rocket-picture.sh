#!/usr/bin/env bash
# docs/rocket.png: the next demo linked to a Rocket editor (the project's scripted editor,
# tests/e2e/lib/rocket_editor.py, holding the demo's own tracks), paused at 3 s with the tuning
# overlay on, after the editor set dawn.warp to 1 there: the overlay shows the editor's value and
# the picture its distortion. Taken from the real program on a private X server. Part of
# `make screenshots`; alone: scripts/rocket-picture.sh build
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "$1" && pwd)
export SDL_AUDIODRIVER=dummy
# shellcheck source-path=SCRIPTDIR
source tests/e2e/lib/harness.bash
# shellcheck source-path=SCRIPTDIR
source tests/e2e/lib/rocket.bash
repo=$PWD
e2e_workdir
trap 'set +e; rocket_editor_stop; e2e_cleanup' EXIT
e2e_demo_folder "$build" tirv-nextdemo ||
    { echo "no files registered for tirv-nextdemo" >&2; exit 1; }
"$build/tirv-sync" to-rocket "$run/examples/nextdemo/nextdemo.sync" "$work/nextdemo.rocket" \
    --bpm 120 --rows-per-beat 4
rocket_editor_start "$work/nextdemo.rocket"
e2e_xserver 640x480 || { echo "no X server" >&2; exit 1; }
cd "$run"
e2e_start "$work/demo.log" '^TIRV Next$' "$build/tirv-nextdemo" --rocket "127.0.0.1:$rocket_port" ||
    { echo "no demo window" >&2; exit 1; }
e2e_wait_until 20 grep -q 'GET_TRACK 6 ' "$rocket_log"
rocket_say pause 1
rocket_say row 24
rocket_say key dawn.warp 24 1 0
e2e_key 40 Tab
sleep 1
xwd -root -silent -out "$work/shot.xwd"
"$build/tirv-frametool" topng "$work/shot.xwd" "$repo/docs/rocket.png"
e2e_keydown Escape
e2e_wait_exit 15 || e2e_stop
echo "wrote docs/rocket.png"
