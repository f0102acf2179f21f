#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, with clang, in build-fuzz), replays every kept finding
# (fuzz/regressions/<format>/, and for the PNG targets the public crasher images in
# tests/data/png/testpngs/crashers/), then fuzzes each target in turn for
# a bounded time. Four targets: png and sound mutate bytes; png_crc and sound_crc re-compute every
# chunk's or page's checksum after each mutation, so the mutations get past the checksums.
#   scripts/fuzz.sh --quick          20 s per target (the test run uses this)
#   scripts/fuzz.sh [--time S]       S seconds per target, 600 by default (make fuzz)
#   scripts/fuzz.sh --build-only     builds the targets and their seeds, fuzzes nothing
#   ... [png] [sound] [png_crc] [sound_crc]   only these targets
# Findings land in build-fuzz/artifacts/<target>/; the grown corpora stay in build-fuzz/corpus/
# for the next run. Exits non-zero on any crash, hang (25 s per input, or FUZZ_TIMEOUT seconds: the
# suite's 1 GiB pCAL chunk takes over 10 s on a loaded machine), leak or failed replay.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=600
targets=()
while [[ $# -gt 0 ]]; do
    case $1 in
    --quick) seconds=20 ;;
    --build-only) seconds=0 ;;
    --time) seconds=$2; shift ;;
    png | sound | png_crc | sound_crc) targets+=("$1") ;;
    *) echo "usage: $0 [--quick | --time S | --build-only] [png] [sound] [png_crc] [sound_crc]" >&2; exit 2 ;;
    esac
    shift
done
[[ ${#targets[@]} -gt 0 ]] || targets=(png sound png_crc sound_crc)

build=build-fuzz
CC=clang CXX=clang++ cmake -S fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 >/dev/null

mkdir -p "$build/seeds/sound" "$build/logs"
# libvorbisenc keeps one allocation of its 5.1 set-up: not ours, and this is a one-off tool.
[[ -n "$(ls -A "$build/seeds/sound")" ]] ||
    ASAN_OPTIONS=detect_leaks=0 "$build/make_ogg_seeds" "$build/seeds/sound"

# PNG seeds: the public test images. The crasher set is replayed, not fuzzed from: its files
# claim chunks of up to a gigabyte and take seconds each, which would starve a short run. The
# demo's own pictures are left out: they are large and add no format the suite lacks.
# libFuzzer reads seed folders recursively, so the seeds are gathered into a flat folder first.
mkdir -p "$build/seeds/png"
cp tests/data/png/pngsuite/*.png tests/data/png/testpngs/*.png "$build/seeds/png/"
png_seeds=("$build/seeds/png")
sound_seeds=("$build/seeds/sound")
sound_kept=()
png_kept=(tests/data/png/testpngs/crashers)
[[ $seconds == 0 ]] && exit 0

# Allocations over 2 GiB fail as they would on a smaller machine (headers can claim any size),
# and libFuzzer flags nothing below that as out of memory.
limits=(-rss_limit_mb=4096 -malloc_limit_mb=2048 -timeout="${FUZZ_TIMEOUT:-25}")
asan=detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=2048:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for target in "${targets[@]}"; do
    format=${target%_crc} # png or sound: the kept findings and seeds are the format's
    binary="$build/fuzz_$target"
    artifacts="$build/artifacts/$target/"
    mkdir -p "$artifacts" "$build/corpus/$target"
    log="$build/logs/$target.log"
    export ASAN_OPTIONS=$asan
    # libvorbisfile has no frame pointers: its leak suppression needs full unwinding at malloc.
    [[ $format == sound ]] && export ASAN_OPTIONS=$asan:fast_unwind_on_malloc=0

    regressions=(fuzz/regressions/"$format"/*)
    kept_var="${format}_kept[@]"
    for dir in "${!kept_var}"; do
        [[ -d "$dir" ]] && regressions+=("$dir"/*)
    done
    if [[ -e "${regressions[0]}" ]]; then
        if "$binary" "${limits[@]}" "${regressions[@]}" >"$log.replay" 2>&1; then
            echo "fuzz $target: ${#regressions[@]} kept findings replay cleanly"
        else
            echo "fuzz $target: FAILED replaying its kept findings (see $log.replay)"
            tail -n 40 "$log.replay"
            failed=1
        fi
    fi

    seeds_var="${format}_seeds[@]"
    existing=()
    for dir in "${!seeds_var}"; do [[ -d "$dir" ]] && existing+=("$dir"); done
    # The target's own stderr (libpng's messages, the log) is closed: it would flood the log.
    status=0
    "$binary" -max_total_time="$seconds" "${limits[@]}" -close_fd_mask=2 -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$build/corpus/$target" "${existing[@]}" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    corpus=$(ls "$build/corpus/$target" | wc -l)
    # libFuzzer's last status line: "#N ... cov: EDGES ft: FEATURES ..."
    coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)
    if [[ $status -eq 0 ]]; then
        echo "fuzz $target: ${runs:-?} executions in ${seconds} s, ${coverage:-cov: ?}, no crash, hang or leak (corpus $corpus files)"
    else
        echo "fuzz $target: FAILED after ${runs:-?} executions (status $status); log $log, artifacts $artifacts"
        grep -E "^(==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)" "$log" | head -n 20 || true
        failed=1
    fi
done
exit $failed
