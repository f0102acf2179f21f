#!/usr/bin/env bash
# The toolkit showcase on the (virtual) display: its window appears, every key does its job
# without a GL error, P saves a 640x480 screenshot, P on a full disk (the screenshot's name linked
# to /dev/full) reports the failure instead of a save, and Escape ends it with status 0.
# Runs in a scratch directory that sees the repository's data/, so the screenshot lands there;
# a copy is left in the build directory as showcase-e2e.png.
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
build=$(e2e_absolute "$1")
showcase="$build/tirv-showcase"
e2e_workdir
e2e_own_display
ln -s "$PWD/data" "$work/data"

cd "$work"
e2e_start "$work/showcase.log" '^TIRV showcase$' "$showcase" ||
    e2e_abort "no TIRV showcase window appeared"

key() { e2e_key 100 "$@"; }
# The screenshot is written and its saving logged.
screenshot_saved() { [[ -s tirv-showcase.png ]] && grep -q '^Saved screenshot' showcase.log; }

# Let a few frames pass, then cycle the pass through every resolution back to full size and
# toggle full screen twice.
sleep 1
key v v v v f f
sleep 0.5
key p
e2e_wait_until 5 screenshot_saved
# The first screenshot is kept aside; the next one meets a full disk.
mv tirv-showcase.png first-screenshot.png
ln -s /dev/full tirv-showcase.png
full_disk_reported() {
    grep -qxF 'Could not write screenshot "tirv-showcase.png": No space left on device' showcase.log
}
key p
e2e_wait_until 5 full_disk_reported || e2e_fail "a screenshot on a full disk was not reported"
e2e_keydown Escape
e2e_wait_exit 10
[[ "$status" == 0 ]] || e2e_fail "exit status $status after Escape, expected 0"

log_text=$(cat showcase.log)
for line in 'Pass resolution 1/2' 'Pass resolution 1/4' 'Pass resolution 1/8' \
    'Pass resolution 1/1' 'Saved screenshot "tirv-showcase.png"'; do
    grep -qxF "$line" <<<"$log_text" || e2e_fail "log lacks \"$line\""
done
saves=$(grep -c '^Saved screenshot' <<<"$log_text")
((saves == 1)) || e2e_fail "\"Saved screenshot\" logged $saves times, expected once"
[[ -L tirv-showcase.png && -c /dev/full ]] || e2e_fail "the link to /dev/full or the device is gone"
grep -q 'GL error' <<<"$log_text" && e2e_fail "GL errors were reported"
grep -q 'PNG: ' <<<"$log_text" && e2e_fail "an atlas failed to load"

if [[ -s first-screenshot.png ]]; then
    # PNG signature, then IHDR with width and height as big-endian 32-bit numbers.
    header=$(head -c 24 first-screenshot.png | od -An -tx1 | tr -d ' \n')
    [[ "${header:0:16}" == 89504e470d0a1a0a ]] || e2e_fail "screenshot is not a PNG"
    [[ "${header:32:16}" == "00000280000001e0" ]] || e2e_fail "screenshot is not 640x480"
    cp first-screenshot.png "$build/showcase-e2e.png"
else
    e2e_fail "no screenshot was written"
fi

show_log() {
    echo "--- showcase log"
    echo "$log_text"
}
e2e_finish "showcase: ok" show_log
