#!/usr/bin/env bash
# Re-takes the golden frames under tests/golden/ from the real demo and rebuilds the README's
# strip of the five windows (docs/windows.png), then the next demo's golden frames
# (tests/golden/nextdemo/) from its capture program, one per part, and their strip
# (docs/nextdemo.png). Run after changing a demo or
# its assets. Another demo made with tirv_add_demo gets its golden frames the same way:
#   xvfb-run scripts/capture-frames.sh build/<demo>-capture tests/golden/<demo> <ms>...
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
export SDL_AUDIODRIVER=dummy
UPDATE_GOLDEN=1 xvfb-run -a -s "-screen 0 1024x768x24" bash tests/e2e/frames.sh "$build"
mkdir -p docs
"$build/tirv-frametool" strip docs/windows.png 2 tests/golden/frame_{3000,8000,13100,20000,28000}.png
xvfb-run -a -s "-screen 0 1024x768x24" scripts/capture-frames.sh "$build/tirv-nextdemo-capture" \
    tests/golden/nextdemo 3000 11000 20000
"$build/tirv-frametool" strip docs/nextdemo.png 2 tests/golden/nextdemo/frame_{3000,11000,20000}.png
echo "wrote tests/golden/frame_*.png, docs/windows.png, tests/golden/nextdemo/frame_*.png and docs/nextdemo.png"
scripts/rocket-picture.sh "$build"
