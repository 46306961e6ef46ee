#!/usr/bin/env bash
# The demo host's outcomes: what it prints on each stream and its exit code.
#   demo_test.sh WINE_RUN OCULANT_CAPTURE_EXE
set -uo pipefail
wine_run=$1 demo=$2
images='Z:'$(dirname "$demo" | tr / '\\')'\images\'
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0 passed=0

# check NAME EXPECTED_EXIT EXPECTED_STDOUT STDERR_PATTERN [ENV...] -- ARGS...
# An empty STDERR_PATTERN means nothing on standard error.
check() {
    local name=$1 exit_expected=$2 out_expected=$3 err_pattern=$4
    shift 4
    local env=()
    while [ "$1" != "--" ]; do env+=("$1"); shift; done
    shift
    env "${env[@]}" "$wine_run" "$demo" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
    local status=$?
    local out err
    out=$(tr -d '\r' <"$scratch/out")
    err=$(tr -d '\r' <"$scratch/err")
    local ok=1
    [ "$status" -eq "$exit_expected" ] || ok=0
    [ "$out" == "$out_expected" ] || ok=0
    if [ -z "$err_pattern" ]; then
        [ -z "$err" ] || ok=0
    else
        grep -Eq -- "$err_pattern" <<<"$err" || ok=0
    fi
    # A failure is one line on standard error.
    if [ "$exit_expected" -eq 1 ] && [ "$(wc -l <<<"$err")" -ne 1 ]; then ok=0; fi
    if [ "$ok" -eq 0 ]; then
        echo "FAIL $name: exit $status (expected $exit_expected)"
        echo "  stdout: $out"
        echo "  expected: $out_expected"
        echo "  stderr: $err"
        failures=$((failures + 1))
    else
        echo "ok   $name"
        passed=$((passed + 1))
    fi
}

left="left: ${images}enroll_left_irisimage_step0.bmp"
right="right: ${images}enroll_right_irisimage_step0.bmp"
fast=SYUIRIS_SIM_DELAY_MS=100

check "both eyes by default" 0 "$left"$'\n'"$right" '' $fast --
check "left eye" 0 "$left" '' $fast -- --eye left
check "right eye as a number" 0 "$right" '' $fast -- --eye 2
check "time-out" 1 "" 'no completion from the camera within 1 s \(error 50003\)$' \
    SYUIRIS_SIM_COMPLETION=never -- --timeout 1
check "bad eye mode" 1 "" 'eye mode 7 is not .*\(error 50001\)$' $fast -- --eye 7
check "image missing" 1 "" 'image is missing or empty \(error 50002\)$' $fast SYUIRIS_SIM_IMAGES=none --
check "failed completion" 1 "" 'failure \(error 12\)$' $fast SYUIRIS_SIM_STATUS=-12 --
check "refused initialisation" 1 "" 'could not be initialised \(error 5\)$' \
    SYUIRIS_SIM_RESULT_Sykean_InitIris=-5 -- --init -1
check "stopped capture" 1 "" 'stopped.*\(error 4\)$' SYUIRIS_SIM_DELAY_MS=600000 -- --stop-after 300 --timeout 60
check "unknown eye" 2 "" 'cannot use --eye sideways' -- --eye sideways

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
