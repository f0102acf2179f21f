#!/usr/bin/env bash
# Screenshots of the real tirv binary with the real data/ at chosen music positions, compared
# with golden frames under tests/golden/ and with the generator's source pictures.
# The demo is paused, its music put at exactly 0 (Page Down from under 10 s), then stepped
# forward with the seek keys, so each shot shows one exact position.
# UPDATE_GOLDEN=1 rewrites the golden frames instead of comparing.
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
build=$(cd "$1" && pwd)
if [[ -z "${TIRV_FRAMES_INNER:-}" ]]; then
    # A screen of the window's own size, so the full-screen frame is not scaled.
    TIRV_FRAMES_INNER=1 exec xvfb-run -a -s "-screen 0 640x480x24" bash "$0" "$build"
fi

golden=tests/golden
e2e_workdir

e2e_start "$work/tirv.log" '^TIRV$' "$build/tirv" || { e2e_fail "no TIRV window"; exit 1; }
e2e_wait_until 10 grep -q '^Scene::init()$' "$work/tirv.log"
key() { e2e_key 40 "$@"; }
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
        e2e_fail "$position: cannot read the screenshot"
    if [[ -n "${UPDATE_GOLDEN:-}" ]]; then
        cp "$work/$position.png" "$golden/frame_$position.png"
    else
        "$build/tirv-frametool" compare "$work/$position.png" "$golden/frame_$position.png" "$limit" "$factor" ||
            e2e_fail "$position ms differs from its golden frame"
    fi
done

# The robot frame at 13.1 s is robot2 stretched over the screen, as the generator drew it.
"$build/tirv-frametool" compare-source "$work/13100.png" data/robot2.png 12 ||
    e2e_fail "13100 ms does not show data/robot2.png"

key Escape
e2e_wait_exit 10 || e2e_stop
[[ $status == 0 ]] || e2e_fail "Escape: exit status $status"

keep_screenshots() {
    tail -n 20 "$work/tirv.log"
    mkdir -p "${TMPDIR:-/tmp}/tirv-frames" && cp "$work"/*.png "${TMPDIR:-/tmp}/tirv-frames/"
    echo "screenshots kept in ${TMPDIR:-/tmp}/tirv-frames"
}
e2e_finish "frames end-to-end: all checks passed" keep_screenshots
