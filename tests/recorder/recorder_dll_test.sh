#!/usr/bin/env bash
# The recorder DLL under Wine, in a host's folder as a station installs it
# (SyUIris.dll the recorder, SyUIris.real.dll the simulated camera beside
# it), the host run from another folder: it loads the real SDK by its full
# path beside itself, never a decoy SyUIris.real.dll from the current folder
# or PATH; OCULANT_RECORD_SDK names one elsewhere (a relative name from the
# recorder's folder, not the current one); without a real SDK, or
# with the recorder itself as one, every call returns -97 and standard error
# says why in one line; without OCULANT_RECORD_TRACE nothing is written.
#   recorder_dll_test.sh WINE_RUN SIM_HOST RECORDER_DLL SIM_DLL
set -uo pipefail
runner=$1 host=$2 recorder=$3 sim=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

station="$scratch/station Łódź 北京" elsewhere="$scratch/elsewhere" decoys="$scratch/decoys"
mkdir -p "$station" "$elsewhere" "$decoys"
cp "$host" "$station/"
cp "$recorder" "$station/SyUIris.dll"
# A decoy that cannot forward: the recorder under the real one's name.
cp "$recorder" "$decoys/SyUIris.real.dll"
cp "$sim" "$elsewhere/real camera é.dll"
program="$station/$(basename "$host")"
trace="$scratch/trace Łódź 北京.jsonl"

# run NAME RESULTS ERROR [ENV...]: the host's steps from the decoys' folder,
# that folder on PATH (Wine's WINEPATH). RESULTS: its lines, ';' between them, which name the
# steps (a completion waited for only where one is expected). ERROR: a
# pattern standard error's one line must match, or empty for none.
run() {
    local name=$1 results=$2 error=$3
    shift 3
    local steps
    steps=$(tr ';' '\n' <<<"$results" | cut -d' ' -f1 | paste -sd' ')
    rm -f "$trace" "$scratch/out"
    # shellcheck disable=SC2086 # the steps are words
    (cd "$decoys" && timeout -k 10 60 env WINEPATH="$(wine_path "$decoys")" "$@" "$runner" "$program" "$(wine_path "$scratch/out")" \
        $steps 2>"$scratch/err" </dev/null)
    local out err problems=()
    out=$(tr -d '\r' <"$scratch/out" 2>/dev/null | paste -sd ';')
    err=$(tr -d '\r' <"$scratch/err" | grep -v '^[0-9a-f]*:\(fixme\|err\):' || true)
    [ "$out" == "$results" ] || problems+=("results $out, expected $results")
    # shellcheck disable=SC2053 # ERROR is a pattern
    if [ -z "$error" ]; then
        [ -z "$err" ] || problems+=("standard error: $err")
    else
        [ "$(wc -l <<<"$err")" -eq 1 ] && [[ "$err" == $error ]] || problems+=("standard error: $err")
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        pass_case "$name" "$err"
        return 0
    fi
    fail_case "$name" "$(IFS=';'; echo "${problems[*]}")"
    return 1
}

# The trace's calls, in their order of entry, and its completions' count.
summary() {
    python3 - "$trace" <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
calls = sorted((l for l in lines[1:] if l["event"] == "call"), key=lambda l: l["n"])
print(lines[0]["recorder"].split()[0], ",".join(c["op"][7:] + "=" + str(c["result"]) for c in calls),
      sum(l["event"] == "completion" for l in lines[1:]))
PY
}
recorded="oculant-recorder SetEnrollBothCallBack=1,SetEnrollSingleCallBack=1,SetIrisParams=1,InitIris=1,EnrollLeftIris=1,Stop=1 1"
worked="handlers 1 1;iris 1;init 1;left 1;wait 1;stop 1"
failed="handlers -97 -97;iris -97;init -97;left -97;stop -97"

cp "$sim" "$station/SyUIris.real.dll"
if run beside "$worked" "" OCULANT_RECORD_TRACE="$(wine_path "$trace")"; then
    [ "$(summary)" == "$recorded" ] || fail_case "beside: the trace" "$(summary)"
fi
run "without a trace" "$worked" ""
[ ! -e "$trace" ] || fail_case "without a trace" "a trace was written"
rm "$station/SyUIris.real.dll"

if run "named by OCULANT_RECORD_SDK" "$worked" "" OCULANT_RECORD_TRACE="$(wine_path "$trace")" \
    OCULANT_RECORD_SDK="$(wine_path "$elsewhere/real camera é.dll")"; then
    [ "$(summary)" == "$recorded" ] || fail_case "named by OCULANT_RECORD_SDK: the trace" "$(summary)"
fi
# A device path is a full path too.
if run "named by a device path" "$worked" "" OCULANT_RECORD_TRACE="$(wine_path "$trace")" \
    OCULANT_RECORD_SDK="\\\\?\\$(wine_path "$elsewhere/real camera é.dll")"; then
    [ "$(summary)" == "$recorded" ] || fail_case "named by a device path: the trace" "$(summary)"
fi
# A relative name from the recorder's folder, never from the current one,
# where a decoy of the same name stands.
mkdir -p "$station/sub" "$decoys/sub"
cp "$sim" "$station/sub/real camera.dll"
cp "$recorder" "$decoys/sub/real camera.dll"
if run "a relative name, from the recorder's folder" "$worked" "" OCULANT_RECORD_TRACE="$(wine_path "$trace")" \
    OCULANT_RECORD_SDK='sub\real camera.dll'; then
    [ "$(summary)" == "$recorded" ] || fail_case "a relative name: the trace" "$(summary)"
fi
rm -r "$station/sub"
run "no real SDK" "$failed" "*cannot load the real SDK*SyUIris.real.dll*every call returns -97" \
    OCULANT_RECORD_TRACE="$(wine_path "$trace")"
[ ! -e "$trace" ] || fail_case "no real SDK" "a trace was written"
run "itself as the real SDK" "$failed" "*is this recorder itself; every call returns -97" \
    OCULANT_RECORD_SDK="$(wine_path "$station/SyUIris.dll")"
finish
