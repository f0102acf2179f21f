#!/usr/bin/env bash
# Missing and damaged assets: the demo runs from a scratch directory holding a copy of data/ in
# which assets are deleted, truncated or replaced by garbage. Each failure must be logged with its
# own text ("PNG: Failed to open <path> for reading", "PNG: setjmp() failed",
# "Failed to load data/ogg.ogg.ogg.ogg"), and the demo must go on: its window appears, it keeps
# handling keys between frames, and Escape ends it with status 0.
# One run per damage with every asset damaged alike, and a few runs with a single asset damaged.
set -u
build=$1
[[ "$build" = /* ]] || build="$PWD/$build"
demo="$build/tirv"
data="$PWD/data"
work=$(mktemp -d)
trap 'rm -rf "$work"; [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null' EXIT
music=data/ogg.ogg.ogg.ogg
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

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
    log="$dir/tirv.log"
    (cd "$dir" && exec "$demo" 2>"$log") &
    pid=$!
    local window
    window=$(timeout 20 xdotool search --sync --name '^TIRV$' | head -n 1)
    if [[ -z "$window" ]]; then
        fail "$label: no window appeared"
        kill "$pid" 2>/dev/null
        pid=
        return
    fi
    # The loop draws a frame whenever no event is pending: a key handled after a pause, then
    # another, shows frames drawn in between.
    local key
    for key in Right Left; do
        sleep 0.4
        xdotool key --window "$window" "$key"
    done
    for _ in $(seq 50); do
        [[ $(grep -cE '^(Forwarded|Rewinded) to: ' "$log") -ge 2 ]] && break
        sleep 0.1
    done
    [[ $(grep -cE '^(Forwarded|Rewinded) to: ' "$log") -ge 2 ]] ||
        fail "$label: the demo stopped handling keys"
    xdotool keydown --window "$window" Escape
    local status=timeout
    for _ in $(seq 100); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            status=$?
            break
        fi
        sleep 0.1
    done
    pid=
    [[ "$status" == 0 ]] || fail "$label: exit status $status after Escape, expected 0"
}

expect_line() {
    local label=$1 line=$2 count=${3:-1}
    local found
    found=$(grep -cxF "$line" "$log")
    ((found == count)) || fail "$label: \"$line\" logged $found times, expected $count"
}

# Every failure line the loaders can write.
failure_lines() { grep -E '^(PNG: |Failed to load )' "$log"; }

# The intact demo: nothing fails, and its log names the pictures it loads.
run_demo intact missing
[[ -z "$(failure_lines)" ]] || fail "intact: $(failure_lines | head -n 3)"
mapfile -t pictures < <(sed -n 's/^Loading "\(data\/[^"]*\.png\)"$/\1/p' "$log")
((${#pictures[@]} == 11)) || fail "intact: ${#pictures[@]} pictures loaded, expected 11"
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
[[ $(failure_lines | wc -l) -eq 1 ]] || fail "one-missing: other failures: $(failure_lines)"

run_demo music-missing missing "$music"
expect_line music-missing "Failed to load $music"
[[ $(failure_lines | wc -l) -eq 1 ]] || fail "music-missing: other failures: $(failure_lines)"

run_demo music-headers-cut headers_cut "$music"
expect_line music-headers-cut "Failed to load $music"

if [[ $failures -ne 0 ]]; then
    echo "--- last log"
    cat "$log"
    exit 1
fi
echo "assets: ok (7 runs)"
