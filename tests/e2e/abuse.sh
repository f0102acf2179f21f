#!/usr/bin/env bash
# Abuse of the controls: the real demo gets some 2700 presses of every key it handles (Space, F,
# the arrows, Page Up, Page Down) in a fixed pseudo-random order, at a keyboard's fastest
# auto-repeat (30 a second, now and then 25):
# seeks below zero and far forward, pause toggled between seeks, full screen toggled over and over.
# The draw leans backwards and a model of the music position vetoes forward steps that would near
# the end of the timeline (32 s), so the demo keeps running until the test ends it.
# First run: then the demo is stopped (SIGSTOP) while 100 more arrow presses come, as in a frame
# that takes seconds; resumed, it handles every one; Escape ends it with status 0. Second run: a
# last burst of Page Up carries the music past 32 s and the demo ends itself with status 1.
# Throughout: no crash, the window stays there, every seek key is handled (one "Forwarded to" or
# "Rewinded to" line each, never below 0) and every Space pauses or resumes the music.
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib/harness.bash"
build=$(e2e_absolute "$1")
demo="$build/tirv"
e2e_workdir
e2e_own_display

# Keys with their weights and the music step each makes (ms).
keys=(Left Down Next Right Up Prior space f)
weights=(6 5 4 4 3 2 2 1)
steps=(-100 -1000 -10000 100 1000 10000 0 0)
# The model keeps forward steps below this; real time and lag make up the rest of the margin.
ceiling_ms=20000
RANDOM=4242

total_weight=0
for w in "${weights[@]}"; do total_weight=$((total_weight + w)); done

# Draws one key into $drawn, updating the model position $model_ms (the demo plays on meanwhile).
# Never the key drawn last: a person taps one key at most 10-15 times a second (holding it
# repeats through SDL's own key repeat), and two taps of one key that the X server stamps within
# 2 ms of each other (as a busy server does with queued input) read to SDL as auto-repeat.
drawn=
draw_key() {
    local pick i
    while :; do
        pick=$((RANDOM % total_weight))
        i=0
        while ((pick >= weights[i])); do
            pick=$((pick - weights[i]))
            i=$((i + 1))
        done
        [[ ${keys[i]} != "$drawn" ]] && break
    done
    local step=${steps[i]}
    if ((step > 0 && model_ms + step > ceiling_ms)); then
        i=2 # Page Down instead, or Down after a Page Down
        [[ $drawn == Next ]] && i=1
        step=${steps[i]}
    fi
    model_ms=$((model_ms + step))
    ((model_ms < 0)) && model_ms=0
    drawn=${keys[i]}
}

# Starts the demo with its log in $1; without a window there is nothing to test.
start_demo() {
    e2e_start "$1" '^TIRV$' "$demo" || e2e_abort "no TIRV window appeared"
}

# Sends $1 keys in batches; each batch at key-repeat speed (33 ms apart, now and then 40 ms).
# Between batches the demo must still run and its window still be found.
sent_seeks=0
sent_spaces=0
send_keys() {
    local count=$1 batch=40 sent=0
    while ((sent < count)); do
        local chunk=() n
        for ((n = 0; n < batch && sent + n < count; ++n)); do
            draw_key
            chunk+=("$drawn")
            case $drawn in
            space) sent_spaces=$((sent_spaces + 1)) ;;
            f) ;;
            *) sent_seeks=$((sent_seeks + 1)) ;;
            esac
        done
        local delay=33
        ((RANDOM % 10 == 0)) && delay=40
        e2e_key "$delay" "${chunk[@]}"
        model_ms=$((model_ms + ${#chunk[@]} * delay))
        sent=$((sent + ${#chunk[@]}))
        if ! kill -0 "$pid" 2>/dev/null; then
            e2e_fail "the demo ended after $sent of $count keys"
            return 1
        fi
        if [[ -z "$(xdotool search --name '^TIRV$')" ]]; then
            e2e_fail "the window is gone after $sent of $count keys"
            return 1
        fi
    done
}

# The log's account of the keys: one step line per seek key, never below 0; one pause per Space.
check_log() {
    local log=$1 label=$2
    local lines negative pauses
    # A running demo may still be working through its event queue.
    for _ in $(seq 50); do
        lines=$(grep -cE '^(Forwarded|Rewinded) to: ' "$log")
        ((lines >= sent_seeks)) && break
        sleep 0.1
    done
    negative=$(grep -E '^(Forwarded|Rewinded) to: ' "$log" | awk '$3 < 0' | head -n 3)
    pauses=$(grep -cxF 'Music::pause()' "$log")
    [[ -z "$negative" ]] || e2e_fail "$label: the demo clock went below 0: $negative"
    ((lines == sent_seeks)) || e2e_fail "$label: $sent_seeks seek keys sent, $lines handled"
    ((pauses == sent_spaces)) || e2e_fail "$label: $sent_spaces Space keys sent, $pauses handled"
    grep -q 'GL error' "$log" && e2e_fail "$label: GL errors were reported"
}

# Run 1: the long abuse, then Escape.
model_ms=0
start_demo "$work/run1.log"
sleep 0.5
send_keys 2200
# A stall: the queue must hold 100 presses (and nothing else) until the demo reads it again.
kill -STOP "$pid"
stalled=()
for _ in $(seq 50); do stalled+=(Right Left); done
e2e_key 33 "${stalled[@]}"
kill -CONT "$pid"
sent_seeks=$((sent_seeks + ${#stalled[@]}))
e2e_keydown Escape
e2e_wait_exit 10
[[ "$status" == 0 ]] || e2e_fail "run 1: exit status $status after Escape, expected 0"
grep -qxF 'Escape pressed. Exiting...' "$work/run1.log" || e2e_fail "run 1: Escape was not handled"
check_log "$work/run1.log" "run 1"
echo "run 1 (${SECONDS} s): 2200 keys, 100 more during a stall ($sent_seeks seeks, $sent_spaces pauses), then Escape; exit status $status"

# Run 2: a shorter abuse, then Page Up until the timeline ends by itself.
sent_seeks=0
sent_spaces=0
model_ms=0
start_demo "$work/run2.log"
sleep 0.5
send_keys 400
check_log "$work/run2.log" "run 2"
burst=0
for _ in $(seq 16); do
    kill -0 "$pid" 2>/dev/null || break
    e2e_key 0 Prior 2>/dev/null
    burst=$((burst + 1))
    sleep 0.1
done
e2e_wait_exit 10
[[ "$status" == 1 ]] || e2e_fail "run 2: exit status $status after the Page Up burst, expected 1"
grep -q 'Escape pressed' "$work/run2.log" && e2e_fail "run 2: ended by Escape, not by the timeline"
negative=$(grep -E '^(Forwarded|Rewinded) to: ' "$work/run2.log" | awk '$3 < 0' | head -n 3)
[[ -z "$negative" ]] || e2e_fail "run 2: the demo clock went below 0 in the burst: $negative"
echo "run 2 (${SECONDS} s): 400 keys, then $burst Page Up; exit status $status"

show_logs() {
    echo "--- run 1 log (tail)"
    tail -n 30 "$work/run1.log"
    echo "--- run 2 log (tail)"
    tail -n 30 "$work/run2.log"
}
e2e_finish "abuse: ok" show_logs
