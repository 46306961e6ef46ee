#!/usr/bin/env bash
# Links a host as an MSVC host links Oculant: against lib/Oculant.lib of an
# unpacked release archive, with lld-link (which reads import libraries as
# link.exe does), the host compiled by clang for the MSVC ABI; no C runtime,
# its only other import kernel32.dll through an import library llvm-dlltool
# makes from three names. Checks what the executable imports, then runs it
# under Wine on the simulated camera.
#   msvc_host_test.sh OCULANT_PREFIX SIMCAMERA_PREFIX EMULATOR SOURCE_DIR
set -euo pipefail
prefix=$1 sim=$2 emulator=$3 source=$4
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

for tool in clang lld-link llvm-dlltool; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps)"
done
printf 'LIBRARY kernel32.dll\nEXPORTS\n    ExitProcess\n    GetStdHandle\n    WriteFile\n' >"$work/kernel32.def"
llvm-dlltool -m i386:x86-64 -d "$work/kernel32.def" -l "$work/kernel32.lib" || fail "llvm-dlltool could not make kernel32.lib"
mkdir "$work/host"
# -ffreestanding and no builtins: nothing the compiler adds calls a C runtime.
clang --target=x86_64-pc-windows-msvc -ffreestanding -fno-builtin -fno-stack-protector -O1 \
    -std=c99 -Wall -Wextra -Werror -pedantic -I"$prefix/include" -c "$source/tests/hosts/msvc_host.c" -o "$work/host.obj" ||
    fail "clang could not compile the host for the MSVC ABI"
lld-link /nologo /nodefaultlib /entry:host_main /subsystem:console /machine:x64 "$work/host.obj" \
    "$prefix/lib/Oculant.lib" "$work/kernel32.lib" /out:"$work/host/msvc_host.exe" >"$work/link.log" 2>&1 ||
    { cat "$work/link.log"; fail "lld-link could not link the host against lib/Oculant.lib"; }

# Its imports: the C functions it calls, from Oculant.dll, and kernel32's
# three; nothing else.
imports=$(x86_64-w64-mingw32-objdump -p "$work/host/msvc_host.exe" |
    awk '/DLL Name:/ { dll = $3 } /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ { print dll, $3 }' | sort)
expected=$(printf '%s\n' "Oculant.dll oculant_cleanup" "Oculant.dll oculant_collect" "Oculant.dll oculant_error_message" \
    "Oculant.dll oculant_image_path_utf8" "Oculant.dll oculant_init" "Oculant.dll oculant_last_error" \
    "Oculant.dll oculant_reader_create" "Oculant.dll oculant_reader_destroy" "Oculant.dll oculant_version" \
    "kernel32.dll ExitProcess" "kernel32.dll GetStdHandle" "kernel32.dll WriteFile" | sort)
[ "$imports" = "$expected" ] || fail "the host imports:
$imports
not:
$expected"

cp "$prefix/bin/Oculant.dll" "$sim/bin/SyUIris.dll" "$work/host/"
out=$(SYUIRIS_SIM_DELAY_MS=50 "$emulator" "$work/host/msvc_host.exe") || fail "the host failed: $out"
expected_path=$(wine_path "$work/host/images/enroll_left_irisimage_step0.bmp")
[ "$(tr -d '\r' <<<"$out")" = "left: $expected_path" ] || fail "the host printed $out, not left: $expected_path"
[ -s "$work/host/images/enroll_left_irisimage_step0.bmp" ] || fail "no left image beside the host"
echo "msvc host: linked by lld-link against lib/Oculant.lib, captured on the simulated camera"
