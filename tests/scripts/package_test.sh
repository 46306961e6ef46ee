#!/usr/bin/env bash
# Checks the packages that scripts/package made: each one's checksum; what
# each holds, file by file, and its metadata
# (tests/scripts/package_contents.py: the archives, lib/Oculant.lib, both
# NuGet packages, the wheel, and the wheel as pip installs it); a stripped DLL
# whose debug information is in the file it names; and, unpacked, that the
# probe finds the simulated camera of the test archive keeping its contract,
# and that the C host (clang), a host linked as MSVC links (lld-link,
# lib/Oculant.lib) and the CMake consumer (a standard cross toolchain file)
# build against the archive alone and capture on that simulated camera.
#   package_test.sh PACKAGE_DIR SOURCE_DIR EMULATOR
# The simulated camera comes from the test archive, as an integrator gets it.
set -euo pipefail
package=$(cd "$1" && pwd) source=$2 emulator=$3
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

archives=("$package"/Oculant-*-win64.zip)
[ ${#archives[@]} -eq 1 ] && [ -f "${archives[0]}" ] || fail "not one archive in $package"
archive=${archives[0]}
version=$(basename "$archive" -win64.zip)
version=${version#Oculant-}
sim_archive=$package/Oculant-$version-win64-simcamera.zip
packages=("$archive" "$sim_archive" "$package/Oculant.$version.nupkg" "$package/Oculant.SimCamera.$version.nupkg"
    "$package/oculant-$version-py3-none-win_amd64.whl")
for file in "${packages[@]}"; do
    [ -f "$file" ] || fail "scripts/package made no $(basename "$file")"
    (cd "$package" && sha256sum --quiet -c "$(basename "$file").sha256") || fail "the checksum of $(basename "$file") does not match"
done

python3 "$source/tests/scripts/package_contents.py" "$package" "$source" || fail "a package holds what it must not, or lacks what it must"

# The recorder is the one SyUIris.dll, in its own folder: one under bin/
# would stand in for the SDK beside Oculant.dll.
listing=$(cd "$work" && cmake -E tar tf "$archive")
! grep -v -x "Oculant-$version/recorder/SyUIris.dll" <<<"$listing" | grep -iE 'SyUIris|simcamera|\.debug$|test|__pycache__' ||
    fail "the archive holds what it must not"

(cd "$work" && cmake -E tar xf "$archive" && cmake -E tar xf "$sim_archive")
oculant=$work/Oculant-$version sim=$work/Oculant-$version-simcamera
dll=$oculant/bin/Oculant.dll
sections=$(x86_64-w64-mingw32-objdump -h "$dll")
! grep -q '\.debug_' <<<"$sections" || fail "the DLL is not stripped"
grep -q '\.gnu_debuglink' <<<"$sections" || fail "the DLL does not name its debug information"
! x86_64-w64-mingw32-objdump -h "$oculant/recorder/SyUIris.dll" | grep -q '\.debug_' || fail "the recorder is not stripped"
x86_64-w64-mingw32-objdump -h "$package/Oculant.dll.debug" | grep -q '\.debug_info' ||
    fail "Oculant.dll.debug holds no debug information"
# The link holds the debug file's name, then its CRC.
x86_64-w64-mingw32-objcopy --dump-section .gnu_debuglink="$work/link" "$dll" "$work/dll-copy"
[ "$(tr -d '\0' <"$work/link" | head -c 17)" = Oculant.dll.debug ] || fail "the debug link names another file"

# An import library made from the def alone, as a toolchain without one would
# make it, imports from Oculant.dll.
x86_64-w64-mingw32-dlltool -d "$oculant/lib/Oculant.def" -l "$work/from-def.a" ||
    fail "dlltool cannot read lib/Oculant.def"
grep -qa 'Oculant\.dll' "$work/from-def.a" || fail "an import library made from lib/Oculant.def names no DLL"

# The probe as shipped, beside the simulated camera of the test archive:
# every assumption holds.
cp "$sim/bin/SyUIris.dll" "$oculant/bin/"
"$emulator" "$oculant/bin/oculant-probe.exe" --wait 3 >"$work/probe.txt" 2>&1 ||
    { cat "$work/probe.txt"; fail "the shipped probe found the simulated camera differing"; }
tr -d '\r' <"$work/probe.txt" | grep -q '^15 hold, 0 differ, 5 not tried$' || { cat "$work/probe.txt"; fail "the shipped probe's report"; }
rm "$oculant/bin/SyUIris.dll"
bash "$source/tests/hosts/c_host_test.sh" "$oculant" "$sim" "$emulator" "$source"
bash "$source/tests/hosts/msvc_host_test.sh" "$oculant" "$sim" "$emulator" "$source"
bash "$source/tests/hosts/consumer_test.sh" --prefix "$oculant" "$sim" "$source" "$emulator"
for file in "${packages[@]}"; do
    echo "package: $(basename "$file") ($(stat -c %s "$file") bytes) checked"
done
echo "package: Oculant.dll $(stat -c %s "$dll") bytes"
