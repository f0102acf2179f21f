# Helpers of the Rocket editor tests (tests/e2e/rocket.sh on Linux, tests/windows/rocket.sh under
# wine): the scripted editor (rocket_editor.py) started and stopped, steered and read, the demo's
# values read through its V key (the tuning overlay's readout in the log), and the editing run
# both platforms share. Source after harness.bash; needs $work, and $log/$window of the demo.
# shellcheck disable=SC2154 # $work, $log, $pid and $window are harness.bash's

rocket_editor_pid=

# rocket_editor_start [document]: the editor on a free loopback port ($rocket_port), holding the
# document's tracks; its log is $work/editor.log.
rocket_editor_start() {
    rocket_control=$work/editor.ctl
    rocket_log=$work/editor.log
    mkfifo "$rocket_control"
    local document=()
    [[ -n "${1:-}" ]] && document=(--document "$1")
    python3 "$(dirname "${BASH_SOURCE[0]}")/rocket_editor.py" --port-file "$work/editor.port" \
        --log "$rocket_log" --control "$rocket_control" "${document[@]}" 2>"$work/editor.err" &
    rocket_editor_pid=$!
    e2e_wait_until 10 test -s "$work/editor.port" || return 1
    rocket_port=$(cat "$work/editor.port")
}

# Never fails: it runs in exit traps, also of scripts under set -e.
rocket_editor_stop() {
    [[ -n "$rocket_editor_pid" ]] || return 0
    kill "$rocket_editor_pid" 2>/dev/null
    wait "$rocket_editor_pid" 2>/dev/null
    rocket_editor_pid=
    return 0
}

# rocket_say <line>: one command to the editor (see rocket_editor.py), done before it returns.
rocket_say() {
    local said
    said=$(rocket_count " DID ")
    echo "$*" >"$rocket_control"
    e2e_wait_until 5 rocket_more " DID " "$said"
}

# rocket_more <pattern> <count>: the editor's log has more than count lines matching.
rocket_more() {
    (($(rocket_count "$1") > $2))
}
# Counts print 0 when nothing matches (and succeed, also under set -e).
rocket_count() { grep -cE "$1" "$rocket_log" 2>/dev/null || true; }
# The demo's log without Windows' line ends.
rocket_demo_log() { tr -d '\r' <"$log"; }
rocket_demo_count() { rocket_demo_log | grep -cE "$1" || true; }
rocket_demo_more() { (($(rocket_demo_count "$1") > $2)); }

# rocket_values: the demo's overlay readout now (V), "MUSIC 3.000 S" and "name value" lines,
# into $rocket_values.
rocket_values() {
    local before
    before=$(rocket_demo_count '^Tuning values: MUSIC ')
    e2e_key 40 v
    e2e_wait_until 5 rocket_demo_more '^Tuning values: MUSIC ' "$before" || return 1
    sleep 0.2
    rocket_values=$(rocket_demo_log | sed -n 's/^Tuning values: //p' |
        awk '/^MUSIC /{block=""} {block=block $0 "\n"} END{printf "%s", block}')
}
# rocket_value <track>: its value in the last readout.
rocket_value() { awk -v name="$1" '$1 == name {print $2}' <<<"$rocket_values"; }
rocket_music() { awk '$1 == "MUSIC" {print $2}' <<<"$rocket_values"; }

# rocket_expect_value <track> <value> <what>
rocket_expect_value() {
    rocket_values || e2e_fail "$3: no readout"
    [[ "$(rocket_value "$1")" == "$2" ]] || e2e_fail "$3: $1 is $(rocket_value "$1"), not $2"
}

rocket_tracks=(backdrop.glow dawn.warp dawn.zoom fade lattice.spin lattice.zoom night.blocks title.y)
# The editor's log line of the last track asked for: the demo has asked for them all.
rocket_last_track="GET_TRACK $((${#rocket_tracks[@]} - 1)) "

# rocket_asked_in_order <from-line>: the demo asked for its tracks, in alphabetical order,
# in the editor's log after that line.
rocket_asked_in_order() {
    local asked expected="" i
    for i in "${!rocket_tracks[@]}"; do expected+="GET_TRACK $i ${rocket_tracks[$i]}"$'\n'; done
    asked=$(tail -n +"$1" "$rocket_log" | grep -oE 'GET_TRACK .*' | head -n "${#rocket_tracks[@]}")
    [[ "$asked"$'\n' == "$expected" ]]
}

