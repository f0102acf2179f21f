#!/usr/bin/env bash
# Screenshots of the real tirv binary with the real data/ at chosen music positions, compared
# with golden frames under tests/golden/ and with the generator's source pictures.
# The demo is paused, its music put at exactly 0 (Page Down from under 10 s), then stepped
# forward with the seek keys, so each shot shows one exact position.
# UPDATE_GOLDEN=1 rewrites the golden frames instead of comparing.
set -u
build=$(cd "$1" && pwd)
if [[ -z "${TIRV_FRAMES_INNER:-}" ]]; then
    # A screen of the window's own size, so the full-screen frame is not scaled.
    TIRV_FRAMES_INNER=1 exec xvfb-run -a -s "-screen 0 640x480x24" bash "$0" "$build"
fi

golden=tests/golden
work=$(mktemp -d)
trap 'rm -rf "$work"; [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

"$build/tirv" 2>"$work/tirv.log" &
pid=$!
window=$(timeout 20 xdotool search --sync --name '^TIRV$' | head -n 1)
[[ -n "$window" ]] || { echo "FAIL: no TIRV window"; exit 1; }
for _ in $(seq 100); do
    grep -q '^Scene::init()$' "$work/tirv.log" && break
    sleep 0.1
done
key() { xdotool key --window "$window" --delay 40 "$@"; }
key space Page_Down

# Position (ms), keys that reach it from the previous one, then the limit and block size of the
# comparison with the golden frame. Windows 1 and 2 draw a random noise overlay that differs
# from frame to frame, so they are compared as 8x8 block averages; the other windows are a pure
# function of the position and are compared pixel by pixel.
shots=(
    "3000  Up Up Up                                      6 8"
    "8000  Up Up Up Up Up                                6 8"
    "13100 Up Up Up Up Up Right                          2 1"
    "20000 Up Up Up Up Up Up Right Right Right Right Right Right Right Right Right 2 1"
    "28000 Up Up Up Up Up Up Up Up                      2 1"
)
for shot in "${shots[@]}"; do
    read -r -a words <<<"$shot"
    position=${words[0]}
    limit=${words[-2]}
    factor=${words[-1]}
    key "${words[@]:1:${#words[@]}-3}"
    sleep 0.8
    xwd -root -silent -out "$work/$position.xwd"
    "$build/tirv-frametool" topng "$work/$position.xwd" "$work/$position.png" ||
        fail "$position: cannot read the screenshot"
    if [[ -n "${UPDATE_GOLDEN:-}" ]]; then
        cp "$work/$position.png" "$golden/frame_$position.png"
    else
        "$build/tirv-frametool" compare "$work/$position.png" "$golden/frame_$position.png" "$limit" "$factor" ||
            fail "$position ms differs from its golden frame"
    fi
done

# The robot frame at 13.1 s is robot2 stretched over the screen, as the generator drew it.
"$build/tirv-frametool" compare-source "$work/13100.png" data/robot2.png 12 ||
    fail "13100 ms does not show data/robot2.png"

key Escape
wait "$pid"
status=$?
pid=
[[ $status == 0 ]] || fail "Escape: exit status $status"

if ((failures > 0)); then
    tail -n 20 "$work/tirv.log"
    mkdir -p "${TMPDIR:-/tmp}/tirv-frames" && cp "$work"/*.png "${TMPDIR:-/tmp}/tirv-frames/"
    echo "screenshots kept in ${TMPDIR:-/tmp}/tirv-frames"
    exit 1
fi
echo "frames end-to-end: all checks passed"
