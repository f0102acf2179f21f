#!/usr/bin/env bash
# Soak: plays the demo for five minutes (or the seconds given) with a seek every few seconds,
# kept inside the timeline (the music never passes 25 s), and samples its resident memory
# (VmRSS) every 5 s. Prints each sample, then first, last and peak, and says whether the
# resident size stayed flat (last within 4 MiB of the first sample taken after start-up).
#   scripts/soak.sh [build-dir] [seconds]        default: build 300
# Without a display it runs itself on a virtual one. Not part of the test run: it takes minutes.
set -u
cd "$(dirname "$0")/.."
# shellcheck source-path=SCRIPTDIR/..
source tests/e2e/lib/harness.bash
build=${1:-build}
seconds=${2:-300}
if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$seconds"
fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
e2e_workdir

if ! e2e_start "$work/tirv.log" '^TIRV$' "$build/tirv"; then
    echo "soak: no TIRV window appeared" >&2
    cat "$log" >&2
    exit 1
fi

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }

# The model of the music position: wall-clock time moves it on (a little more than the music
# moves, since short pauses hold the music); Page Down twice brings it back 20 s.
model=0
samples=()
keys_sent=0
begin=$SECONDS
last=$begin
echo "  time   VmRSS (KiB)  music (model, s)"
for ((t = 5; t <= seconds; t += 5)); do
    sleep $((begin + t - SECONDS > 0 ? begin + t - SECONDS : 0))
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "soak: the demo ended after $t s" >&2
        tail -n 20 "$log" >&2
        exit 1
    fi
    model=$((model + SECONDS - last))
    last=$SECONDS
    if ((model > 20)); then
        e2e_key 100 Next Next
        model=$((model > 20 ? model - 20 : 0))
        keys_sent=$((keys_sent + 2))
    else
        # Small seeks both ways and a short pause keep the other paths busy.
        e2e_key 100 Right Left space space
        keys_sent=$((keys_sent + 4))
    fi
    rss=$(rss_kib)
    samples+=("$rss")
    printf '%5d s  %11d  %5d\n' "$t" "$rss" "$model"
done

e2e_keydown Escape
e2e_wait_exit 10

# The first sample comes after start-up has settled (textures uploaded, first frames drawn).
first=${samples[0]}
last=${samples[-1]}
peak=$first
for rss in "${samples[@]}"; do ((rss > peak)) && peak=$rss; done
growth=$((last - first))
negative=$(grep -E '^(Forwarded|Rewinded) to: ' "$log" | awk '$3 < 0' | wc -l)
echo "soak: ${seconds} s, ${#samples[@]} samples, $keys_sent keys, exit status $status after Escape"
echo "soak: VmRSS first ${first} KiB, last ${last} KiB, peak ${peak} KiB, growth ${growth} KiB"
verdict=0
if ((growth > 4096)); then
    echo "soak: resident memory grew by more than 4 MiB"
    verdict=1
else
    echo "soak: resident memory flat"
fi
[[ "$status" == 0 ]] || { echo "soak: exit status $status, expected 0"; verdict=1; }
((negative == 0)) || { echo "soak: demo clock reported below 0"; verdict=1; }
exit $verdict
