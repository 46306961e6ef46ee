#!/usr/bin/env bash
# The demo host's outcomes: what it prints on each stream and its exit code.
#   demo_test.sh WINE_RUN OCULANT_CAPTURE_EXE
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
wine_run=$1 demo=$2
images=$(wine_path "$(dirname "$demo")")'\images\'
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# [limit=SECONDS] [quality=PATTERN] check NAME EXPECTED_EXIT EXPECTED_STDOUT STDERR_PATTERN [ENV...] -- ARGS...
# An empty STDERR_PATTERN means nothing on standard error; otherwise standard
# error is one line, matching it. With limit, the demo must also have exited
# within that many seconds; it is stopped a little after. EXPECTED_STDOUT is
# the lines that are not indented; under each path the demo prints its
# image's quality, indented, whose first line must match PATTERN (by
# default a score) and which is followed by the measures when it is one.
check() {
    local name=$1 exit_expected=$2 out_expected=$3 err_pattern=$4
    shift 4
    local env=()
    while [ "$1" != "--" ]; do env+=("$1"); shift; done
    shift
    local limit=${limit:-} runner=()
    [ -z "$limit" ] || runner=(timeout -k 5 $((limit + 5)))
    local started
    started=$(date +%s%N)
    "${runner[@]}" env "${env[@]}" "$wine_run" "$demo" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
    local status=$?
    local elapsed_ms=$((($(date +%s%N) - started) / 1000000))
    local out err
    out=$(tr -d '\r' <"$scratch/out")
    err=$(tr -d '\r' <"$scratch/err")
    local ok=1
    [ "$status" -eq "$exit_expected" ] || ok=0
    if [[ "$out_expected" == usage:* ]]; then
        [ "$out" == "$out_expected" ] || ok=0
    else
        [ "$(grep -v '^  ' <<<"$out")" == "$out_expected" ] || ok=0
        local quality_pattern=${quality:-'^  quality: [0-9]+ of 100$'} scores
        scores=$(grep '^  quality: ' <<<"$out")
        [ "$(grep -c '^[a-z]*: ' <<<"$out")" -eq "$(grep -c . <<<"$scores")" ] || ok=0
        if [ -n "$scores" ] && grep -Evq -- "$quality_pattern" <<<"$scores"; then ok=0; fi
        [ "$(grep -Ec '^  usable iris area [0-9.]+ %' <<<"$out")" -eq "$(grep -c '^  quality: [0-9]' <<<"$out")" ] ||
            ok=0
    fi
    if [ -z "$err_pattern" ]; then
        [ -z "$err" ] || ok=0
    else
        grep -Eq -- "$err_pattern" <<<"$err" || ok=0
        [ "$(wc -l <<<"$err")" -eq 1 ] || ok=0
    fi
    # Every failure says so on standard error.
    if [ "$exit_expected" -ne 0 ] && [ -z "$err_pattern" ]; then ok=0; fi
    if [ -n "$limit" ] && [ "$elapsed_ms" -ge $((limit * 1000)) ]; then ok=0; fi
    if [ "$ok" -eq 0 ]; then
        fail_case "$name" "exit $status (expected $exit_expected) after $elapsed_ms ms${limit:+ (at most ${limit} s)}"
        echo "  stdout: $out"
        echo "  expected: $out_expected"
        echo "  stderr: $err"
    else
        pass_case "$name"
    fi
}

left="left: ${images}enroll_left_irisimage_step0.bmp"
right="right: ${images}enroll_right_irisimage_step0.bmp"
fast=SYUIRIS_SIM_DELAY_MS=100
usage='usage: oculant-capture [--eye left|right|both|N] [--timeout SECONDS] [--init VALUE] [--stop-after MS]
  --eye         which eyes to capture (default both)
  --timeout     longest wait for the camera, in seconds (default 20)
  --init        the value passed to InitIris (default 0)
  --stop-after  call StopCollect from a second thread this many ms into the capture
  --help, -h    print this and exit'
refused_stop=SYUIRIS_SIM_RESULT_Sykean_Stop=-7

check "both eyes by default" 0 "$left"$'\n'"$right" '' $fast --
check "left eye" 0 "$left" '' $fast -- --eye left
check "right eye as a number" 0 "$right" '' $fast -- --eye 2
check "time-out" 1 "" 'no completion from the camera within 1 s \(error 50003\)$' \
    SYUIRIS_SIM_COMPLETION=never -- --timeout 1
