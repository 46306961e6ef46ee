#!/usr/bin/env bash
# The simulated camera's environment script, as a host without the control
# API meets it: values read strictly, and a value the camera cannot read
# fails the calls that read it and is named once, in one line on standard
# error.
#   sim_env_test.sh SIM_HOST [WINE_RUN]
set -uo pipefail
host=$1 runner=${2:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0 passed=0
command=()
[ -z "$runner" ] || command+=("$runner")
command+=("$host")
out_file=$scratch/out
[ -z "$runner" ] || out_file='Z:'$(tr / '\\' <<<"$out_file")

# check NAME STEPS RESULTS REPORTED [ENV...]
# RESULTS: the host's line for each step, ';' between them. REPORTED: what
# each line of standard error names, NAME="VALUE", in order, '|' between
# them; empty for nothing on standard error.
check() {
    local name=$1 steps=$2 results=$3 reported=$4
    shift 4
    rm -f "$scratch/out"
    # shellcheck disable=SC2086 # the steps are words
    env "$@" "${command[@]}" "$out_file" $steps 2>"$scratch/err" </dev/null
    local status=$?
    local out err
    out=$(tr -d '\r' <"$scratch/out" 2>/dev/null | paste -sd ';')
    err=$(tr -d '\r' <"$scratch/err")
    local ok=1
    [ "$status" -eq 0 ] || ok=0
    [ "$out" == "$results" ] || ok=0
    local expected=()
    [ -z "$reported" ] || IFS='|' read -ra expected <<<"$reported"
    local lines=()
    [ -z "$err" ] || mapfile -t lines <<<"$err"
    [ "${#lines[@]}" -eq "${#expected[@]}" ] || ok=0
    local i
    for i in "${!expected[@]}"; do
        local line=${lines[$i]:-}
        [[ "$line" == *"cannot read ${expected[$i]}, expected "* ]] || ok=0
        [[ "$line" == *" call returns -90" ]] || ok=0
    done
    if [ "$ok" -eq 0 ]; then
        echo "FAIL $name: exit $status"
        echo "  results: $out"
        echo "  expected: $results"
        echo "  stderr: $err"
        echo "  expected to name: $reported"
        failures=$((failures + 1))
    else
        echo "ok   $name"
        passed=$((passed + 1))
    fi
}

s=SYUIRIS_SIM_
never=${s}COMPLETION=never

# Enrollments read the delay, the status, the completion and the images.
check "unknown completion" "handlers both left" "handlers 1 1;both -90;left -90" \
    "${s}COMPLETION=\"bogus\"" ${s}COMPLETION=bogus
check "delay not a number" "both right" "both -90;right -90" "${s}DELAY_MS=\"abc\"" ${s}DELAY_MS=abc
check "delay with text after it" "both" "both -90" "${s}DELAY_MS=\"12abc\"" ${s}DELAY_MS=12abc
check "delay with a space before it" "both" "both -90" "${s}DELAY_MS=\" 12\"" "${s}DELAY_MS= 12"
check "delay with a plus sign" "both" "both -90" "${s}DELAY_MS=\"+12\"" ${s}DELAY_MS=+12
check "negative delay" "both" "both -90" "${s}DELAY_MS=\"-1\"" ${s}DELAY_MS=-1
check "delay past the int range" "both" "both -90" "${s}DELAY_MS=\"2147483648\"" ${s}DELAY_MS=2147483648
check "status not a number" "left" "left -90" "${s}STATUS=\"x\"" ${s}STATUS=x
check "status past the int range" "left" "left -90" "${s}STATUS=\"-2147483649\"" ${s}STATUS=-2147483649
check "unknown images" "right" "right -90" "${s}IMAGES=\"bogus\"" ${s}IMAGES=bogus
check "images in capitals" "right" "right -90" "${s}IMAGES=\"BMP\"" ${s}IMAGES=BMP
check "unknown fault" "both" "both -90" "${s}FAULT=\"twice_over\"" ${s}FAULT=twice_over
check "stop status not a number" "left" "left -90" "${s}STOP_STATUS=\"-4x\"" ${s}STOP_STATUS=-4x
check "a stop status and a fault from the environment" "handlers both stop wait both stop wait" \
    "handlers 1 1;both 1;stop 1;wait 0;both 1;stop 1;wait 0" "" ${s}STOP_STATUS=0 ${s}FAULT=twice
check "two unreadable variables, each named" "both left" "both -90;left -90" \
    "${s}COMPLETION=\"bogus\"|${s}IMAGES=\"bogus\"" ${s}COMPLETION=bogus ${s}IMAGES=bogus
check "an unreadable setting beats a scripted result" "both" "both -90" "${s}DELAY_MS=\"abc\"" \
    ${s}DELAY_MS=abc ${s}RESULT_Sykean_EnrollBothIris=5

# A result is read by its own operation alone.
check "result with text after it" "init stop stop" "init 1;stop -90;stop -90" \
    "${s}RESULT_Sykean_Stop=\"12abc\"" ${s}RESULT_Sykean_Stop=12abc
check "result not an integer" "init stop" "init -90;stop 1" "${s}RESULT_Sykean_InitIris=\"1.5\"" \
    ${s}RESULT_Sykean_InitIris=1.5
check "enroll result not an integer" "left both" "left -90;both 1" "${s}RESULT_Sykean_EnrollLeftIris=\"x\"" \
    ${s}RESULT_Sykean_EnrollLeftIris=x $never
check "result past the int range" "stop" "stop -90" "${s}RESULT_Sykean_Stop=\"2147483648\"" \
    ${s}RESULT_Sykean_Stop=2147483648

# Once per variable and value, on one line whatever the value holds.
check "a new value is named again, an old one not" \
    "both setenv:${s}COMPLETION=wrong both setenv:${s}COMPLETION=bogus both" \
    "both -90;setenv:${s}COMPLETION=wrong set;both -90;setenv:${s}COMPLETION=bogus set;both -90" \
    "${s}COMPLETION=\"bogus\"|${s}COMPLETION=\"wrong\"" ${s}COMPLETION=bogus
check "a line break in the value" "both" "both -90" "${s}COMPLETION=\"in\\x0aline\"" $'SYUIRIS_SIM_COMPLETION=in\nline'
check "a quote in the value" "both" "both -90" "${s}COMPLETION=\"a\\x22b\"" "${s}COMPLETION=a\"b"

# Values outside ASCII, given in the environment as UTF-8 (under Wine they
# reach the process as the same characters in UTF-16): no character is taken
# for the digit, sign or letter it resembles, and the value is named by its
# UTF-8 bytes.
check "a word in fullwidth letters" "both" "both -90" \
    "${s}COMPLETION=\"\\xef\\xbd\\x8e\\xef\\xbd\\x85\\xef\\xbd\\x96\\xef\\xbd\\x85\\xef\\xbd\\x92\"" ${s}COMPLETION=ｎｅｖｅｒ
check "a delay in fullwidth digits" "both" "both -90" \
    "${s}DELAY_MS=\"\\xef\\xbc\\x95\\xef\\xbc\\x90\\xef\\xbc\\x90\\xef\\xbc\\x90\"" ${s}DELAY_MS=５０００
check "a status with a fullwidth minus" "left" "left -90" "${s}STATUS=\"\\xef\\xbc\\x8d\\xef\\xbc\\x93\"" \
    ${s}STATUS=－３
check "a result with a minus sign" "init stop" "init -90;stop 1" \
    "${s}RESULT_Sykean_InitIris=\"\\xe2\\x88\\x92\\xef\\xbc\\x95\"" ${s}RESULT_Sykean_InitIris=−５
check "a word with a letter outside ASCII" "right" "right -90" "${s}IMAGES=\"bmp\\xc5\\x82\"" ${s}IMAGES=bmpł

# A change the host makes while it runs counts from the next call, made in
# the process's environment (SetEnvironmentVariableW on Windows, as C# and
# Python hosts make it) or through the C runtime (_putenv).
check "a change at run time" \
    "handlers both setenv:${s}COMPLETION=inline both wait setenv:${s}RESULT_Sykean_Stop=-7 stop setenv:${s}RESULT_Sykean_Stop= stop" \
    "handlers 1 1;both -90;setenv:${s}COMPLETION=inline set;both 1;wait 1;setenv:${s}RESULT_Sykean_Stop=-7 set;stop -7;setenv:${s}RESULT_Sykean_Stop= set;stop 1" \
    "${s}COMPLETION=\"bogus\"" ${s}COMPLETION=bogus
check "a value outside ASCII set at run time" "setenv:${s}DELAY_MS=５ both" "setenv:${s}DELAY_MS=５ set;both -90" \
    "${s}DELAY_MS=\"\\xef\\xbc\\x95\""
check "a change through the C runtime" "putenv:${s}COMPLETION=bogus both putenv:${s}COMPLETION=inline handlers both wait" \
    "putenv:${s}COMPLETION=bogus set;both -90;putenv:${s}COMPLETION=inline set;handlers 1 1;both 1;wait 1" \
    "${s}COMPLETION=\"bogus\""

# What the camera reads, read in silence.
check "every readable value" "handlers both wait stop" "handlers 1 1;both 1;wait -12;stop -7" "" \
    ${s}COMPLETION=inline ${s}DELAY_MS=0 ${s}STATUS=-12 ${s}IMAGES=bmp ${s}RESULT_Sykean_Stop=-7
check "asynchronous, named" "handlers left wait" "handlers 1 1;left 1;wait 2147483647" "" \
    ${s}COMPLETION=async ${s}DELAY_MS=0 ${s}IMAGES=keep ${s}STATUS=2147483647
check "the int range's ends" "init stop" "init -2147483648;stop 2147483647" "" \
    ${s}RESULT_Sykean_InitIris=-2147483648 ${s}RESULT_Sykean_Stop=2147483647 ${s}DELAY_MS=2147483647
check "empty values are the defaults" "handlers right wait stop" "handlers 1 1;right 1;wait 1;stop 1" "" \
    ${s}COMPLETION= ${s}DELAY_MS= ${s}STATUS= ${s}IMAGES= ${s}RESULT_Sykean_Stop=

# check_trace NAME STEPS TRACED [ENV...]: TRACED is the trace file's lines,
# ';' between them. The file is named outside ASCII, in the host's form of
# the path.
trace=$scratch/trace-ł.txt
trace_name=$trace
[ -z "$runner" ] || trace_name='Z:'$(tr / '\\' <<<"$trace")
check_trace() {
    local name=$1 steps=$2 traced=$3
    shift 3
    rm -f "$trace"
    # shellcheck disable=SC2086 # the steps are words
    env "$@" "${command[@]}" "$out_file" $steps 2>"$scratch/err" </dev/null
    local status=$?
    local lines
    lines=$(tr -d '\r' <"$trace" 2>/dev/null | paste -sd ';')
    if [ "$status" -ne 0 ] || [ "$lines" != "$traced" ] || [ -s "$scratch/err" ]; then
        echo "FAIL $name: exit $status"
        echo "  traced: $lines"
        echo "  expected: $traced"
        echo "  stderr: $(cat "$scratch/err")"
        failures=$((failures + 1))
    else
        echo "ok   $name"
        passed=$((passed + 1))
    fi
}

check_trace "a trace file named outside ASCII" "init stop" $'Sykean_InitIris\t-1\t;Sykean_Stop' \
    "${s}TRACE=$trace_name"
check_trace "a trace file named at run time" "init setenv:${s}TRACE=$trace_name stop" "Sykean_Stop"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
