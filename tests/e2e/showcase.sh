#!/usr/bin/env bash
# The toolkit showcase on the (virtual) display: its window appears, every key does its job
# without a GL error, P saves a 640x480 screenshot, and Escape ends it with status 0.
# Runs in a scratch directory that sees the repository's data/, so the screenshot lands there;
# a copy is left in the build directory as showcase-e2e.png.
set -u
build=$1
[[ "$build" = /* ]] || build="$PWD/$build"
showcase="$build/tirv-showcase"
work=$(mktemp -d)
trap 'rm -rf "$work"; [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null' EXIT
ln -s "$PWD/data" "$work/data"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cd "$work"
"$showcase" 2>"$work/showcase.log" &
pid=$!
window=$(timeout 20 xdotool search --sync --name '^TIRV showcase$' | head -n 1)
if [[ -z "$window" ]]; then
    fail "no TIRV showcase window appeared"
    cat "$work/showcase.log"
    exit 1
fi

key() { xdotool key --window "$window" --delay 100 "$@"; }

# Let a few frames pass, then cycle the pass through every resolution back to full size and
# toggle full screen twice.
sleep 1
key v v v v f f
sleep 0.5
key p
for _ in $(seq 50); do
    [[ -s tirv-showcase.png ]] && grep -q '^Saved screenshot' showcase.log && break
    sleep 0.1
done
# Key-down only: the window is gone before a key-up could reach it.
xdotool keydown --window "$window" Escape

status=timeout
for _ in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        status=$?
        pid=
        break
    fi
    sleep 0.1
done
[[ "$status" == 0 ]] || fail "exit status $status after Escape, expected 0"

log=$(cat showcase.log)
for line in 'Pass resolution 1/2' 'Pass resolution 1/4' 'Pass resolution 1/8' \
    'Pass resolution 1/1' 'Saved screenshot "tirv-showcase.png"'; do
    grep -qxF "$line" <<<"$log" || fail "log lacks \"$line\""
done
grep -q 'GL error' <<<"$log" && fail "GL errors were reported"
grep -q 'PNG: ' <<<"$log" && fail "an atlas failed to load"

if [[ -s tirv-showcase.png ]]; then
    # PNG signature, then IHDR with width and height as big-endian 32-bit numbers.
    header=$(head -c 24 tirv-showcase.png | od -An -tx1 | tr -d ' \n')
    [[ "${header:0:16}" == 89504e470d0a1a0a ]] || fail "screenshot is not a PNG"
    [[ "${header:32:16}" == "00000280000001e0" ]] || fail "screenshot is not 640x480"
    cp tirv-showcase.png "$build/showcase-e2e.png"
else
    fail "no screenshot was written"
fi

if [[ $failures -ne 0 ]]; then
    echo "--- showcase log"
    echo "$log"
    exit 1
fi
echo "showcase: ok"
