#!/usr/bin/env bash
# Missing and damaged assets: the demo runs from a scratch directory holding a copy of data/ in
# which assets are deleted, truncated or replaced by garbage. Each failure must be logged with its
# own text ("PNG: Failed to open <path> for reading", "PNG: setjmp() failed",
# "Failed to load data/ogg.ogg.ogg.ogg"), and the demo must go on: its window appears, it keeps
# handling keys between frames, and Escape ends it with status 0.
# One run per damage with every asset damaged alike, and a few runs with a single asset damaged.
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
build=$(e2e_absolute "$1")
demo="$build/tirv"
data="$PWD/data"
e2e_workdir
e2e_own_display
music=data/ogg.ogg.ogg.ogg

# Damages: a file is removed, cut short, or replaced by bytes of no format it knows (its own
# gzip stream: looks random, is the same on every run).
missing() { rm -f "$1"; }
truncated() {
    local size
    size=$(stat -c %s "$1")
    truncate -s $((size / 2)) "$1"
}
garbage() {
    gzip -n -c "$1" >"$1.gz"
    mv "$1.gz" "$1"
}
# An Ogg cut inside its headers (the third header, the codebooks, runs for some kilobytes).
headers_cut() { truncate -s 2000 "$1"; }

# The log shows both seek keys of run_demo handled.
both_keys_handled() { [[ $(grep -cE '^(Forwarded|Rewinded) to: ' "$log") -ge 2 ]]; }

# Runs the demo in a fresh directory whose data/ has had "$damage" applied to the named assets.
# Sets $log. Checks the window, key handling and the exit on Escape.
run_demo() {
    local label=$1 damage=$2
    shift 2
    local dir="$work/$label"
    mkdir -p "$dir"
    cp -r "$data" "$dir/data"
    local asset
    for asset in "$@"; do "$damage" "$dir/$asset"; done
    if ! e2e_start "$dir/tirv.log" '^TIRV$' env -C "$dir" "$demo"; then
        e2e_fail "$label: no window appeared"
        kill "$pid" 2>/dev/null
        pid=
        return
    fi
    # The loop draws a frame whenever no event is pending: a key handled after a pause, then
    # another, shows frames drawn in between.
    local key
    for key in Right Left; do
        sleep 0.4
        e2e_key 12 "$key" # 12 ms: xdotool's default
    done
    e2e_wait_until 5 both_keys_handled
    both_keys_handled || e2e_fail "$label: the demo stopped handling keys"
    # The run's peak resident memory so far, in KiB, for the runs that report it.
    peak_kib=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    e2e_keydown Escape
    # A demo still running after 10 s has failed the check; it is stopped, not left behind.
    e2e_wait_exit 10 || e2e_stop
    [[ "$status" == 0 ]] || e2e_fail "$label: exit status $status after Escape, expected 0"
}

expect_line() {
    local label=$1 line=$2 count=${3:-1}
    local found
    found=$(grep -cxF "$line" "$log")
    ((found == count)) || e2e_fail "$label: \"$line\" logged $found times, expected $count"
}

# Every failure line the loaders can write.
failure_lines() { grep -E '^(PNG: |Failed to load )' "$log"; }

# The intact demo: nothing fails, and its log names the pictures it loads.
run_demo intact missing
[[ -z "$(failure_lines)" ]] || e2e_fail "intact: $(failure_lines | head -n 3)"
mapfile -t pictures < <(sed -n 's/^Loading "\(data\/[^"]*\.png\)"$/\1/p' "$log")
((${#pictures[@]} == 11)) || e2e_fail "intact: ${#pictures[@]} pictures loaded, expected 11"
assets=("${pictures[@]}" "$music")

run_demo all-missing missing "${assets[@]}"
for picture in "${pictures[@]}"; do
    expect_line all-missing "PNG: Failed to open $picture for reading"
done
expect_line all-missing "Failed to load $music"

run_demo all-truncated truncated "${assets[@]}"
expect_line all-truncated "PNG: setjmp() failed" 11
# Half an Ogg file still opens: it plays its first half, then holds at its end.
expect_line all-truncated "\"$music\" was successfully loaded."

run_demo all-garbage garbage "${assets[@]}"
expect_line all-garbage "PNG: setjmp() failed" 11
expect_line all-garbage "Failed to load $music"

# Single assets: one picture missing, the music missing, the music cut inside its headers.
run_demo one-missing missing "${pictures[0]}"
expect_line one-missing "PNG: Failed to open ${pictures[0]} for reading"
[[ $(failure_lines | wc -l) -eq 1 ]] || e2e_fail "one-missing: other failures: $(failure_lines)"

run_demo music-missing missing "$music"
expect_line music-missing "Failed to load $music"
[[ $(failure_lines | wc -l) -eq 1 ]] || e2e_fail "music-missing: other failures: $(failure_lines)"

run_demo music-headers-cut headers_cut "$music"
expect_line music-headers-cut "Failed to load $music"

# A picture replaced by a 267-byte file whose header claims 16384 x 16384 RGB: refused from its
# header with one line (by the 256 MiB bound, or by the largest texture on a context below 16384),
# nothing is uploaded, and the run stays small (it held 1.15 GB when the claimed size was
# allocated and uploaded). The peak is printed, not judged.
oversized() { cp "$PWD/tests/data/damaged/claim16384_rgb8_267B.png" "$1"; }
run_demo one-oversized oversized "${pictures[0]}"
refused=$(grep -c "^PNG: Refused ${pictures[0]}: 16384x16384 pixels" "$log")
((refused == 1)) || e2e_fail "one-oversized: refusal logged $refused times, expected once"
[[ $(failure_lines | wc -l) -eq 1 ]] || e2e_fail "one-oversized: other failures: $(failure_lines)"
grep -q 'GL error' "$log" && e2e_fail "one-oversized: GL errors were reported"
echo "one-oversized: peak resident memory ${peak_kib:-?} KiB"

show_last_log() {
    echo "--- last log"
    cat "$log"
}
e2e_finish "assets: ok (8 runs)" show_last_log
