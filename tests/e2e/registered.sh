#!/usr/bin/env bash
# Every program registered in examples/CMakeLists.txt, each run from a folder holding only the
# files its registration ships (DATA, listed by the build in shipped/<program>.files), as its
# browser page and its Windows zip carry them:
#  - the program opens its window, draws, misses no file (no failed load in its log, no GL
#    error) and ends with status 0 on Escape;
#  - a demo's capture program renders the whole demo (4 frames a second, 160x120) with its
#    soundtrack from the same folder, missing no file.
# A program registered with ARGUMENTS (shipped/<program>.arguments, one a line: what its page
# starts it with) gets them here too, and so does its capture.
# A demo added with one tirv_add_demo line is covered here without any edit.
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
build=$(e2e_absolute "$1")
repo=$PWD
e2e_workdir
e2e_own_display

# stage <program>: $work/<program> with copies of its shipped files, at their paths.
stage() {
    local folder=$work/$1 path
    mkdir -p "$folder"
    while read -r path; do
        [[ -n $path ]] || continue
        mkdir -p "$folder/$(dirname "$path")"
        cp -r "$repo/$path" "$folder/$path" || e2e_fail "$1: cannot copy its file $path"
    done <"$build/shipped/$1.files"
}

# missed <program> <log>: fails for each sign of a file it could not read.
missed() {
    local lines
    lines=$(grep -E 'Failed to (open|load)|not read|GL error|No such file' "$2")
    [[ -z $lines ]] || e2e_fail "$1: $(head -n 3 <<<"$lines")"
}

programs=()
for list in "$build"/shipped/*.files; do
    programs+=("$(basename "$list" .files)")
done
((${#programs[@]} >= 2)) || e2e_abort "no registered programs in $build/shipped"

for program in "${programs[@]}"; do
    stage "$program"
    cd "$work/$program" || exit 1
    log=$work/$program.log
    arguments=()
    if [[ -f $build/shipped/$program.arguments ]]; then
        mapfile -t arguments <"$build/shipped/$program.arguments"
    fi
    "$build/$program" "${arguments[@]}" 2>"$log" &
    pid=$!
    # Searched again and again, not with --sync: a window going away during a search (the
    # previous program's) ends xdotool with BadWindow.
    window=
    deadline=$((SECONDS + e2e_window_timeout))
    while [[ -z $window ]] && ((SECONDS < deadline)); do
        window=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1)
        [[ -n $window ]] || sleep 0.1
    done
    if [[ -z $window ]]; then
        e2e_fail "$program: no window from its own files"
        e2e_stop
        cat "$log"
        continue
    fi
    sleep 1.5
    e2e_keydown Escape
    e2e_wait_exit 15 || e2e_stop
    [[ $status == 0 ]] || e2e_fail "$program: exit status $status after Escape, expected 0"
    missed "$program" "$log"

    if [[ -x $build/$program-capture ]]; then
        capture_log=$work/$program-capture.log
        "$build/$program-capture" "${arguments[@]}" --fps 4 --size 160x120 --out "$work/$program-frames" \
            >/dev/null 2>"$capture_log" || e2e_fail "$program-capture: failed from its own files"
        frames=("$work/$program-frames"/frame_*.png)
        [[ -f ${frames[0]} && -s $work/$program-frames/capture.wav ]] ||
            e2e_fail "$program-capture: no frames or no soundtrack"
        missed "$program-capture" "$capture_log"
        echo "$program: ran and captured ${#frames[@]} frames from its own files ($(wc -l \
            <"$build/shipped/$program.files") paths)"
    else
        echo "$program: ran from its own files"
    fi
    cd "$repo" || exit 1
done

e2e_finish "registered programs: all ran from their own files"
