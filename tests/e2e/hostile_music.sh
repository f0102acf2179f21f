#!/usr/bin/env bash
# The real tirv with a hostile music file in place of its own: each run starts from a scratch
# directory whose data/ links every asset of the repository's data/ except the music, which is
# one of the damaged files in tests/data/damaged. Files that would take libvorbis or
# libogg down are refused at start-up ("Refusing ...: it ...", then "Failed to load ..."), the
# chained file plays with its true length, the one-second file hands the clock over to a silent
# one at its end (logged once), the file that claims more than it holds runs on past the damage
# on the silent output. In every run the demo keeps handling keys and Escape ends it with
# status 0; and past the short music's end the timeline still reaches its end (status 1).
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
tirv="$(e2e_absolute "$1")/tirv"
data="$PWD/data"
damaged="$PWD/tests/data/damaged"
music=data/ogg.ogg.ogg.ogg
e2e_workdir
e2e_own_display

[[ -d "$damaged" ]] || e2e_abort "no $damaged"

both_keys_handled() { [[ $(grep -cE '^(Forwarded|Rewinded) to: ' "$log") -ge 2 ]]; }

# start_with <label> <file> [output]: starts the demo in $work/<label> with the damaged file (in
# tests/data/damaged, or a path) as its music, on SDL's dummy driver or the output named.
start_with() {
    local label=$1 file=$2 output=${3:-sdl}
    local dir="$work/$label"
    mkdir -p "$dir/data"
    local asset
    for asset in "$data"/*; do ln -s "$asset" "$dir/data/"; done
    rm "$dir/$music"
    [[ "$file" == */* ]] || file="$damaged/$file"
    ln -s "$file" "$dir/$music"
    e2e_start "$dir/tirv.log" '^TIRV$' env -C "$dir" TIRV_SOUND_OUTPUT="$output" "$tirv" ||
        e2e_fail "$label: no window appeared"
    e2e_wait_until 30 grep -q '^Scene::init()$' "$log" || e2e_fail "$label: no frame drawn"
}

# Two seek keys handled with frames between them, then Escape: status 0.
keys_then_escape() {
    local label=$1 key
    for key in Right Left; do
        sleep 0.3
        e2e_key 12 "$key"
    done
    e2e_wait_until 5 both_keys_handled || e2e_fail "$label: the demo stopped handling keys"
    e2e_keydown Escape
    e2e_wait_exit 10 || e2e_stop
    [[ "$status" == 0 ]] || e2e_fail "$label: exit status $status after Escape, expected 0"
}

# expect_line <label> <regex> [count]: the log holds exactly count lines matching the regex.
expect_line() {
    local label=$1 regex=$2 count=${3:-1}
    local found
    found=$(grep -cE "$regex" "$log")
    ((found == count)) || e2e_fail "$label: /$regex/ logged $found times, expected $count"
}

# 1. Files that would crash the libraries: refused, the demo runs on without music.
refused() {
    local label=$1 file=$2 because=$3
    start_with "$label" "$file"
    keys_then_escape "$label"
    expect_line "$label" "^Refusing $music: it .*$because"
    expect_line "$label" "^Failed to load $music\$"
    expect_line "$label" 'was successfully loaded' 0
}
refused rate rate_0xffffffff.ogg 'claims a rate of 4294967295 Hz'
refused residue fpe_res2_inverse.ogg 'codebooks that cannot be set up'
refused pagein segv_pagein_47k.ogg 'a page of another stream'

# 2. Links of 48 kHz stereo and 22.05 kHz mono: loaded with the length of both.
start_with chained chained_48k-stereo_22k-mono.ogg
keys_then_escape chained
expect_line chained $'^\tLength \\(ms\\): 40000$'

# 3. One second of music: past its end the clock goes on in silence, said once.
ended='^Music ended at 1000 ms; the demo goes on in silence$'
start_with short one_second.ogg
e2e_wait_until 10 grep -qE "$ended" "$log" || e2e_fail "short: the end of the music was not logged"
sleep 1
keys_then_escape short
expect_line short "$ended"

# ... and the timeline reaches its end past the music's: three Page Ups pass 32 s, status 1.
start_with short-end one_second.ogg
sleep 0.5
e2e_key 200 Prior Prior Prior Prior
e2e_wait_exit 10 || e2e_stop
[[ "$status" == 1 ]] || e2e_fail "short-end: exit status $status past 32 s, expected 1"
expect_line short-end "$ended"

# 4. Six seconds of audio whose last page claims 46 s, on the silent output (the sound server's
# clock runs the same way): it plays what it holds, says so once, and the demo runs on past the
# damage instead of jumping to the claimed end and exiting.
start_with claims "$PWD/tests/data/sound-faults/claims_46s_holds_6s.ogg" silent
stopped='^Music stopped at [0-9]+ ms of 46000: the rest of the stream cannot be decoded$'
e2e_wait_until 15 grep -qE "$stopped" "$log" || e2e_fail "claims: the damage was not logged"
if e2e_wait_exit 2; then
    e2e_fail "claims: the demo ended at the damage (status $status)"
else
    keys_then_escape claims
fi
expect_line claims "$stopped"

show_last_log() {
    echo "--- last log"
    cat "$log"
}
e2e_finish "hostile_music: ok (7 runs)" show_last_log
