#!/usr/bin/env bash
# Builds the C host with clang (not the library's GCC) against an installed
# Oculant alone, and runs it under Wine on the simulated camera, from a
# folder whose name code page 437 cannot write: the paths must come back
# whole.
#   c_host_test.sh OCULANT_PREFIX SIMCAMERA_PREFIX EMULATOR SOURCE_DIR
#   c_host_test.sh --install BUILD_DIR EMULATOR SOURCE_DIR
# OCULANT_PREFIX holds include/oculant_c.h, include/oculant_export.h,
# include/oculant_version.h, bin/Oculant.dll and lib/Oculant.dll.a;
# SIMCAMERA_PREFIX the SimCamera component (bin/SyUIris.dll,
# lib/SyUIris.dll.a, include/simcamera/). With --install, both are first
# installed from BUILD_DIR into one prefix.
set -euo pipefail
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

if [ "$1" = --install ]; then
    prefix=$work/oculant sim=$work/oculant emulator=$3 source=$4
    cmake --install "$2" --prefix "$prefix" >/dev/null
    cmake --install "$2" --prefix "$prefix" --component SimCamera >/dev/null
else
    prefix=$1 sim=$2 emulator=$3 source=$4
fi

command -v clang >/dev/null || fail "clang is not installed"
# The folder: Polish and Chinese characters that OEM 437 lacks.
dir="$work/Łódź 表示"
mkdir -p "$dir"
# The MinGW-w64 runtime of the system's GCC; clang brings only the compiler.
gcc_lib=$(dirname "$(x86_64-w64-mingw32-gcc-posix -print-libgcc-file-name)")
clang --target=x86_64-w64-mingw32 -fuse-ld=lld -L"$gcc_lib" -std=c99 -Wall -Wextra -Werror -pedantic \
    -I"$prefix/include" -I"$sim/include/simcamera" "$source/tests/hosts/c_host.c" \
    "$prefix/lib/Oculant.dll.a" "$sim/lib/SyUIris.dll.a" -o "$dir/c_host.exe" ||
    fail "clang could not build the C host against $prefix"
cp "$prefix/bin/Oculant.dll" "$sim/bin/SyUIris.dll" "$dir/"

# The DLL is used by its C names alone.
if x86_64-w64-mingw32-objdump -p "$dir/c_host.exe" | grep -A40 'DLL Name: Oculant.dll' | grep -q '_Z'; then
    fail "the C host imports a C++ name from Oculant.dll"
fi

out=$work/left-path.txt
"$emulator" "$dir/c_host.exe" "$(wine_path "$out")" || fail "the C host reported failures (exit $?)"
expected=$(wine_path "$dir/images/enroll_left_irisimage_step0.bmp")
[ "$(cat "$out")" = "$expected" ] || fail "the UTF-8 path is $(cat "$out"), not $expected"
echo "c host: built by clang, captured from $dir with its paths whole"
