#!/usr/bin/env bash
# The shipped DLL's C interface when the memory of the process runs out: the
# host takes all of it, under a limit of its address space small enough to
# take quickly, around calls that must return their failure as a code.
#   memory_exhaustion_test.sh WINE_RUN MEMORY_EXHAUSTION_HOST
set -uo pipefail
wine_run=$1 host=$2

# The prefix and its server, started outside the limit: they outlive this
# test and serve the others.
"$wine_run" "$host" --ready || { echo "FAIL: the host does not start"; exit 1; }

# 4 GiB: room for Wine, the host and both DLLs, a few ranges of the rest.
output=$(
    ulimit -v $((4 * 1024 * 1024))
    "$wine_run" "$host"
)
status=$?
echo "$output"
# Its last line as well as its exit code: a stack overflow can end a process
# under Wine with exit code 0.
if [ "$status" -ne 0 ] || ! grep -q '^every call as it should' <<<"$output"; then
    echo "FAIL: the host exited $status without saying every call went as it should"
    exit 1
fi
