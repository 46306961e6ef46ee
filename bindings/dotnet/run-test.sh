#!/bin/sh
# Compiles the C# binding with its test and runs it in a folder of its own
# with a non-ASCII name, holding a copy of mono as the host executable (the
# camera saves its images beside it), Oculant.so and SyUIris.so.
#
# Usage: run-test.sh MCS MONO OCULANT_SO SYUIRIS_SO SOURCE_DIR WORK_DIR VERSION LONG_BYTES
# (LONG_BYTES: the C compiler's sizeof(long), which oculant_init takes).
set -eu

if [ "$#" -ne 8 ]; then
    echo "usage: $0 MCS MONO OCULANT_SO SYUIRIS_SO SOURCE_DIR WORK_DIR VERSION LONG_BYTES" >&2
    exit 2
fi
mcs=$1 mono=$2 oculant=$3 syuiris=$4 source=$5 work=$6 version=$7 long_bytes=$8

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# A missing tool fails the test: a binding that was never run is not a pass.
command -v "$mcs" >/dev/null 2>&1 || fail "no C# compiler ($mcs): install mono-mcs (scripts/install-deps)"
command -v "$mono" >/dev/null 2>&1 || fail "no mono ($mono): install mono-runtime (scripts/install-deps)"
for library in "$oculant" "$syuiris"; do
    [ -f "$library" ] || fail "$library is missing: build the targets Oculant and SyUIris"
done

folder="$work/Łódź 表示"
rm -rf "$folder"
mkdir -p "$folder"
# A copy, not a link: /proc/self/exe names the file itself.
cp -L "$mono" "$folder/mono"
cp "$oculant" "$syuiris" "$source/tests/OculantTest.exe.config" "$folder/"

"$mcs" -nologo -codepage:utf8 -warnaserror+ -out:"$folder/OculantTest.exe" \
    "$source/Oculant.cs" "$source/tests/OculantTest.cs" || fail "the binding or its test does not compile"

cd "$folder"
exec "$folder/mono" --debug "$folder/OculantTest.exe" "$folder" "$version" "$long_bytes"
