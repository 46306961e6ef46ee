#!/usr/bin/env bash
# The bindings as their packages carry them, on the native build: the C#
# binding taken out of Oculant.<version>.nupkg, a host compiled against it by
# mcs and run on mono against Oculant.so and the simulated SyUIris.so,
# capturing once (tests/hosts/nupkg_host.cs); the wheel installed by pip into
# a folder of its own with Oculant.so put where its Oculant.dll is, loaded by
# the package from its own folder.
#   package_bindings_test.sh PACKAGE_DIR NATIVE_LIBRARY_DIR SOURCE_DIR
# NATIVE_LIBRARY_DIR holds Oculant.so and SyUIris.so (build/memcheck/bin).
set -euo pipefail
package=$(cd "$1" && pwd) native=$2 source=$3
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

for library in Oculant.so SyUIris.so; do
    [ -f "$native/$library" ] || fail "$native/$library is missing: build the targets Oculant and SyUIris natively"
done
nupkgs=("$package"/Oculant.[0-9]*.nupkg)
if [ ${#nupkgs[@]} -ne 1 ] || [ ! -f "${nupkgs[0]}" ]; then
    fail "not one Oculant nupkg in $package"
fi
version=$(basename "${nupkgs[0]}" .nupkg)
version=${version#Oculant.}

# C#: a folder holding a copy of mono (the camera saves its images beside the
# host executable), the native libraries, the package's assembly and a map of
# its DllImport names to the native files (mono reads an assembly's map from
# the .config file beside that assembly).
host=$work/nupkg-host
mkdir "$host"
(cd "$work" && cmake -E tar xf "${nupkgs[0]}" lib/net46/Oculant.Net.dll)
cp "$work/lib/net46/Oculant.Net.dll" "$native/Oculant.so" "$native/SyUIris.so" "$host/"
cp -L "$(command -v mono)" "$host/mono"
cat >"$host/Oculant.Net.dll.config" <<'CONFIG'
<configuration>
  <dllmap dll="Oculant" target="Oculant.so" os="!windows"/>
</configuration>
CONFIG
mcs -nologo -warnaserror+ -r:"$host/Oculant.Net.dll" -out:"$host/NupkgHost.exe" "$source/tests/hosts/nupkg_host.cs" ||
    fail "a host does not compile against the package's Oculant.Net.dll"
(cd "$host" && SYUIRIS_SIM_DELAY_MS=50 ./mono NupkgHost.exe "$version") || fail "the package's assembly did not capture on mono"

# Python: the wheel as pip installs it, the native library where the wheel
# puts Oculant.dll; an interpreter with no library beside it.
wheel=$package/oculant-$version-py3-none-win_amd64.whl
python3 -m pip install -q --no-index --no-compile --disable-pip-version-check --platform win_amd64 \
    --only-binary=:all: --target "$work/site" "$wheel" 2>&1 | grep -v "as the 'root' user" || true
[ -f "$work/site/oculant/Oculant.dll" ] || fail "pip did not install the wheel's Oculant.dll"
cp "$native/Oculant.so" "$native/SyUIris.so" "$work/site/oculant/"
PYTHONPATH=$work/site PYTHONDONTWRITEBYTECODE=1 python3 - "$work/site/oculant/Oculant.so" "$version" <<'PYTHON' ||
import os, sys
import oculant
expected, version = sys.argv[1:]
beside = os.path.join(os.path.dirname(os.path.abspath(sys.executable)), oculant.LIBRARY_NAME)
assert not os.path.exists(beside), "the interpreter has a library beside it: %s" % beside
library = oculant.load()
assert library.path == expected, "the package loaded %s, not its own %s" % (library.path, expected)
assert oculant.version_string() == version, "the library is %s, not %s" % (oculant.version_string(), version)
print("ok   the installed wheel's package loads its own library, version %s" % version)
PYTHON
    fail "the installed wheel's package did not load its own library"
echo "package bindings: the nupkg's assembly captured on mono, the wheel's package loaded its own library"