check "bad eye mode" 1 "" 'eye mode 7 is not .*\(error 50001\)$' $fast -- --eye 7
# The quality of what the camera saw, under each path.
quality='^  quality: none, no pupil or no iris was found in the image \(error 50015\)$' \
    check "a closed eye has no quality" 0 "$left"$'\n'"$right" '' $fast SYUIRIS_SIM_EYE=kind=closed --
# From a folder whose name code page 437 cannot write: the path the class
# hands over loses those characters, the quality report must not.
odd="$scratch/Łódź 表示"
mkdir -p "$odd" && cp "$demo" "$(dirname "$demo")/Oculant.dll" "$(dirname "$demo")/SyUIris.dll" "$odd/"
odd_out=$(env $fast "$wine_run" "$odd/$(basename "$demo")" --eye left 2>&1 </dev/null | tr -d '\r')
if grep -Eq '^  quality: [0-9]+ of 100$' <<<"$odd_out"; then
    pass_case "the quality from a folder code page 437 cannot write"
else
    fail_case "the quality from a folder code page 437 cannot write" "no score"
    echo "  output: $odd_out"
fi
# What the README and docs/demo.md show the demo printing on the default eyes
# is what it prints: the left eye's report whole, the right eye's path and
# score (the documents cut the rest), the folder aside.
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
printed_block() {
    awk '/^    left: /{on=1} on && /^      \.\.\.$/{exit} on{print substr($0, 5)}' "$1" |
        sed 's|^\([a-z]*\): .*\\images\\|\1: IMAGES\\|'
}
demo_block=$(env $fast "$wine_run" "$demo" </dev/null 2>/dev/null | tr -d '\r' |
    sed 's|^\([a-z]*\): .*\\images\\|\1: IMAGES\\|' | awk '/^right: /{right=1} {print} right && /quality/{exit}')
for document in README.md docs/demo.md; do
    shown=$(printed_block "$source_dir/$document")
    if [ -n "$shown" ] && [ "$shown" == "$demo_block" ]; then
        pass_case "$document shows what the demo prints"
    else
        fail_case "$document shows what the demo prints" "the lines differ"
        diff <(echo "$shown") <(echo "$demo_block") | sed 's/^/  /'
    fi
done
check "image missing" 1 "" 'image is missing or empty \(error 50002\)$' $fast SYUIRIS_SIM_IMAGES=none --
check "failed completion" 1 "" 'failure \(error 12\)$' $fast SYUIRIS_SIM_STATUS=-12 --
check "refused initialisation" 1 "" 'could not be initialised \(error 5\)$' \
    SYUIRIS_SIM_RESULT_Sykean_InitIris=-5 -- --init -1
stopped_failure='the camera ended the capture with a failure after StopCollect was accepted'
stopped_before='the capture was stopped before its enrollment began, or its reader was destroyed during it \(error 50009\)'
check "stopped capture" 1 "" "^oculant-capture: $stopped_failure \\(error 4\\)\$" \
    SYUIRIS_SIM_DELAY_MS=600000 -- --stop-after 300 --timeout 60
# A stop at 0 ms may come before the capture (changing nothing of it), before
# its enrollment (which it then never makes), or after: the line claims the
# stop only when it is the stop's doing.
check "failed completion after a stop at 0 ms" 1 "" \
    "^oculant-capture: (($stopped_failure|the camera refused the capture or reported a failure) \\(error 3\\)|$stopped_before)\$" \
    SYUIRIS_SIM_COMPLETION=inline SYUIRIS_SIM_STATUS=-3 -- --stop-after 0
# A stop 20 ms into the capture ends it, before its enrollment or during it.
# The demo counts from just before it calls CollectIris: a stop that came
# before the call would belong to no capture, and on a loaded machine the
# call can be a few milliseconds late.
check "a stop 20 ms into the capture ends it" 1 "" \
    "^oculant-capture: ($stopped_failure \\(error 4\\)|$stopped_before)\$" -- --stop-after 20
# Every camera document held for a second (InitIris sends them too): a stop
# 300 ms into the capture comes before its enroll call.
check "a stop while the documents are sent" 1 "" "^oculant-capture: $stopped_before\$" \
    SYUIRIS_SIM_HANG=Sykean_SetCameraParams SYUIRIS_SIM_HANG_MS=1000 -- --stop-after 300
check "refused stop, the capture completes" 0 "$left"$'\n'"$right" \
    '^oculant-capture: StopCollect was refused \(error 7\)$' $refused_stop SYUIRIS_SIM_DELAY_MS=3000 -- --stop-after 100
check "refused stop, then the time-out" 1 "" \
    '^oculant-capture: no completion from the camera within 2 s \(error 50003\); StopCollect was refused \(error 7\)$' \
    $refused_stop SYUIRIS_SIM_COMPLETION=never -- --stop-after 100 --timeout 2

