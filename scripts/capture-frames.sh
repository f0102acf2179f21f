#!/usr/bin/env bash
# capture-frames.sh <capture program> <out dir> <ms>...: one frame of a demo per music position,
# frame-exact, as <out dir>/frame_<ms>.png, drawn by the demo's own capture program (every demo
# made with tirv_add_demo has one, e.g. build/tirv-nextdemo-capture). Needs a display (xvfb-run).
# `make screenshots` writes a demo's golden frames with it; its end-to-end test compares a fresh
# capture with them. Run from the repository root (the demo reads data/).
set -euo pipefail
capture=$1
out=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$out"
for ms in "$@"; do
    # At 1000 frames a second frame n is n ms: one frame from the position on.
    from=$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))
    to=$(printf '%d.%03d' $(((ms + 1) / 1000)) $(((ms + 1) % 1000)))
    if ! "$capture" --fps 1000 --from "$from" --to "$to" --out "$scratch" 2>"$scratch/log" >/dev/null; then
        cat "$scratch/log" >&2
        exit 1
    fi
    mv "$scratch/$(printf 'frame_%05d.png' "$ms")" "$out/frame_$ms.png"
done
