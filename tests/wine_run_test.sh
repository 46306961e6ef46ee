#!/usr/bin/env bash
# The Wine wrapper starts a program once more only when Wine could not start
# it (any exit within 35 ms, or exit 53 within a second), and logs it; a
# program that ran and failed fails once. Runs the wrapper's template
# against a stand-in `wine` that exits as each case scripts.
#   wine_run_test.sh WRAPPER_TEMPLATE
set -uo pipefail
template=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
sed "s|@OCULANT_WINEPREFIX@|$work/prefix|" "$template" >"$work/wine-run"
chmod +x "$work/wine-run"
# A prefix made and a server running: the wrapper goes straight to the run.
mkdir -p "$work/prefix" && touch "$work/prefix/.oculant-ready"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/wineserver"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/wineboot"
# Executable, or the search finds Wine's own, which boots a prefix and
# leaves its server and services running.
chmod +x "$work/bin/wineserver" "$work/bin/wineboot"
# The stand-in: each call takes the next "status delay" line of the script.
cat >"$work/bin/wine" <<'STANDIN'
#!/bin/sh
# Shell builtins only, but for the sleep: a quick exit stays well under 35 ms.
n=0
[ -f "$SCRIPT.count" ] && read -r n <"$SCRIPT.count"
n=$((n + 1))
echo "$n" >"$SCRIPT.count"
i=0
while read -r status delay; do
    i=$((i + 1))
    [ "$i" -eq "$n" ] && break
done <"$SCRIPT"
[ "$delay" = 0 ] || sleep "$delay"
exit "$status"
STANDIN
chmod +x "$work/bin/wine"

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# name | the stand-in's exits, "status delay" per call | the wrapper's exit | calls
check() {
    local name=$1 script=$2 expected=$3 calls=$4
    printf '%b' "$script" >"$work/script"
    rm -f "$work/script.count" "$work/prefix.log"
    PATH="$work/bin:$PATH" SCRIPT="$work/script" "$work/wine-run" program.exe
    local status=$? made
    made=$(cat "$work/script.count")
    local logged=0
    if [ "$calls" -eq 2 ]; then grep -q 'started again: program.exe' "$work/prefix.log" || logged=1; fi
    if [ "$status" -ne "$expected" ] || [ "$made" -ne "$calls" ] || [ "$logged" -ne 0 ]; then
        fail_case "$name" "exit $status (expected $expected), $made runs (expected $calls)"
    else
        pass_case "$name"
    fi
}

check "a loader failure is started again" '1 0\n0 0\n' 0 2
check "a DLL not found is started again" '53 0.2\n0 0\n' 0 2
check "a fast failure that comes back fails" '3 0\n3 0\n' 3 2
check "a program that ran and failed fails once" '1 0.1\n0 0\n' 1 1
check "a success runs once" '0 0\n' 0 1
# Only the stand-ins ran: Wine's own would have made the prefix's devices.
if [ -e "$work/prefix/dosdevices" ]; then
    fail_case "only the stand-ins run" "Wine's own tools made a prefix in $work/prefix"
else
    pass_case "only the stand-ins run"
fi
finish
