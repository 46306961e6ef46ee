#!/usr/bin/env bash
# oculant-probe against the simulated camera, copied with it into a folder of
# their own (named outside ASCII, with a space), the camera scripted by its
# environment: the probe must name exactly the assumptions the script breaks
# as differing, exactly the expected ones as not tried, hold the rest, exit
# as expected, and write the same verdicts to its JSON document.
#   probe_test.sh PROBE SDK RUNNER EXIT DIFFERS NOT_TRIED [NAME=VALUE...] -- [ARG...]
#   probe_test.sh PROBE SDK RUNNER json-names
# SDK: the file the probe finds under the SDK's name, or '-' for none.
# DIFFERS and NOT_TRIED: ids separated by ',' ('-' for none). RUNNER: the
# emulator, or '-' to run natively. EXIT 2: a usage error, one line on
# standard error and no report. In an ARG, @SDK@ stands for the SDK's path as
# the probe sees it, and @TRACE@ for a trace file in the probe's folder:
# then the trace must name the calls and completions the camera received
# and delivered, in their order, the iris document's client key redacted.
# Whatever the case, the SDK file must come out unchanged.
# json-names: each --json name of a table, run from the probe's folder; a
# name it must refuse exits 2 with the one line that says so and leaves the
# folder as it was, a name it must accept gets the report.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
probe=$1 sdk=$2 runner=$3 want_exit=$4
shift 4
if [ "$want_exit" != json-names ]; then
    want_differs=$1 want_not_tried=$2
    shift 2
fi
env_vars=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    env_vars+=("$1")
    shift
