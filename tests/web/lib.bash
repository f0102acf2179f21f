# Shared by the browser test and benchmark: puppeteer-core in a cache folder outside the tree,
# a static server on 127.0.0.1 only, and the clean-up of everything they start (by PID), also on
# failure. Source it; it runs nothing by itself. Globals: work, server_pid, site_url.

web_cache=${TIRV_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tirv-web}
export PUPPETEER_DIR=$web_cache/node

web_cleanup() {
    [[ -n "${server_pid:-}" ]] && kill "$server_pid" 2>/dev/null
    # The browser is closed by the test itself; this is for a test that died first.
    if [[ -f "${work:-}/browser.pid" ]]; then
        kill "$(cat "$work/browser.pid")" 2>/dev/null
    fi
    [[ -n "${work:-}" ]] && rm -rf "$work"
}

web_workdir() {
    work=$(mktemp -d)
    trap web_cleanup EXIT
}

# Installs puppeteer-core@24 (the last that runs on node 20) once into the cache.
web_puppeteer() {
    [[ -d $PUPPETEER_DIR/node_modules/puppeteer-core ]] && return 0
    mkdir -p "$PUPPETEER_DIR"
    npm install --prefix "$PUPPETEER_DIR" --no-audit --no-fund --loglevel=error \
        puppeteer-core@24 >&2
}

# web_serve <site>: serves the folder on 127.0.0.1 on a free port; sets server_pid, site_url.
web_serve() {
    local site=$1
    python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$site" >"$work/server.log" 2>&1 &
    server_pid=$!
    local port=""
    for _ in $(seq 100); do
        port=$(sed -n 's/.*127\.0\.0\.1 port \([0-9]*\).*/\1/p' "$work/server.log" | head -n1)
        [[ -n $port ]] && break
        sleep 0.1
    done
    [[ -n $port ]] || return 1
    site_url=http://127.0.0.1:$port
    export SITE_URL=$site_url
}
