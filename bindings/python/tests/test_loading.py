"""Where the binding looks for the library, and how it loads it, on each
platform: ctypes' loader is replaced by one that records its calls, so the
Windows choices are checked on any machine. Nothing here loads a library.
"""

import os
import sys
import types

import pytest

from oculant import _native


class Functions(types.SimpleNamespace):
    """A loaded library as the stand-in loader gives it: every function the
    binding declares resolves."""

    def __getattr__(self, name):
        value = types.SimpleNamespace()
        setattr(self, name, value)
        return value


@pytest.fixture
def machine(tmp_path, monkeypatch):
    """A machine of the platform asked for: an interpreter in `host/`, the
    package in `package/`, each with the library or not, and the loader and
    os.add_dll_directory recording their calls."""

    def make(platform, beside=False, in_package=False, missing=()):
        missing = set(str(tmp_path / path) if os.sep in path else path for path in missing)
        name = "Oculant.dll" if platform == "win32" else "Oculant.so"
        host = tmp_path / "host"
        package = tmp_path / "package"
        host.mkdir()
        package.mkdir()
        if beside:
            (host / name).write_bytes(b"")
        if in_package:
            (package / name).write_bytes(b"")
        loads = []
        added = []

        def load(path, winmode=None):
            loads.append((path, winmode))
            if path in missing:
                raise OSError("cannot load %s" % path)
            return Functions()

        monkeypatch.setattr(sys, "platform", platform)
        monkeypatch.setattr(sys, "executable", str(host / ("python.exe" if platform == "win32" else "python3")))
        monkeypatch.setattr(_native, "LIBRARY_NAME", name)
        monkeypatch.setattr(_native, "_PACKAGE_DIR", str(package))
        monkeypatch.setattr(_native, "_dll_directories", {})
        monkeypatch.setattr(_native.ctypes, "CDLL", load)
        if platform == "win32":
            monkeypatch.setattr(os, "add_dll_directory", lambda folder: added.append(folder) or folder, raising=False)
        else:
            monkeypatch.delattr(os, "add_dll_directory", raising=False)
        return types.SimpleNamespace(name=name, host=host, package=package, loads=loads, added=added)

    return make


# Each case: the platform, where the library is, and what must be loaded, how,
# and which folder is added to the DLL search. "default" is ctypes' own
# winmode; 0 is Windows' standard search order (PATH among it).
CASES = [
    ("windows, beside the interpreter", "win32", True, True, "host", None, []),
    ("windows, the package's own", "win32", False, True, "package", None, ["package"]),
    ("windows, by name", "win32", False, False, "name", 0, []),
    ("posix, beside the interpreter", "linux", True, True, "host", None, []),
    ("posix, the package's own", "linux", False, True, "package", None, []),
    ("posix, by name", "linux", False, False, "name", None, []),
]


@pytest.mark.parametrize(
    "platform, beside, in_package, loaded, winmode, added", [case[1:] for case in CASES], ids=[c[0] for c in CASES]
)
def test_the_library_is_found_and_loaded_so(machine, platform, beside, in_package, loaded, winmode, added):
    m = machine(platform, beside=beside, in_package=in_package)
    library = _native.open_library()
    expected = {"host": str(m.host / m.name), "package": str(m.package / m.name), "name": m.name}[loaded]
    assert library.path == expected
    assert m.loads == [(expected, winmode)]
    assert m.added == [str(getattr(m, folder)) for folder in added]


def test_a_path_given_is_loaded_as_given_and_adds_no_folder(machine, tmp_path):
    m = machine("win32", beside=True, in_package=True)
    given = str(tmp_path / "elsewhere" / "Oculant.dll")
    assert _native.open_library(given).path == given
    assert m.loads == [(given, None)]
    assert m.added == []


def test_the_package_folder_is_added_once(machine):
    m = machine("win32", in_package=True)
    _native.open_library()
    _native.open_library()
    assert m.added == [str(m.package)]
    assert len(m.loads) == 2


def test_a_library_beside_the_interpreter_that_does_not_load_is_reported(machine):
    # Rather than hidden behind the package's own.
    m = machine("win32", beside=True, in_package=True, missing=(os.path.join("host", "Oculant.dll"),))
    with pytest.raises(OSError):
        _native.open_library()
    assert m.loads == [(str(m.host / m.name), None)]


def test_none_found_names_every_place_looked(machine):
    m = machine("win32", missing=("Oculant.dll",))
    with pytest.raises(OSError) as raised:
        _native.open_library()
    message = str(raised.value)
    assert str(m.host / m.name) in message and str(m.package) in message
    assert m.loads == [("Oculant.dll", 0)]
