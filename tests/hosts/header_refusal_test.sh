#!/usr/bin/env bash
# Oculant.h refuses, at compile time and with a sentence that points to the C
# interface, a host that cannot share the C++ class with this build; the same
# host compiles with the C interface (or without the cause).
#   header_refusal_test.sh old-string-abi CXX INCLUDE_DIR...
#   header_refusal_test.sh other-cxx-library CXX INCLUDE_DIR...
#   header_refusal_test.sh other-c-runtime CXX INCLUDE_DIR...
#   header_refusal_test.sh msvc CLANG INCLUDE_DIR...
set -uo pipefail
mode=$1 compiler=$2
shift 2
includes=()
for dir in "$@"; do includes+=("-I$dir"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#include "Oculant.h"\nint main() { Oculant::COculant reader; return reader.GetLastErrorCode(); }\n' >"$work/class_host.cpp"
printf '#include "oculant_c.h"\nint main(void) { return oculant_version() > 0 ? 0 : 1; }\n' >"$work/c_host.c"

. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

# Runs the compiler; `refused TEXT` then requires a failure whose output
# holds TEXT, `compiles` a success.
run() { "$@" >"$work/out" 2>&1; }
refused() {
    [ "$status" -ne 0 ] || fail "the host compiled"
    grep -qF -- "$1" "$work/out" || { cat "$work/out"; fail "no refusal naming: $1"; }
}
compiles() { [ "$status" -eq 0 ] || { cat "$work/out"; fail "$1 did not compile"; }; }

case $mode in
old-string-abi)
    run "$compiler" -std=c++17 -fsyntax-only -D_GLIBCXX_USE_CXX11_ABI=0 "${includes[@]}" "$work/class_host.cpp"
    status=$?
    refused "A host of _GLIBCXX_USE_CXX11_ABI=0 cannot use"
    refused "Use oculant_c.h instead."
    run "$compiler" -std=c++17 -fsyntax-only "${includes[@]}" "$work/class_host.cpp"
    status=$?
    compiles "the same host with the C++11 string ABI"
    ;;
other-cxx-library)
    # A stand-in for libc++: a standard library that is not libstdc++.
    mkdir -p "$work/libcxx"
    for header in memory string; do echo '#define _LIBCPP_VERSION 170000' >"$work/libcxx/$header"; done
    run "$compiler" -std=c++17 -fsyntax-only -nostdinc++ -isystem "$work/libcxx" "${includes[@]}" "$work/class_host.cpp"
    status=$?
    refused "a host of libc++ cannot use its class"
    refused "Use oculant_c.h instead."
    run "$compiler" -std=c++17 -fsyntax-only -nostdinc++ -isystem "$work/libcxx" "${includes[@]}" -x c++ "$work/c_host.c"
    status=$?
    compiles "a libc++ host of the C interface"
    ;;
other-c-runtime)
    # The MinGW-w64 headers as a UCRT toolchain sets them up.
    run "$compiler" -std=c++17 -fsyntax-only -D_UCRT "${includes[@]}" "$work/class_host.cpp"
    status=$?
    refused "different C runtimes (msvcrt.dll, UCRT)"
    refused "Use oculant_c.h instead."
    run "$compiler" -std=c++17 -fsyntax-only -D_UCRT "${includes[@]}" -x c++ "$work/c_host.c"
    status=$?
    compiles "a UCRT host of the C interface"
    ;;
msvc)
    # clang with MSVC's target defines _MSC_VER as MSVC does, and needs no
    # MSVC installation for the preprocessor's part.
    run "$compiler" --target=x86_64-pc-windows-msvc -fsyntax-only "${includes[@]}" -x c++ "$work/class_host.cpp"
    status=$?
    refused "an MSVC host cannot use its class"
    refused "Use oculant_c.h instead."
    run "$compiler" --target=x86_64-pc-windows-msvc -fsyntax-only "${includes[@]}" -x c "$work/c_host.c"
    status=$?
    compiles "an MSVC host of the C interface"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "PASS: $mode"
