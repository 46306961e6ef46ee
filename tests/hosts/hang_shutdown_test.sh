#!/usr/bin/env bash
# A host shutting down while the camera is stuck inside a call: each case
# runs hang_host under Wine, the camera hanging one operation, with a call
# bound of 500 ms. The host must return 7 from main, having seen each of its
# steps go as it should; the process must end with that 7 (a crash ends it
# with the exception's code, as the wrapper runs it) and within a second of
# main's return, whatever thread is still inside the camera.
#   hang_shutdown_test.sh HANG_HOST WINE_RUN
set -uo pipefail
host=$1 runner=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
# Only what each case sets reaches the camera and the library.
for name in $(compgen -e | grep -E '^(SYUIRIS_SIM_|OCULANT_SDK_CALL_TIMEOUT_MS$)'); do
    unset "$name"
done

# The longest a process may take to end once main has returned.
exit_bound_ms=1000
# A process still running after this long is killed (status 124): Wine's
# start, the host's own deadlines (10 s at most for one step) and the exit.
kill_after_s=30

# check NAME STEPS [ENV...]
check() {
    local name=$1 steps=$2
    shift 2
    local started ended status
    started=$(date +%s%3N)
    # shellcheck disable=SC2086 # the steps are words
    timeout -k 5 "$kill_after_s" env OCULANT_SDK_CALL_TIMEOUT_MS=500 "$@" "$runner" "$host" $steps \
        >"$scratch/out" 2>"$scratch/err" </dev/null
    status=$?
    ended=$(date +%s%3N)
    local out returned
    out=$(tr -d '\r' <"$scratch/out")
    returned=$(sed -n 's/^main returns 7 at \([0-9]*\)$/\1/p' <<<"$out" | tail -n 1)
    local why=""
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        why="still running after ${kill_after_s} s, killed"
    elif [ "$status" -ne 7 ]; then
        why="exit status $status, not 7"
    elif [ -z "$returned" ]; then
        why="main did not return 7"
    elif [ $((ended - returned)) -gt "$exit_bound_ms" ]; then
        why="ended $((ended - returned)) ms after main returned"
    elif grep -qi 'unhandled' "$scratch/out" "$scratch/err"; then
        why="Wine reported an unhandled exception"
    fi
    if [ -n "$why" ]; then
        fail_case "$name" "$why"
        echo "  steps: $steps; environment: $*"
        tr -d '\r' <"$scratch/out" | sed 's/^/  out: /'
        tr -d '\r' <"$scratch/err" | sed 's/^/  err: /'
    else
        pass_case "$name" "$(paste -sd ';' <<<"$out" | sed 's/;main returns.*//'); ended $((ended - returned)) ms after main returned, $((ended - started)) ms in all"
    fi
}

s=SYUIRIS_SIM_
enroll=${s}HANG=Sykean_EnrollBothIris
init=${s}HANG=Sykean_InitIris
stop=${s}HANG=Sykean_Stop
# Held past the give-up and released before the exit, the completion it then
# owes due soon after.
later="${s}HANG_MS=1500 ${s}DELAY_MS=100"

# Nothing stuck: also starts Wine's prefix before the timed cases.
check "nothing stuck" "init destroy free"
# A capture whose enroll call never returns.
check "capture stuck for good, then destroy and unload" "init collect-hung held destroy free held" $enroll
# The same call returning after the unload: its enrollment then completes
# into the library the host has freed.
# shellcheck disable=SC2086 # the variables are words
check "capture stuck, returning after the unload" "init collect-hung destroy free held idle completed" \
    $enroll $later
check "init stuck for good, then destroy and unload" "init-hung held destroy free held" $init
# shellcheck disable=SC2086
check "init stuck, returning after the unload" "init-hung destroy free held idle" $init $later
# Nothing destroyed or freed: main returns with the call inside the camera.
check "exit while a capture is stuck" "init collect-hung held" $enroll
check "exit while an init is stuck" "init-hung held" $init
check "exit while a stop is stuck" "init stop-hung held" $stop
check "stop stuck, then destroy and unload" "init stop-hung destroy free held" $stop
# A capture waiting on a thread of the host's for a completion an hour away,
# its stop stuck: main returns with both.
check "exit while a stop of a waiting capture is stuck" "init capture stop-hung held" $stop ${s}DELAY_MS=3600000

finish