done
[ $# -gt 0 ] && shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
folder="$scratch/probe Łódź 北京"
mkdir -p "$folder"
cp "$probe" "$folder/"
program="$folder/$(basename "$probe")"
json="$folder/report.json"
json_arg=$json
command=()
sdk_name=SyUIris.so
if [ "$runner" != "-" ]; then
    command+=("$runner")
    json_arg=$(wine_path "$json")
    sdk_name=SyUIris.dll
fi
[ "$sdk" == "-" ] || cp "$sdk" "$folder/$sdk_name"
sdk_arg=$folder/$sdk_name
[ "$runner" == "-" ] || sdk_arg=$(wine_path "$sdk_arg")

if [ "$want_exit" == json-names ]; then
    command+=("$program")
    folder_arg=$folder
    [ "$runner" == "-" ] || folder_arg=$(wine_path "$folder")
    # Refused whether or not the file is there: a program's extension in any
    # case, with the trailing dots and spaces Windows drops from a name, in a
    # subfolder (which exists, so that writing there would succeed).
    refused=(SyUIris.dll report.DLL new.exe x.Exe sub/report.dll "$folder_arg/sub/full.Dll"
        "x.dll." "x.dll " "x.exe. .")
    # Written, at the path after the '|': a program's extension that is not
    # the name's last, or that names a folder.
    accepted=("report.json|report.json" "report.dll.json|report.dll.json" "old.dll/report.json|old.dll/report.json")
    if [ "$runner" != "-" ]; then
        # Windows' own reading of a path: either separator, "." and ".."
        # resolved, and a stream's name after ':' written into the file.
        refused+=('sub\new.EXE' 'x.dll\.' 'sub\..\y.dll' 'x.dll:report' 'x.dll::$DATA')
        accepted+=('x.dll\..\back.json|back.json' 'old.dll\inner.json|old.dll/inner.json')
    fi
    mkdir "$folder/sub" "$folder/old.dll"
    run() {
        (cd "$folder" && "${command[@]}" --json "$1" >"$scratch/out" 2>"$scratch/err" </dev/null)
    }
    listing() { (cd "$folder" && find . | sort); }
    for name in "${refused[@]}"; do
        before=$(listing)
        run "$name"
        status=$?
        problems=()
        [ "$status" -eq 2 ] || problems+=("exit $status, expected 2")
        [ ! -s "$scratch/out" ] || problems+=("a report on standard output")
        [ "$(wc -l <"$scratch/err")" -eq 1 ] &&
            tr -d '\r' <"$scratch/err" |
            grep -qE '^oculant-probe: --json ".*" names a program file \(\.(dll|exe)\); give the report another name \(try --help\)$' ||
            problems+=("standard error: $(cat "$scratch/err")")
        [ "$(listing)" == "$before" ] || problems+=("wrote $(comm -13 <(echo "$before") <(listing) | paste -sd ' ')")
        [ ! -e "$folder/$name" ] || problems+=("\"$name\" is there")
        if [ ${#problems[@]} -eq 0 ]; then
            pass_case "refused \"$name\"" "$(cat "$scratch/err")"
        else
            fail_case "--json \"$name\"" "$(IFS=';'; echo "${problems[*]}")"
        fi
    done
    for entry in "${accepted[@]}"; do
        name=${entry%%|*} written=$folder/${entry#*|}
        run "$name"
        status=$?
        problems=()
        [ "$status" -ne 2 ] || problems+=("exit 2: $(cat "$scratch/err")")
        [ ! -s "$scratch/err" ] || problems+=("standard error: $(cat "$scratch/err")")
        python3 -c 'import json, sys; assert json.load(open(sys.argv[1], encoding="utf-8"))["assumptions"]' \
            "$written" 2>/dev/null || problems+=("no report at ${entry#*|}")
        if [ ${#problems[@]} -eq 0 ]; then
            pass_case "wrote \"$name\""
        else
            fail_case "--json \"$name\"" "$(IFS=';'; echo "${problems[*]}")"
        fi
    done
    # The report and the trace in one file would be neither: refused, under
    # any name of that file. A refused report's name leaves the trace's
    # file as it was: an earlier trace kept, none made. Each: the report's
    # name | the trace's | what standard error says | the trace's file there
    # before.
    cases=("same.json|same.json|name the same file|yes" "x.dll|kept.jsonl|names a program file|yes"
        "y.dll|new.jsonl|names a program file|no")
    [ "$runner" == "-" ] || cases+=("Other.JSON|other.json|name the same file|yes")
    for entry in "${cases[@]}"; do
        IFS='|' read -r report trace says there <<<"$entry"
        rm -f "$folder/$trace"
        [ "$there" == no ] || echo "an earlier trace" >"$folder/$trace"
        (cd "$folder" && "${command[@]}" --json "$report" --record "$trace" >"$scratch/out" \
            2>"$scratch/err" </dev/null)
        status=$?
        problems=()
        [ "$status" -eq 2 ] || problems+=("exit $status")
        [ "$(wc -l <"$scratch/err")" -eq 1 ] && grep -q "$says" "$scratch/err" ||
            problems+=("standard error: $(cat "$scratch/err")")
        if [ "$there" == no ]; then
            [ ! -e "$folder/$trace" ] || problems+=("made $trace")
        else
            [ "$(cat "$folder/$trace" 2>/dev/null)" == "an earlier trace" ] || problems+=("changed $trace")
        fi
        if [ ${#problems[@]} -eq 0 ]; then
            pass_case "refused --json $report --record $trace" "$(cat "$scratch/err")"
        else
            fail_case "--json $report --record $trace" "$(IFS=';'; echo "${problems[*]}")"
        fi
    done
    rm -f "$folder/same.json" "$folder/kept.jsonl" "$folder/other.json"
    finish
    exit
fi
trace_file=$folder/trace.jsonl trace_arg=$folder/trace.jsonl recording=
[ "$runner" == "-" ] || trace_arg=$(wine_path "$trace_file")
args=()
for arg in "$@"; do
    [[ "$arg" != *@TRACE@* ]] || recording=1
    arg=${arg//@TRACE@/$trace_arg}
    args+=("${arg//@SDK@/$sdk_arg}")
done
# The camera's own account of what it received, to hold the trace against.
[ -z "$recording" ] || env_vars+=("SYUIRIS_SIM_TRACE=$trace_arg.sim")
command+=("$program" "${args[@]}")
[ "$want_exit" -eq 2 ] || command+=(--json "$json_arg")

env "${env_vars[@]}" "${command[@]}" >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
cat "$scratch/out"
# One case per run: each expectation it breaks is one failure.
failed() { fail_case report "$*"; }

[ "$sdk" == "-" ] || cmp -s "$sdk" "$folder/$sdk_name" || failed "the SDK file was changed"

if [ "$want_exit" -eq 2 ]; then
    [ "$status" -eq 2 ] || failed "exit $status, expected 2"
    [ ! -s "$scratch/out" ] || failed "a report on standard output"
    [ "$(wc -l <"$scratch/err")" -eq 1 ] || failed "standard error not one line: $(cat "$scratch/err")"
    [ ! -e "$json" ] || failed "a JSON document written"
    [ "$failures" -eq 0 ] && echo "ok: $(cat "$scratch/err")"
    exit "$failures"
fi

ids() { grep -E "^$1 " "$scratch/out" | awk '{ print ($1 == "not" ? $3 : $2) }' | sort | paste -sd, | sed 's/^$/-/'; }
sorted() { tr , '\n' <<<"$1" | sort | paste -sd, ; }

[ "$status" -eq "$want_exit" ] || failed "exit $status, expected $want_exit"
[ ! -s "$scratch/err" ] || failed "standard error: $(cat "$scratch/err")"
[ "$(ids differs)" == "$(sorted "$want_differs")" ] || failed "differs: $(ids differs), expected $want_differs"
[ "$(ids 'not tried')" == "$(sorted "$want_not_tried")" ] || failed "not tried: $(ids 'not tried'), expected $want_not_tried"
[ "$(grep -cE '^(holds|differs|not tried) ' "$scratch/out")" -eq 20 ] || failed "not one line for each of the 20 assumptions"

# The document says what the lines say.
python3 - "$json" "$scratch/out" <<'PY' || failed "the JSON document differs from the report"
import json, sys
document = json.load(open(sys.argv[1], encoding="utf-8"))
lines = [l for l in open(sys.argv[2], encoding="utf-8") if l.startswith(("holds ", "differs ", "not tried "))]
seen = [("not tried" if l.startswith("not tried") else l.split()[0], l.split()[2 if l.startswith("not") else 1]) for l in lines]
assert [(a["verdict"], a["id"]) for a in document["assumptions"]] == seen, (document, seen)
assert document["holds"] == all(v != "differs" for v, _ in seen)
for a, l in zip(document["assumptions"], lines):
    assert l.rstrip("\r\n").endswith(a["assumption"] + ": " + a["evidence"]), (a, l)
PY
if [ -n "$recording" ]; then
    python3 - "$trace_file" "$trace_file.sim" <<'PY' || failed "the trace differs from what the camera received"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
assert lines[0]["format"] == "oculant-sdk-trace" and lines[0]["recorder"].startswith("oculant-probe "), lines[0]
calls = sorted((l for l in lines[1:] if l["event"] == "call"), key=lambda l: l["n"])
assert [c["n"] for c in calls] == list(range(len(calls))), calls
sim = [l.rstrip("\r\n").split("\t") for l in open(sys.argv[2], encoding="utf-8")]
received = [l[0] for l in sim if l[0] not in ("completion", "hang")]
assert [c["op"] for c in calls] == received, ([c["op"] for c in calls], received)
delivered = [l for l in sim if l[0] == "completion"]
completions = [l for l in lines[1:] if l["event"] == "completion"]
assert len(completions) == len(delivered), (completions, delivered)
iris = [c["args"][0] for c in calls if c["op"] == "Sykean_SetIrisParams"]
assert iris and all('"client_key":"<redacted>"' in d for d in iris), iris
key = [bytes.fromhex(l[1]).decode() for l in sim if l[0] == "Sykean_SetIrisParams"][0]
key = json.loads(key)["client_key"]
assert key not in open(sys.argv[1], encoding="utf-8").read(), key
# With OCULANT_RECORD_IMAGES=1, each image found has its copy beside the trace.
import hashlib, os
images = [i for c in completions for i in c["images"] if i["size"] is not None]
assert images, "no image was found at a completion"
for image in images:
    assert image["copy"], image
    copy = open(os.path.join(os.path.dirname(sys.argv[1]), image["copy"]), "rb").read()
    assert hashlib.sha256(copy).hexdigest() == image["sha256"], image
PY
fi
[ "$failures" -eq 0 ] || exit 1
echo "ok"
