#!/usr/bin/env bash
# Re-takes the golden frames under tests/golden/ from the real demo and rebuilds the README's
# strip of the five windows (docs/windows.png). Run after changing the demo or its assets.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
export SDL_AUDIODRIVER=dummy
UPDATE_GOLDEN=1 xvfb-run -a -s "-screen 0 1024x768x24" bash tests/e2e/frames.sh "$build"
mkdir -p docs
"$build/tirv-frametool" strip docs/windows.png 2 tests/golden/frame_{3000,8000,13100,20000,28000}.png
echo "wrote tests/golden/frame_*.png and docs/windows.png"