# rocket_after <line> <pattern>: the editor's log matches the pattern after that line.
rocket_after() { tail -n +"$1" "$rocket_log" | grep -qE "$2"; }

# rocket_rows_at_least <line> <count>: that many rows came after the line.
rocket_rows_at_least() { (($(rocket_rows_after "$1" | wc -l) >= $2)); }

# rocket_rows_after <line>: the rows the demo sent after that line of the editor's log.
rocket_rows_after() { tail -n +"$1" "$rocket_log" | sed -n 's/^[0-9.]* SET_ROW //p'; }

# rocket_editing_run: the run both platforms share, with the demo just started with --rocket on
# the editor holding the demo's own tracks. Leaves the demo playing, connected, at about 4 s.
rocket_editing_run() {
    e2e_wait_until 20 grep -q "$rocket_last_track" "$rocket_log" || e2e_abort "the demo asked for no tracks"
    grep -q ' GREETING hello, synctracker!$' "$rocket_log" || e2e_fail "no greeting"
    rocket_asked_in_order 1 || e2e_fail "the tracks were not asked in alphabetical order"
    e2e_wait_until 5 rocket_demo_more '^Rocket: connected to the editor at 127.0.0.1:[0-9]+; asked for '"${#rocket_tracks[@]}"' tracks$' 0 ||
        e2e_fail "the demo did not say it connected"

    # Playing: its rows reach the editor as they change.
    local mark
    mark=$(($(wc -l <"$rocket_log") + 1))
    sleep 1.5
    local rows
    rows=$(rocket_rows_after "$mark" | tr '\n' ' ')
    (($(wc -w <<<"$rows") >= 5)) || e2e_fail "playing, the demo sent few rows: $rows"
    sort -n -C <<<"$(tr ' ' '\n' <<<"$rows" | sed '/^$/d')" || e2e_fail "rows out of order: $rows"

    # The editor pauses and seeks: the music holds at its row (3 s is row 24).
    rocket_say pause 1
    rocket_say row 24
    sleep 0.3
    rocket_values || e2e_fail "no readout"
    [[ "$(rocket_music)" == "3.000" ]] || e2e_fail "SET_ROW 24 put the music at $(rocket_music) s"
    local held
    held=$(rocket_music)
    sleep 0.5
    rocket_values
    [[ "$(rocket_music)" == "$held" ]] || e2e_fail "PAUSE did not hold the music ($held, then $(rocket_music))"
    [[ "$(rocket_value dawn.warp)" == "0.600" ]] || e2e_fail "dawn.warp at 3 s is $(rocket_value dawn.warp)"

    # Keys set and deleted in the editor reach the values the demo draws with.
    rocket_say key dawn.warp 24 0.25 0
    rocket_expect_value dawn.warp 0.250 "a key set in the editor"
    rocket_say key night.blocks 20 5 1
    rocket_say key night.blocks 28 7 0
    rocket_expect_value night.blocks 6.000 "a new linear key, halfway"
    rocket_say delete night.blocks 20
    rocket_say delete night.blocks 28
    rocket_expect_value night.blocks 24.000 "deleted keys"

    # A seek with the demo's own keys while paused reaches the editor as its row.
    mark=$(($(wc -l <"$rocket_log") + 1))
    e2e_key 40 Up
    e2e_wait_until 5 rocket_after "$mark" ' SET_ROW 32$' ||
        e2e_fail "a seek with the keys while paused did not reach the editor (rows: $(rocket_rows_after "$mark" | tr '\n' ' '))"
    rocket_say row 24
    rocket_say pause 0
    sleep 0.5
    rocket_values
    [[ "$(rocket_music)" != "3.000" ]] || e2e_fail "PAUSE 0 did not resume"
}

