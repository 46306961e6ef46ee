#!/usr/bin/env bash
# Installs the Windows build into a temporary prefix, as an integrator
# receives it, builds the consumer host against that prefix alone with the
# same cross toolchain, and runs it under Wine on the simulated camera.
#   consumer_test.sh BUILD_DIR SOURCE_DIR EMULATOR
#   consumer_test.sh --prefix PREFIX SIMCAMERA_PREFIX SOURCE_DIR EMULATOR
# With --prefix, the host is built against PREFIX as it is (an unpacked
# release archive, say), and runs on the camera of SIMCAMERA_PREFIX.
set -euo pipefail
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

if [ "$1" = --prefix ]; then
    prefix=$2 sim=$3 source=$4 emulator=$5
else
    build=$1 source=$2 emulator=$3
    prefix=$work/oculant sim=$work/oculant
    cmake --install "$build" --prefix "$prefix" >/dev/null
    [ ! -e "$prefix/bin/SyUIris.dll" ] || fail "the simulated camera was installed without being asked for"
    cmake --install "$build" --prefix "$prefix" --component SimCamera >/dev/null
    for file in bin/SyUIris.dll include/simcamera/SyUIrisSim.h include/simcamera/SyUIris.h \
        lib/cmake/Oculant/OculantSimCameraTargets.cmake; do
        [ -f "$prefix/$file" ] || fail "the SimCamera component lacks $file"
    done
fi
for file in include/Oculant.h include/oculant_c.h include/oculant_export.h include/oculant_version.h include/oculant_build.h bin/Oculant.dll lib/Oculant.dll.a \
    lib/cmake/Oculant/OculantConfig.cmake lib/cmake/Oculant/OculantConfigVersion.cmake \
    lib/cmake/Oculant/OculantTargets.cmake; do
    [ -f "$prefix/$file" ] || fail "$prefix lacks $file"
done

cmake -S "$source/tests/consumer" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-posix.cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "the consumer did not configure"; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the consumer did not build"; }
[ -f "$work/build/Oculant.dll" ] || fail "Oculant.dll was not copied beside the host"
cmp -s "$work/build/Oculant.dll" "$prefix/bin/Oculant.dll" || fail "the DLL beside the host is not the prefix's"
cp "$sim/bin/SyUIris.dll" "$work/build/"

out=$(SYUIRIS_SIM_DELAY_MS=50 "$emulator" "$work/build/oculant-consumer.exe") || fail "the consumer failed: $out"
echo "$out"
grep -q '^left: .*\\images\\enroll_left_irisimage_step0\.bmp' <<<"$out" || fail "no left image path"
grep -q '^right: .*\\images\\enroll_right_irisimage_step0\.bmp' <<<"$out" || fail "no right image path"
[ -s "$work/build/images/enroll_left_irisimage_step0.bmp" ] || fail "no left image beside the host"
[ -s "$work/build/images/enroll_right_irisimage_step0.bmp" ] || fail "no right image beside the host"
echo "consumer: built against $prefix and captured both eyes"
