#!/usr/bin/env bash
# `make bench-web`: figures of the web build. Download sizes (raw and gzipped), then the whole
# demo in headless Chromium (SwiftShader) and in a headed Chromium under Xvfb (Mesa llvmpipe):
# frames per second per window, click to first frame, and the music clock against Web Audio.
set -u
cd "$(dirname "$0")/.."
# shellcheck source-path=SCRIPTDIR
source tests/web/lib.bash
build=${1:-build-web}
site=$(cd "$build/site" && pwd)

echo "== download size"
# Every registered program: each carries only its own files (programs.txt, "program:page:kind").
while IFS=: read -r program _; do
    total=0
    gzipped=0
    line=""
    for ext in wasm js data; do
        file=$site/$program.$ext
        [[ -f $file ]] || continue
        raw=$(stat -c %s "$file")
        gz=$(gzip -9 -c "$file" | wc -c)
        total=$((total + raw))
        gzipped=$((gzipped + gz))
        line+="$ext $((raw / 1024)) KiB (gzip $((gz / 1024))), "
    done
    echo "  $program: ${line}total $((total / 1024)) KiB, gzipped $((gzipped / 1024)) KiB"
done <"$build/programs.txt"

web_workdir
export WORK=$work
web_puppeteer || exit 1
web_serve "$site" || { echo "the local server does not start"; exit 1; }

# Chromium's profile and scratch files go into $work too, so nothing is left behind.
echo "== headless Chromium"
TMPDIR=$work node bench/web-bench.cjs headless clock
echo "== headed Chromium on Xvfb"
TMPDIR=$work xvfb-run -a -s "-screen 0 1024x768x24" node bench/web-bench.cjs headed
for f in "$work"/browser-*.pid; do
    [[ -f $f ]] && kill "$(cat "$f")" 2>/dev/null
done
exit 0