# rocket_hostile_run: each hostile input closes the connection with one line, the demo plays on
# and connects again; during a half command that stalls its rows keep coming.
rocket_hostile_run() {
    # key <track> <row> <float bits> <type>: a SET_KEY in hex.
    rocket_key_hex() { printf '00%08x%08x%s%02x' "$1" "$2" "$3" "$4"; }
    local cases=(
        "09|it sent the unknown command 9"
        "02ffffffff|it sent a track request (command 2), which only a demo sends"
        "$(rocket_key_hex 99 0 3f800000 0)|it sent a key for track 99, which the demo never asked for (it asked for ${#rocket_tracks[@]})"
        "$(rocket_key_hex 0 4294967295 3f800000 0)|it sent row 4294967295, past the music (its time is over one day)"
        "$(rocket_key_hex 2 0 7fc00000 1)|it sent a key whose value is not a finite number within ±3e38"
        "$(rocket_key_hex 2 0 7f800000 1)|it sent a key whose value is not a finite number within ±3e38"
        "$(rocket_key_hex 2 0 3f800000 9)|it sent a key of interpolation 9 (0 to 3)"
        "0405|it sent a pause flag of 5 (0 or 1)"
        "0000000002|it sent 5 of the 14 bytes of a command and nothing more for 2 s"
    )
    local entry bytes line closed connected mark rows
    for entry in "${cases[@]}"; do
        bytes=${entry%%|*}
        line=${entry#*|}
        closed=$(rocket_demo_count '^Rocket: closed the connection')
        connected=$(rocket_count "$rocket_last_track")
        # Back to 1 s, playing, so that the demo does not reach its end meanwhile.
        rocket_say row 8
        mark=$(($(wc -l <"$rocket_log") + 1))
        rocket_say raw "$bytes"
        e2e_wait_until 8 rocket_demo_more '^Rocket: closed the connection' "$closed" ||
            { e2e_fail "not closed after $bytes"; continue; }
        [[ $(rocket_demo_count '^Rocket: closed the connection') == $((closed + 1)) ]] ||
            e2e_fail "$bytes: more than one line"
        rocket_demo_log | grep -qxF "Rocket: closed the connection to the editor at 127.0.0.1:$rocket_port: $line; the demo plays on and tries again every second" ||
            e2e_fail "$bytes: the line is not \"$line\": $(rocket_demo_log | grep '^Rocket: closed' | tail -n 1)"
        e2e_wait_until 8 rocket_more "$rocket_last_track" "$connected" || e2e_fail "$bytes: not connected again"
        # Playing on: its rows come again.
        e2e_wait_until 5 rocket_rows_at_least "$mark" 3 || e2e_fail "$bytes: no rows since"
        # Through a stalled half command the frames went on: rows came while it waited.
        if [[ $line == *"nothing more for 2 s" ]]; then
            rows=$(tail -n +"$mark" "$rocket_log" | sed -n '/ DID raw /,/ DEMO_CLOSED$/p' | grep -c ' SET_ROW ')
            ((rows >= 5)) || e2e_fail "$bytes: $rows rows during the stall (frames held up?)"
        fi
    done
    kill -0 "$pid" 2>/dev/null || e2e_fail "the demo did not survive the hostile inputs"
}

# rocket_away_and_back: the editor goes; the demo says so once, plays on, tries about every
# second (each try refused); back, it connects and asks for its tracks in the same order.
rocket_away_and_back() {
    local lost mark
    lost=$(rocket_demo_count '^Rocket: lost the editor')
    rocket_say row 8
    mark=$(($(wc -l <"$rocket_log") + 1))
    rocket_say refuse
    e2e_wait_until 5 rocket_demo_more '^Rocket: lost the editor' "$lost" || e2e_fail "the loss was not said"
    rocket_values
    local before
    before=$(rocket_music)
    sleep 3.5
    rocket_values
    [[ "$(rocket_music)" != "$before" ]] || e2e_fail "the demo stopped playing without its editor"
    [[ $(rocket_demo_count '^Rocket: (lost|no editor)') == $((lost + 1)) ]] ||
        e2e_fail "the loss was said more than once: $(rocket_demo_log | grep '^Rocket: ')"
    # The tries, each refused: about a second apart (a loaded machine stretches frames).
    local gaps
    gaps=$(tail -n +"$mark" "$rocket_log" | awk '/ REFUSED$/ {if (n++) printf "%.2f ", $1 - last; last = $1}')
    (($(wc -w <<<"$gaps") >= 2)) || e2e_fail "too few tries while the editor was away: $gaps"
    awk '{for (i = 1; i <= NF; ++i) if ($i < 0.9 || $i > 3) exit 1}' <<<"$gaps" ||
        e2e_fail "tries not about a second apart: $gaps"
    echo "tries while the editor was away, seconds apart: $gaps"
    mark=$(($(wc -l <"$rocket_log") + 1))
    rocket_say serve
    e2e_wait_until 5 rocket_after "$mark" "$rocket_last_track" || e2e_fail "not back"
    rocket_asked_in_order "$mark" || e2e_fail "back, the tracks were not asked in the same order"
}
