#!/usr/bin/env bash
# The Wine wrapper starts a program once more only when Wine says it could
# not start it, logs it, and shows one run's output; a program that ran and
# failed, however quickly, fails once. Runs the wrapper's template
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
# The stand-in: each call takes the next "status|standard output|standard
# error" line of the script (texts as printf's %b reads them), with no delay:
# a quick exit is as quick as a shell's.
cat >"$work/bin/wine" <<'STANDIN'
#!/bin/sh
n=0
[ -f "$SCRIPT.count" ] && read -r n <"$SCRIPT.count"
n=$((n + 1))
echo "$n" >"$SCRIPT.count"
i=0
while IFS='|' read -r status out err; do
    i=$((i + 1))
    [ "$i" -eq "$n" ] && break
done <"$SCRIPT"
[ -z "$out" ] || printf '%b' "$out"
[ -z "$err" ] || printf '%b' "$err" >&2
exit "$status"
STANDIN
chmod +x "$work/bin/wine"

. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
# Wine's own lines for a process that got no address space, and for a DLL
# that did not load, as Wine 8 prints them.
no_space='err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018\n'
no_dll='04c4:err:module:import_dll Library Oculant.dll (which is needed by L"program.exe") not found\n04c4:err:module:LdrInitializeThunk Importing dlls for L"program.exe" failed, status c0000135\n'
# A text as a field of the stand-in's script: escaped once more.
field() { printf '%s' "${1//\\/\\\\}"; }
# name | the stand-in's calls, one line each | the wrapper's exit | calls |
# its standard output | its standard error (both as %b reads them)
check() {
    local name=$1 script=$2 expected=$3 calls=$4 out=$5 err=$6
    printf '%b' "$script" >"$work/script"
    rm -f "$work/script.count" "$work/prefix.log"
    PATH="$work/bin:$PATH" SCRIPT="$work/script" "$work/wine-run" program.exe >"$work/out" 2>"$work/err"
    local status=$? made why=""
    made=$(cat "$work/script.count")
    if [ "$status" -ne "$expected" ]; then
        why="exit $status (expected $expected)"
    elif [ "$made" -ne "$calls" ]; then
        why="$made runs (expected $calls)"
    elif [ "$(cat "$work/out")" != "$(printf '%b' "$out")" ]; then
        why="standard output $(od -c <"$work/out" | head -n 3)"
    elif [ "$(cat "$work/err")" != "$(printf '%b' "$err")" ]; then
        why="standard error $(od -c <"$work/err" | head -n 3)"
    elif [ "$calls" -eq 2 ] && ! grep -q 'not started, started again: program.exe' "$work/prefix.log"; then
        why="the second start was not logged"
    fi
    if [ -n "$why" ]; then
        fail_case "$name" "$why"
    else
        pass_case "$name"
    fi
}

check "a usage error at once runs once, its line seen once" '2||usage: program [--x]\\n\n2||usage: program [--x]\\n\n' \
    2 1 '' 'usage: program [--x]\n'
check "an exit 1 with no output at once runs once" '1||\n0|ran|\n' 1 1 '' ''
check "a program that ran and failed fails once" '3|partial\\n|it failed\\n\n0||\n' 3 1 'partial\n' 'it failed\n'
check "a success runs once, its output whole" '0|line 1\\r\\nline 2|last\\n\n' 0 1 'line 1\r\nline 2' 'last\n'
check "a process without address space is started again, shown once" "1||$(field "$no_space")\n0|ran\\\\n|fine\\\\n\n" \
    0 2 'ran\n' 'fine\n'
check "a DLL not found is started again, and said when it stays so" "53||$(field "$no_dll")\n53||$(field "$no_dll")\n" 53 2 '' "$no_dll"
check "a DLL not found once is started again" "53||$(field "$no_dll")\n0||\n" 0 2 '' ''
check "a start failure that comes back fails once more, said" "1||$(field "$no_space")\n1||$(field "$no_space")\n" 1 2 '' "$no_space"
# Wine's lines in a program that ran are never the program's output.
check "Wine's module lines of a run that started are not shown" "5|out\\\\n|0030:err:module:x\\\\nown\\\\n\n" \
    5 1 'out\n' 'own\n'
# Only the stand-ins ran: Wine's own would have made the prefix's devices.
if [ -e "$work/prefix/dosdevices" ]; then
    fail_case "only the stand-ins run" "Wine's own tools made a prefix in $work/prefix"
else
    pass_case "only the stand-ins run"
fi
finish
