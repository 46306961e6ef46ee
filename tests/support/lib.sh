# What the shell tests share. Sourced, never run:
#   . "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

# fail MESSAGE: the test fails here, with one line on standard error.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A test of many cases goes on past a failed one: fail_case NAME WHY says
# which and why (the caller adds any detail on the lines after), pass_case
# NAME [DETAIL] that one held, and the test ends with `finish`.
failures=0 passed=0
fail_case() {
    echo "FAIL $1: $2"
    failures=$((failures + 1))
}
pass_case() {
    echo "ok   $1${2:+: $2}"
    passed=$((passed + 1))
}
# The count of each, and the test's status: non-zero when any case failed.
finish() {
    echo "$passed passed, $failures failed"
    [ "$failures" -eq 0 ]
}

# A Unix path with backslashes for its slashes, and as the Windows path Wine
# gives it (Z: is Wine's name for the Unix root).
backslashed() { printf '%s' "$1" | tr / '\\'; }
wine_path() { printf 'Z:%s' "$(backslashed "$1")"; }
