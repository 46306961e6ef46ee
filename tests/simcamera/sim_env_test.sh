#!/usr/bin/env bash
# The simulated camera's environment script, as a host without the control
# API meets it: values read strictly, and a value the camera cannot read
# fails the calls that read it and is named once, in one line on standard
# error; calls held as scripted, and a host that returns from main while one
# is held for good exits all the same.
#   sim_env_test.sh SIM_HOST [WINE_RUN]
set -uo pipefail
host=$1 runner=${2:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
command=()
[ -z "$runner" ] || command+=("$runner")
command+=("$host")
out_file=$scratch/out
[ -z "$runner" ] || out_file=$(wine_path "$out_file")

# run_host STEPS [ENV...]: the host's exit status. A host still running after
# a minute is killed (status 124), so that a call held for good fails the
# test rather than blocks it.
run_host() {
    local steps=$1
    shift
    rm -f "$scratch/out"
    # shellcheck disable=SC2086 # the steps are words
    timeout -k 10 60 env "$@" "${command[@]}" "$out_file" $steps 2>"$scratch/err" </dev/null
}

# check NAME STEPS RESULTS REPORTED [ENV...]
# RESULTS: the host's line for each step, ';' between them. REPORTED: what
# each line of standard error names, NAME="VALUE", in order, '|' between
# them; empty for nothing on standard error. The host must exit with
# $exit_status, 0 unless set for the call.
check() {
    local name=$1 steps=$2 results=$3 reported=$4
    shift 4
    run_host "$steps" "$@"
    local status=$?
    local out err
    out=$(tr -d '\r' <"$scratch/out" 2>/dev/null | paste -sd ';')
    err=$(tr -d '\r' <"$scratch/err")
    local ok=1
    [ "$status" -eq "${exit_status:-0}" ] || ok=0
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
        fail_case "$name" "exit $status"
        echo "  results: $out"
        echo "  expected: $results"
        echo "  stderr: $err"
        echo "  expected to name: $reported"
    else
        pass_case "$name"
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
check "stop delay below 0" "left" "left -90" "${s}STOP_DELAY_MS=\"-1\"" ${s}STOP_DELAY_MS=-1
check "a stop status and a fault from the environment" "handlers both stop wait both stop wait" \
    "handlers 1 1;both 1;stop 1;wait 0;both 1;stop 1;wait 0" "" ${s}STOP_STATUS=0 ${s}FAULT=twice
check "two unreadable variables, each named" "both left" "both -90;left -90" \
    "${s}COMPLETION=\"bogus\"|${s}IMAGES=\"bogus\"" ${s}COMPLETION=bogus ${s}IMAGES=bogus
check "an unreadable setting beats a scripted result" "both" "both -90" "${s}DELAY_MS=\"abc\"" \
    ${s}DELAY_MS=abc ${s}RESULT_Sykean_EnrollBothIris=5

# The eye: name=value items, a comma between two, each name once and each
# value in its range; the fields replace both eyes' defaults, and each eye
# must keep its pupil inside its iris (the right one's iris is 96 pixels,
# its pupil 40; the left one's 102 and 34, centred on x 306).
eye=${s}EYE
for value in bogus=1 Pupil_r=30 pupil_r pupil_r= =30 pupil_r=30, ,pupil_r=30 pupil_r=30,,blur=1 \
    "pupil_r=30, blur=1" pupil_r=30,pupil_r=31 kind=open,blur=1,kind=open pupil_r=abc pupil_r=+30 "pupil_r= 30" \
    "pupil_r=30 " pupil_r=1e1 pupil_r=30.0 kind=OPEN kind=shut kind=0 kind= blur=101 blur=-1 noise=65 \
    reflections=9 lashes=201 upper_lid=101 lower_lid=-1 iris_r=401 pupil_r=1 pupil_x=1281 iris_y=-481 \
    seed=4294967296 seed=-1 iris_r=40 pupil_r=96 pupil_x=400 pupil_y=100 blur=５; do
    shown=$value
    [ "$value" != blur=５ ] || shown='blur=\xef\xbc\x95'
    check "eye $value" "both left" "both -90;left -90" "$eye=\"$shown\"" "$eye=$value"
done
check "an unreadable eye beside another unreadable variable, each named" "right" "right -90" \
    "${s}IMAGES=\"x\"|$eye=\"blur=x\"" ${s}IMAGES=x "$eye=blur=x"
for kind in open closed none blank noise; do
    check "eye kind=$kind" "both" "both 1" "" $never "$eye=kind=$kind"
done
check "every eye field at once" "both" "both 1" "" $never \
    "$eye=kind=noise,pupil_x=300,pupil_y=200,pupil_r=20,iris_x=301,iris_y=199,iris_r=60,upper_lid=0,lower_lid=100,lashes=200,reflections=8,blur=100,noise=64,seed=4294967295"
check "the eye's ranges' ends" "both" "both 1" "" $never \
    "$eye=pupil_x=-640,iris_x=-640,pupil_y=960,iris_y=960,iris_r=400,pupil_r=2,blur=0,noise=0,lashes=0,seed=0"
check "an empty eye is the defaults" "both" "both 1" "" $never "$eye="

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
[ -z "$runner" ] || trace_name=$(wine_path "$trace")
check_trace() {
    local name=$1 steps=$2 traced=$3
    shift 3
    rm -f "$trace"
    run_host "$steps" "$@"
    local status=$?
    local lines
    lines=$(tr -d '\r' <"$trace" 2>/dev/null | paste -sd ';')
    if [ "$status" -ne 0 ] || [ "$lines" != "$traced" ] || [ -s "$scratch/err" ]; then
        fail_case "$name" "exit $status"
        echo "  traced: $lines"
        echo "  expected: $traced"
        echo "  stderr: $(cat "$scratch/err")"
    else
        pass_case "$name"
    fi
}

check_trace "a trace file named outside ASCII" "init stop" $'Sykean_InitIris\t-1\t;Sykean_Stop' \
    "${s}TRACE=$trace_name"
check_trace "a trace file named at run time" "init setenv:${s}TRACE=$trace_name stop" "Sykean_Stop"

# check_hold NAME STEPS RESULTS TOOK TRACED [ENV...]: a camera that holds
# calls. RESULTS as for check, a timed step's milliseconds left out; TOOK,
# for each line, '-' (not timed) or the least its milliseconds must be
# (>=N), ';' between them; TRACED the trace file's lines, ';' between them. Whether a
# call was held is the trace's "hang" line, never a time: an unheld call may
# take as long as a loaded machine makes it.
check_hold() {
    local name=$1 steps=$2 results=$3 took=$4 traced=$5
    shift 5
    rm -f "$trace"
    run_host "$steps" "$@" "${s}TRACE=$trace_name"
    local status=$?
    local lines=() bounds=()
    mapfile -t lines < <(tr -d '\r' <"$scratch/out" 2>/dev/null)
    IFS=';' read -ra bounds <<<"$took"
    local ok=1 out="" i
    [ "${#lines[@]}" -eq "${#bounds[@]}" ] || ok=0
    for i in "${!lines[@]}"; do
        local line=${lines[$i]} bound=${bounds[$i]:--} ms=""
        if [ "$bound" != "-" ]; then
            ms=${line##* }
            line=${line% *}
            case $bound in
            ">="*) [ "$ms" -ge "${bound#>=}" ] || ok=0 ;;
            esac
        fi
        out+="${out:+;}$line"
    done
    local lines_traced
    lines_traced=$(tr -d '\r' <"$trace" 2>/dev/null | paste -sd ';')
    if [ "$status" -ne 0 ] || [ "$out" != "$results" ] || [ "$lines_traced" != "$traced" ] || [ -s "$scratch/err" ]; then
        ok=0
    fi
    if [ "$ok" -eq 0 ]; then
        fail_case "$name" "exit $status"
        echo "  results: $(tr -d '\r' <"$scratch/out" 2>/dev/null | paste -sd ';')"
        echo "  expected: $results, taking $took"
        echo "  traced: $lines_traced"
        echo "  expected: $traced"
        echo "  stderr: $(cat "$scratch/err")"
    else
        pass_case "$name"
    fi
}

# A camera whose calls hang: every operation reads SYUIRIS_SIM_HANG; the one
# it names reads the hold and the count too, at each of its calls, held or
# not.
check "hang not an operation" "handlers init both stop" "handlers -90 -90;init -90;both -90;stop -90" \
    "${s}HANG=\"abc\"" ${s}HANG=abc
check "hang an operation in another case" "init stop" "init -90;stop -90" "${s}HANG=\"sykean_stop\"" \
    ${s}HANG=sykean_stop
check "hang an operation the SDK lacks" "stop" "stop -90" "${s}HANG=\"Sykean_Pause\"" ${s}HANG=Sykean_Pause
check "hang an operation with a space after it" "stop" "stop -90" "${s}HANG=\"Sykean_Stop \"" \
    "${s}HANG=Sykean_Stop "
check "hang an operation in fullwidth letters" "stop" "stop -90" \
    "${s}HANG=\"\xef\xbc\xb3ykean_Stop\"" ${s}HANG=Ｓykean_Stop
check "an unreadable hang beats a scripted result" "stop" "stop -90" "${s}HANG=\"x\"" \
    ${s}HANG=x ${s}RESULT_Sykean_Stop=5
# An unreadable hold or count fails each call of the operation named, and
# no other, and is named once.
hang_stop=${s}HANG=Sykean_Stop
for variable in HANG_MS HANG_CALLS; do
    for value in abc 12abc " 100" +100 -1 1e3 1.5 2147483648 ５０００; do
        shown=$value
        [ "$value" != ５０００ ] || shown='\xef\xbc\x95\xef\xbc\x90\xef\xbc\x90\xef\xbc\x90'
        check "$variable=\"$value\"" "init stop stop" "init 1;stop -90;stop -90" "${s}$variable=\"$shown\"" \
            $hang_stop "${s}$variable=$value"
    done
done
check "an unreadable hold fails even the calls the count leaves alone" "stop" "stop -90" \
    "${s}HANG_MS=\"abc\"" $hang_stop ${s}HANG_MS=abc ${s}HANG_CALLS=0
check "hold and count both unreadable, each named" "stop" "stop -90" \
    "${s}HANG_MS=\"x\"|${s}HANG_CALLS=\"y\"" $hang_stop ${s}HANG_MS=x ${s}HANG_CALLS=y
check "an enroll call failing on the hold" "handlers both left" "handlers 1 1;both -90;left 1" \
    "${s}HANG_MS=\"x\"" ${s}HANG=Sykean_EnrollBothIris ${s}HANG_MS=x $never
check "no hold nor count is read without an operation" "stop" "stop 1" "" \
    ${s}HANG= ${s}HANG_MS=abc ${s}HANG_CALLS=abc
check "the ends of the hold's and the count's ranges" "init stop stop" "init 1;stop 1;stop 1" "" \
    $hang_stop ${s}HANG_MS=2147483647 ${s}HANG_CALLS=0
check "a hold of no time" "stop stop" "stop 1;stop 1" "" $hang_stop ${s}HANG_MS=0 ${s}HANG_CALLS=2147483647

check_hold "the first stop held 300 ms, not the second" "timed:stop timed:stop" \
    "timed:stop 1;timed:stop 1" ">=300;>=0" $'hang\tSykean_Stop;Sykean_Stop;Sykean_Stop' \
    $hang_stop ${s}HANG_MS=300 ${s}HANG_CALLS=1
check_hold "counted from the operation's first call, a hang named at run time" \
    "stop setenv:$hang_stop timed:stop timed:stop" \
    "stop 1;setenv:$hang_stop set;timed:stop 1;timed:stop 1" "-;-;>=300;>=0" \
    $'Sykean_Stop;hang\tSykean_Stop;Sykean_Stop;Sykean_Stop' ${s}HANG_MS=300 ${s}HANG_CALLS=2
check_hold "a held enrollment goes on as scripted" "handlers timed:both wait" \
    "handlers 1 1;timed:both 1;wait -12" "-;>=200;-" \
    $'Sykean_SetEnrollBothCallBack\tset;Sykean_SetEnrollSingleCallBack\tset;hang\tSykean_EnrollBothIris;Sykean_EnrollBothIris\t313233;completion\tboth\t-12' \
    ${s}HANG=Sykean_EnrollBothIris ${s}HANG_MS=200 ${s}COMPLETION=inline ${s}STATUS=-12
# Held for good, the host's main thread goes on and returns.
exit_status=42 check "a host exits with its own code while a call is held for good" \
    "thread:stop held:1 init exit=42" "thread:stop started;held:1 1;init 1" "" $hang_stop
check "empty hold and count: every call held for good" "thread:stop thread:stop held:2 init" \
    "thread:stop started;thread:stop started;held:2 1;init 1" "" $hang_stop ${s}HANG_MS= ${s}HANG_CALLS=

finish
