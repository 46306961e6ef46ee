#!/usr/bin/env bash
# Captures through the exported class from host folders, and host executables,
# named with characters of several code pages, each under the locale that
# gives Wine that OEM code page: the capture succeeds, and the path the host
# receives is the code page's text of the real folder.
#   code_page_test.sh WINE_RUN CODE_PAGE_HOST OCULANT_DLL SYUIRIS_DLL
set -uo pipefail
wine_run=$1 host=$2 oculant=$3 sim=$4

bin=$(cd "$(dirname "$host")" && pwd)
top="$bin/code-pages"
rm -rf "$top"
trap 'rm -rf "$top"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

# case LOCALE OEM FOLDER EXECUTABLE CHARSET
# CHARSET is iconv's name for the code page, or "-" where the folder holds
# characters that the code page lacks: then each must arrive as "?".
case_() {
    local locale=$1 oem=$2 folder=$3 exe=$4 charset=$5
    local dir="$top/$folder"
    mkdir -p "$dir"
    cp "$host" "$dir/$exe"
    cp "$oculant" "$sim" "$dir/"
    local out="$top/$oem.bytes"
    local log
    log=$(OCULANT_WINE_LOCALE=$locale "$wine_run" "$dir/$exe" "$(wine_path "$out")" 2>&1)
    local status=$?
    local name="OEM $oem, $folder/$exe"
    if [ "$status" -ne 0 ] || ! grep -q "OEM code page $oem" <<<"$log"; then
        fail_case "$name" "exit $status"
        echo "$log" | tr -d '\r' | sed 's/^/  /'
        return
    fi
    if [ "$charset" = - ]; then
        grep -q '?' "$out" || { fail_case "$name" "no default character in the path"; return; }
    else
        local expected="$top/$oem.expected"
        { printf 'Z:'; backslashed "$dir" | iconv -f UTF-8 -t "$charset"; printf '\\images\\enroll_left_irisimage_step0.bmp'; } >"$expected"
        if ! cmp -s "$expected" "$out"; then
            fail_case "$name" "the path is not the $charset text of the folder"
            echo "  expected: $(od -An -tx1 "$expected" | tr -d '\n' | tail -c 120)"
            echo "  got:      $(od -An -tx1 "$out" | tr -d '\n' | tail -c 120)"
            return
        fi
    fi
    echo "ok   $name"
}

for locale in pl_PL.utf8 ja_JP.utf8 zh_CN.utf8; do
    locale -a | grep -x "$locale" >/dev/null || { echo "FAIL: the locale $locale is missing (scripts/install-deps generates it)"; exit 1; }
done

case_ C.UTF-8 437 'Łódź 北京' host.exe -
case_ pl_PL.UTF-8 852 'Łódź żółć' host.exe CP852
# 表, ソ and 十 have 0x5C, the backslash, as their second byte.
case_ ja_JP.UTF-8 932 '表示 ソ十能' '表示.exe' CP932
case_ zh_CN.UTF-8 936 '北京 图像' host.exe CP936

[ "$failures" -eq 0 ]
