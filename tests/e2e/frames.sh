#!/usr/bin/env bash
# Screenshots of the real tirv binary with the real data/ at chosen music positions, compared
# with golden frames under tests/golden/ and with the generator's source pictures.
# The demo is paused, its music put at exactly 0 (Page Down from under 10 s), then stepped
# forward with the seek keys, so each shot shows one exact position.
# It runs twice on a 1024x768 screen, larger than the window: once on a bare X server (no window
# manager: the program itself must make the window cover the screen) and once under openbox.
# Either way the screenshot must show the whole 640x480 picture scaled to the screen, so it is
# compared with the golden frame scaled the same way.
# UPDATE_GOLDEN=1 rewrites the golden frames instead of comparing, from one run on a screen of
# the window's own size (no scaling).
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
build=$(cd "$1" && pwd)
golden=tests/golden
e2e_workdir

# run_pass <name>: one run of the demo on the current display, every shot taken and checked.
run_pass() {
    pass=$1
    e2e_start "$work/tirv.log" '^TIRV$' "$build/tirv" || { e2e_fail "$pass: no TIRV window"; return; }
    e2e_wait_until 30 grep -q '^Scene::init()$' "$work/tirv.log"
    key() { e2e_key 40 "$@"; }
    key space Page_Down

    # Position (ms), keys that reach it from the previous one, then the limit and block size of
    # the comparison with the golden frame on an unscaled screen. Windows 1 and 2 draw a random
    # noise overlay that differs from frame to frame, so they are compared as 8x8 block averages;
    # the other windows are a pure function of the position (pixel by pixel when unscaled).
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
        picture="$work/$pass-$position.png"
        "$build/tirv-frametool" topng "$work/$position.xwd" "$picture" ||
            e2e_fail "$pass, $position: cannot read the screenshot"
        if [[ -n "${UPDATE_GOLDEN:-}" ]]; then
            cp "$picture" "$golden/frame_$position.png"
        else
            "$build/tirv-frametool" compare-source "$picture" "$golden/frame_$position.png" \
                "$((limit + scaled_allowance))" \
                "$((factor > scaled_factor ? factor : scaled_factor))" ||
                e2e_fail "$pass, $position ms differs from its golden frame"
        fi
    done

    # The robot frame at 13.1 s is robot2 stretched over the screen, as the generator drew it.
    "$build/tirv-frametool" compare-source "$work/$pass-13100.png" data/robot2.png 12 ||
        e2e_fail "$pass: 13100 ms does not show the whole of data/robot2.png"

    key Escape
    e2e_wait_exit 10 || e2e_stop
    [[ $status == 0 ]] || e2e_fail "$pass: Escape: exit status $status"
}

# A scaled screen blurs edges a little: shots are compared with the scaled golden frame as
# block averages, with a small allowance on top of each frame's own limit.
scaled_factor=8
scaled_allowance=2
if [[ -n "${UPDATE_GOLDEN:-}" ]]; then
    e2e_xserver 640x480 || { e2e_fail "cannot start an X server"; exit 1; }
    run_pass golden
else
    e2e_xserver 1024x768 || { e2e_fail "cannot start an X server"; exit 1; }
    run_pass bare-x
    e2e_xserver_stop
    e2e_xserver 1024x768 wm || { e2e_fail "cannot start an X server with openbox"; exit 1; }
    run_pass openbox
fi
e2e_xserver_stop

# shellcheck disable=SC2317 # called by e2e_finish
keep_screenshots() {
    tail -n 20 "$work/tirv.log"
    mkdir -p "${TMPDIR:-/tmp}/tirv-frames" && cp "$work"/*.png "${TMPDIR:-/tmp}/tirv-frames/"
    echo "screenshots kept in ${TMPDIR:-/tmp}/tirv-frames"
}
e2e_finish "frames end-to-end: all checks passed" keep_screenshots
