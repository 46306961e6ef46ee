#!/usr/bin/env bash
# A station's session recorded and replayed: session_host runs STEPS on the
# unchanged library with the recorder in the SDK's place over the simulated
# camera, scripted by the NAME=VALUE variables; then again, in a folder of
# its own, over the camera replaying that trace, and recorded once more.
#   session_replay_test.sh RUNNER HOST OCULANT RECORDER CAMERA same [NAME=VALUE...] -- STEP...
#   session_replay_test.sh RUNNER HOST OCULANT RECORDER CAMERA differs [NAME=VALUE...] -- STEP... -- STEP...
# same: the replay's host prints what the recording's printed (results,
# codes, image paths); its trace has the same calls, arguments, results,
# completions and images (sizes and hashes), and its durations and delays
# are within 150 ms and a tenth of the recording's. differs: the replay runs
# the second STEPs instead and the camera names the first call that differs
# in exactly one line of standard error, EXPECT_EXPECTED and EXPECT_GOT
# (variables of this script) on it. Either way no trace or copy holds the
# client key. RUNNER: the emulator.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
runner=$1 host=$2 oculant=$3 recorder=$4 camera=$5 mode=$6
shift 6
env_vars=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    env_vars+=("$1")
    shift
done
shift
steps=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    steps+=("$1")
    shift
done
replay_steps=("${steps[@]}")
if [ "$mode" == differs ]; then
    shift
    replay_steps=("$@")
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Named in characters the OEM code page cannot write, the traces there too.
base="$scratch/session Łódź 北京"
# Keys that no trace may hold, the replay's another than the recording's.
record_key='Kq7!recorded-key'
replay_key='Zx3!replayed-key'

# station FOLDER: the host, the library, the recorder as SyUIris.dll and the
# camera as SyUIris.real.dll.
station() {
    mkdir -p "$1"
    cp "$host" "$oculant" "$1/"
    cp "$recorder" "$1/SyUIris.dll"
    cp "$camera" "$1/SyUIris.real.dll"
}

# run FOLDER TRACE KEY [NAME=VALUE...] -- STEP...: the host's standard
# output in FOLDER/out, its standard error in FOLDER/err.
run() {
    local folder=$1 trace=$2 key=$3
    shift 3
    local vars=()
    while [ "$1" != "--" ]; do
        vars+=("$1")
        shift
    done
    shift
    env "${vars[@]}" OCULANT_CLIENT_KEY="$key" OCULANT_RECORD_TRACE="$(wine_path "$trace")" \
        OCULANT_RECORD_IMAGES=1 "$runner" "$folder/$(basename "$host")" "$@" >"$folder/out" 2>"$folder/err"
}

record="$base/record" replay="$base/replay"
station "$record"
station "$replay"
recorded="$record/session Łódź.jsonl"
replayed="$replay/session Łódź.jsonl"
run "$record" "$recorded" "$record_key" "${env_vars[@]}" -- "${steps[@]}" ||
    fail "the recording's host exited $?: $(cat "$record/err")"
[ -s "$recorded" ] || fail "no trace was recorded"
# The library's settings count in the replay too; the camera's script is the
# trace alone.
library_vars=()
for var in "${env_vars[@]}"; do
    [[ "$var" == SYUIRIS_SIM_* ]] || library_vars+=("$var")
done
run "$replay" "$replayed" "$replay_key" "${library_vars[@]}" SYUIRIS_SIM_REPLAY="$(wine_path "$recorded")" -- \
    "${replay_steps[@]}" ||
    fail "the replay's host exited $?: $(cat "$replay/err")"

if grep -rlF -e "$record_key" -e "$replay_key" "$base"; then
    fail "a trace holds the client key"
fi

if [ "$mode" == differs ]; then
    lines=$(grep -c "differs" "$replay/err")
    [ "$lines" -eq 1 ] || fail "$lines lines name a difference, not one: $(cat "$replay/err")"
    line=$(grep "differs" "$replay/err")
    for want in "$EXPECT_EXPECTED" "$EXPECT_GOT"; do
        [[ "$line" == *"$want"* ]] || fail "the line does not name $want: $line"
    done
    echo "ok: $line"
    exit 0
fi

diff "$record/out" "$replay/out" >&2 || fail "the replay's host saw another session than the recording's"
grep -q "differs\|replay" "$replay/err" && fail "the camera reported on the replay: $(cat "$replay/err")"
python3 - "$recorded" "$replayed" <<'PY' || fail "the replayed session's trace is not the recorded one's"
import json, sys

def load(path):
    with open(path, encoding="utf-8") as f:
        lines = [json.loads(line) for line in f]
    # A call entered and never returned has its enter line alone.
    calls = {e["n"]: dict(e, result=None, duration=None) for e in lines[1:] if e["event"] == "enter"}
    calls.update({e["n"]: e for e in lines[1:] if e["event"] == "call"})
    calls = [calls[n] for n in sorted(calls)]
    completions = [e for e in lines[1:] if e["event"] == "completion"]
    return calls, completions

def close(a, b, what):
    margin = 150000 + max(a, b) // 10
    if abs(a - b) > margin:
        raise SystemExit(f"{what}: {b} us replayed, {a} us recorded")

(calls_a, done_a), (calls_b, done_b) = load(sys.argv[1]), load(sys.argv[2])
if len(calls_a) != len(calls_b) or len(done_a) != len(done_b):
    raise SystemExit(f"{len(calls_b)} calls and {len(done_b)} completions replayed, "
                     f"{len(calls_a)} and {len(done_a)} recorded")
for a, b in zip(calls_a, calls_b):
    for key in ("op", "args", "result"):
        if a[key] != b[key]:
            raise SystemExit(f"call {a['n']}: {key} {b[key]!r} replayed, {a[key]!r} recorded")
    if a["duration"] is not None:
        close(a["duration"], b["duration"], f"call {a['n']} ({a['op']})'s duration")
for i, (a, b) in enumerate(zip(done_a, done_b)):
    for key in ("kind", "status", "enroll"):
        if a[key] != b[key]:
            raise SystemExit(f"completion {i}: {key} {b[key]!r} replayed, {a[key]!r} recorded")
    images = lambda e: [(image["file"], image["size"], image["sha256"]) for image in e["images"]]
    if images(a) != images(b):
        raise SystemExit(f"completion {i}: images {images(b)} replayed, {images(a)} recorded")
    close(a["delay"], b["delay"], f"completion {i}'s delay")
print(f"{len(calls_a)} calls and {len(done_a)} completions replayed as recorded")
PY
echo "ok: $(tr '\n' ';' <"$record/out")"
