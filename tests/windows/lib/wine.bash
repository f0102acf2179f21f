# Shared helpers of the Windows tests: a fresh wine prefix in the scratch folder, set up so that
# windows need no window manager (Managed=N: otherwise every exit waits 2 x 2.2 s) and wine asks
# for no Mono or Gecko; its wineserver is stopped and the folder removed on exit, also on
# failure. Source it after tests/e2e/lib/harness.bash; it runs nothing by itself.

# wine_prefix: makes $work/prefix (after e2e_workdir) and points WINEPREFIX at it; about 15 s.
wine_prefix() {
    export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
    # wineserver keeps its socket in a folder of its own under TMPDIR: inside the scratch
    # folder, it goes with it.
    mkdir -p "$work/tmp"
    export TMPDIR=$work/tmp
    export WINEDLLOVERRIDES="mscoree,mshtml="
    trap 'wine_stop; e2e_cleanup' EXIT
    wineboot -i >/dev/null 2>&1 || return 1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 ||
        return 1
    wineserver -w
}

# Stops this prefix's wineserver (and with it any program still running in it).
wine_stop() {
    [[ -n "${WINEPREFIX:-}" && -d "$WINEPREFIX" ]] && wineserver -k 2>/dev/null
    return 0
}
