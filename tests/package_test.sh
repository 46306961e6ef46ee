#!/usr/bin/env bash
# Checks the release archive that scripts/package made: its checksum, its
# contents, a stripped DLL whose debug information is in the file it names,
# and, unpacked, that the probe finds the simulated camera keeping its
# contract and the C host (built by clang) and the CMake consumer build
# against it alone and capture on the simulated camera.
#   package_test.sh PACKAGE_DIR SOURCE_DIR EMULATOR WINDOWS_BUILD_DIR
# The simulated camera comes from WINDOWS_BUILD_DIR: it is not in the archive.
set -euo pipefail
package=$(cd "$1" && pwd) source=$2 emulator=$3 build=$4
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

archives=("$package"/Oculant-*-win64.zip)
[ ${#archives[@]} -eq 1 ] && [ -f "${archives[0]}" ] || fail "not one archive in $package"
archive=${archives[0]}
(cd "$package" && sha256sum --quiet -c "$(basename "$archive").sha256") || fail "the checksum does not match"

listing=$(cd "$work" && cmake -E tar tf "$archive")
for file in bin/Oculant.dll bin/oculant-probe.exe include/Oculant.h include/oculant_c.h include/oculant_export.h include/oculant_version.h include/oculant_build.h lib/Oculant.dll.a lib/Oculant.def \
    lib/cmake/Oculant/OculantConfig.cmake lib/cmake/Oculant/OculantConfigVersion.cmake \
    lib/cmake/Oculant/OculantTargets.cmake bindings/python/oculant/__init__.py bindings/python/README.md \
    bindings/dotnet/Oculant.cs bindings/dotnet/README.md README.md docs/probe.md docs/packaging.md docs/design.md docs/quality.md docs/recording.md \
    recorder/SyUIris.dll recorder/README.txt; do
    grep -qx "$file" <<<"$listing" || fail "the archive lacks $file"
done
# The recorder is the one SyUIris.dll, in its own folder: one under bin/
# would stand in for the SDK beside Oculant.dll.
! grep -v -x 'recorder/SyUIris.dll' <<<"$listing" | grep -iE 'SyUIris|simcamera|\.debug$|test|__pycache__' ||
    fail "the archive holds what it must not"

mkdir "$work/Oculant"
(cd "$work/Oculant" && cmake -E tar xf "$archive")
dll=$work/Oculant/bin/Oculant.dll
sections=$(x86_64-w64-mingw32-objdump -h "$dll")
! grep -q '\.debug_' <<<"$sections" || fail "the DLL is not stripped"
grep -q '\.gnu_debuglink' <<<"$sections" || fail "the DLL does not name its debug information"
! x86_64-w64-mingw32-objdump -h "$work/Oculant/recorder/SyUIris.dll" | grep -q '\.debug_' || fail "the recorder is not stripped"
x86_64-w64-mingw32-objdump -h "$package/Oculant.dll.debug" | grep -q '\.debug_info' ||
    fail "Oculant.dll.debug holds no debug information"
# The link holds the debug file's name, then its CRC.
x86_64-w64-mingw32-objcopy --dump-section .gnu_debuglink="$work/link" "$dll" "$work/dll-copy"
[ "$(tr -d '\0' <"$work/link" | head -c 17)" = Oculant.dll.debug ] || fail "the debug link names another file"

# An import library made from the def alone, as a toolchain without one would
# make it, imports from Oculant.dll.
x86_64-w64-mingw32-dlltool -d "$work/Oculant/lib/Oculant.def" -l "$work/from-def.a" ||
    fail "dlltool cannot read lib/Oculant.def"
grep -qa 'Oculant\.dll' "$work/from-def.a" || fail "an import library made from lib/Oculant.def names no DLL"

cmake --install "$build" --prefix "$work/sim" --component SimCamera >/dev/null
# The probe as shipped, beside the simulated camera: every assumption holds.
cp "$work/sim/bin/SyUIris.dll" "$work/Oculant/bin/"
"$emulator" "$work/Oculant/bin/oculant-probe.exe" --wait 3 >"$work/probe.txt" 2>&1 ||
    { cat "$work/probe.txt"; fail "the shipped probe found the simulated camera differing"; }
tr -d '\r' <"$work/probe.txt" | grep -q '^15 hold, 0 differ, 5 not tried$' || { cat "$work/probe.txt"; fail "the shipped probe's report"; }
rm "$work/Oculant/bin/SyUIris.dll"
bash "$source/tests/c_host_test.sh" "$work/Oculant" "$work/sim" "$emulator" "$source"
bash "$source/tests/consumer_test.sh" --prefix "$work/Oculant" "$work/sim" "$source" "$emulator"
echo "package: $(basename "$archive") ($(stat -c %s "$archive") bytes, Oculant.dll $(stat -c %s "$dll") bytes) checked"