# The call bound (OCULANT_SDK_CALL_TIMEOUT_MS): a call the camera's SDK never
# returns from is given up at the bound and named, and the demo exits though
# the call is still held.
hung_line() { echo "^oculant-capture: the camera's SDK did not return from $1 within $2 \\(error 50007\\)\$"; }
limit=10 check "hung enroll call, 500 ms bound" 1 "" "$(hung_line Sykean_EnrollBothIris '500 ms')" \
    SYUIRIS_SIM_HANG=Sykean_EnrollBothIris OCULANT_SDK_CALL_TIMEOUT_MS=500 --
limit=10 check "hung initialisation, a bound of whole seconds" 1 "" "$(hung_line Sykean_InitIris '1 s')" \
    SYUIRIS_SIM_HANG=Sykean_InitIris OCULANT_SDK_CALL_TIMEOUT_MS=1000 --
# A stop the SDK never returns from: the capture still ends at its time-out.
hung_stop="StopCollect failed: the camera's SDK did not return from Sykean_Stop within 500 ms \\(error 50007\\)"
limit=10 check "hung stop, then the time-out" 1 "" \
    "^oculant-capture: no completion from the camera within 2 s \\(error 50003\\); $hung_stop\$" \
    SYUIRIS_SIM_HANG=Sykean_Stop OCULANT_SDK_CALL_TIMEOUT_MS=500 SYUIRIS_SIM_COMPLETION=never \
    -- --stop-after 100 --timeout 2
bad_setting='^oculant-capture: OCULANT_SDK_CALL_TIMEOUT_MS must be a whole number of milliseconds from 100 to 3600000 \(error 50008\)$'
check "a call bound that is not a number" 1 "" "$bad_setting" OCULANT_SDK_CALL_TIMEOUT_MS=abc --
check "a call bound below the range" 1 "" "$bad_setting" OCULANT_SDK_CALL_TIMEOUT_MS=99 --
check "a call bound of an hour, the most there is" 0 "$left" '' $fast OCULANT_SDK_CALL_TIMEOUT_MS=3600000 -- --eye left

# Usage errors: exit 2 and one line; --help wherever it comes first.
check "help" 0 "$usage" '' -- --help
check "help, short" 0 "$usage" '' -- -h
check "help after an option" 0 "$usage" '' -- --eye left --help
check "unknown eye" 2 "" '^oculant-capture: cannot use --eye "sideways" \(try --help\)$' -- --eye sideways
check "unknown option leaves the next argument alone" 2 "" \
    '^oculant-capture: unknown option "--bogus" \(try --help\)$' -- --bogus --eye left
check "an argument that is no option" 2 "" '^oculant-capture: unknown option "left" \(try --help\)$' -- left
check "option without its value" 2 "" '^oculant-capture: --timeout needs a value \(try --help\)$' -- --eye left --timeout
check "negative stop-after" 2 "" '^oculant-capture: cannot use --stop-after "-1" \(try --help\)$' -- --stop-after -1
check "time-out not a whole number" 2 "" '^oculant-capture: cannot use --timeout "5s" \(try --help\)$' -- --timeout 5s
check "an error before --help" 2 "" '^oculant-capture: unknown option "--bogus" \(try --help\)$' -- --bogus --help
# An argument is shown between quotes, so that an empty one shows, and with
# each control character as '?', so that the error stays one line.
check "an empty argument" 2 "" '^oculant-capture: unknown option "" \(try --help\)$' -- ''
check "an empty value" 2 "" '^oculant-capture: cannot use --eye "" \(try --help\)$' -- --eye ''
check "control characters in an argument" 2 "" '^oculant-capture: unknown option "a\?b\?" \(try --help\)$' \
    -- $'a\tb\x7f'
check "control characters in a value" 2 "" '^oculant-capture: cannot use --init "1\?2" \(try --help\)$' \
    -- --init $'1\n2'
# Arguments as typed: no code page's best fit turns a look-alike into a value
# the demo takes (an l with a stroke into l, a fullwidth 5 into 5), and the
# error shows them as UTF-8.
check "a look-alike of a value" 2 "" '^oculant-capture: cannot use --eye "łeft" \(try --help\)$' -- --eye 'łeft'
check "a fullwidth digit" 2 "" '^oculant-capture: cannot use --timeout "５" \(try --help\)$' -- --timeout '５'
check "a non-ASCII option" 2 "" '^oculant-capture: unknown option "--ëye" \(try --help\)$' -- --ëye left

finish
