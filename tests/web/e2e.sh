#!/usr/bin/env bash
# Browser end-to-end test: tests/web/e2e.sh <web build> <native build>
# Serves the web build's site on 127.0.0.1, drives headless Chromium through it (e2e.cjs) and
# compares its frames with the native golden frames using the native tirv-frametool. The log
# names the kind of any failure: BROWSER, BUILD or DEMO.
set -u
cd "$(dirname "$0")/../.."
# shellcheck source-path=SCRIPTDIR
source tests/web/lib.bash
site=$1/site
export FRAMETOOL=$(cd "$2" && pwd)/tirv-frametool
export GOLDEN=$PWD/tests/golden

PROGRAMS=$(cd "$1" && pwd)/programs.txt
export PROGRAMS
[[ -f $PROGRAMS ]] || { echo "BUILD FAILURE: $PROGRAMS is missing (make web)"; exit 1; }
# Each registered program's page and files (programs.txt: "program:page:kind" a line).
files=(../test-site/test-glstate.js ../test-site/test-musictexture.js ../test-site/test-shaders.js)
while IFS=: read -r program page _; do
    files+=("$page" "$program.js" "$program.wasm" "$program.data")
done <"$PROGRAMS"
for file in "${files[@]}"; do
    [[ -f $site/$file ]] || { echo "BUILD FAILURE: $site/$file is missing (make web)"; exit 1; }
done
[[ -x $FRAMETOOL ]] || { echo "BUILD FAILURE: $FRAMETOOL is missing (make build)"; exit 1; }

web_workdir
export WORK=$work
web_puppeteer || { echo "BROWSER FAILURE: cannot install puppeteer-core"; exit 1; }
# The site and, beside it, the test pages of the GL state record and the music channel.
web_serve "$1" || { echo "BROWSER FAILURE: the local server does not start"; exit 1; }
export SITE_URL=$site_url/site TEST_SITE_URL=$site_url/test-site
echo "serving $1 at $site_url"

status=0
# Chromium's profile and scratch files go into $work too, so nothing is left behind.
TMPDIR=$work node tests/web/e2e.cjs || status=1
shots=("$work"/*.png)
if [[ $status != 0 && -f ${shots[0]} ]]; then
    mkdir -p "${TMPDIR:-/tmp}/tirv-web-frames"
    cp "${shots[@]}" "${TMPDIR:-/tmp}/tirv-web-frames/"
    echo "screenshots kept in ${TMPDIR:-/tmp}/tirv-web-frames"
fi
exit $status
