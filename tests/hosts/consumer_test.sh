#!/usr/bin/env bash
# Installs the Windows build into a temporary prefix, as an integrator
# receives it, builds the consumer host against that prefix alone as the
# README says (a cross toolchain file as Debian's MinGW users write it, which
# finds libraries, headers and packages only under the MinGW root, and
# -DOculant_DIR naming the package's folder), and runs it under Wine on the
# simulated camera.
#   consumer_test.sh BUILD_DIR SOURCE_DIR EMULATOR
#   consumer_test.sh --prefix PREFIX SIMCAMERA_PREFIX SOURCE_DIR EMULATOR
# With --prefix, the host is built against PREFIX as it is (an unpacked
# release archive, say), and runs on the camera of SIMCAMERA_PREFIX.
set -euo pipefail
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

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

# Not the project's own toolchain file, whose package mode is BOTH: with
# ONLY, as here, CMake roots every search prefix (CMAKE_PREFIX_PATH,
# Oculant_ROOT) under the MinGW root, and only Oculant_DIR is taken as given.
cat >"$work/mingw-w64-x86_64.cmake" <<'TOOLCHAIN'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN
cmake -S "$source/tests/hosts/consumer" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$work/mingw-w64-x86_64.cmake" -DOculant_DIR="$prefix/lib/cmake/Oculant" \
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
