#!/usr/bin/env bash
# Runs the demo from the repository root (it reads data/ relative to the working directory).
# Without a display it says so and plays on a virtual one, so the log and exit status still show.
set -u
cd "$(dirname "$0")/.."
binary=$1
if [[ -z "${DISPLAY:-}" ]]; then
    echo "No display found: running the demo on a virtual display (xvfb-run)." >&2
    xvfb-run -a -s "-screen 0 1024x768x24" "$binary"
else
    "$binary"
fi
status=$?
echo "tirv exited with status $status" >&2
exit $status
