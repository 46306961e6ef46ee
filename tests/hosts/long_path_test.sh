#!/usr/bin/env bash
# The images folder of a host executable whose path is longer than MAX_PATH
# and holds characters that code page 437 writes differently (é, 0x82) or
# lacks (日, its default character "?").
#   long_path_test.sh WINE_RUN IMAGE_DIR_PROBE SYUIRIS_DLL
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
wine_run=$1 probe=$2 sim=$3

bin=$(dirname "$probe")
top="$bin/long-café-日"
tail="$(printf 'a%.0s' {1..90})/$(printf 'b%.0s' {1..90})/$(printf 'c%.0s' {1..90})"
deep="$top/$tail"
trap 'rm -rf "$top" "$bin/long-path-probe.txt" "$bin/long-path-expected.txt"' EXIT
rm -rf "$top"
mkdir -p "$deep"
cp "$probe" "$sim" "$deep/"
[ ${#deep} -gt 260 ] || { echo "folder too short for the check: ${#deep}"; exit 1; }

"$wine_run" "$deep/$(basename "$probe")" "$(wine_path "$bin/long-path-probe.txt")"

# Expected: the whole folder in code page 437, then \images\.
{
    printf 'Z:'
    backslashed "$bin" | iconv -f UTF-8 -t CP437
    printf '\\long-caf\x82-?\\'
    backslashed "$tail"
    printf '\\images\\'
} > "$bin/long-path-expected.txt"

if cmp -s "$bin/long-path-expected.txt" "$bin/long-path-probe.txt"; then
    echo "images folder beside a host in a ${#deep}-character folder: correct"
else
    echo "expected: $(od -c "$bin/long-path-expected.txt" | head -n 4)"
    echo "got:      $(od -c "$bin/long-path-probe.txt" | head -n 4)"
    exit 1
fi
