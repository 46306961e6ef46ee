"""Loading Oculant's shared library and declaring the C interface's prototypes."""

import ctypes
import os
import sys

LIBRARY_NAME = "Oculant.dll" if sys.platform == "win32" else "Oculant.so"

# The measures of oculant_quality after its `size`, in the header's order.
QUALITY_FIELDS = (
    "overall",
    "usable_iris_area",
    "iris_sclera_contrast",
    "iris_pupil_contrast",
    "pupil_boundary_circularity",
    "grey_scale_utilisation",
    "iris_diameter",
    "pupil_iris_ratio",
    "iris_pupil_concentricity",
    "margin_adequacy",
    "sharpness",
    "pupil_x",
    "pupil_y",
    "pupil_radius",
    "iris_x",
    "iris_y",
    "iris_radius",
)


class QualityStruct(ctypes.Structure):
    """oculant_quality; QualityStruct.new() has `size` set, as the library
    requires of every report it is handed."""

    _fields_ = [("size", ctypes.c_size_t)] + [(name, ctypes.c_double) for name in QUALITY_FIELDS]

    @classmethod
    def new(cls):
        return cls(size=ctypes.sizeof(cls))


# oculant_capture_done: (reader, captured, code, context), called once per
# started capture on a thread of the library's.
CAPTURE_DONE = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_void_p)


class Library:
    """The C functions of one loaded Oculant library, their types declared.

    Every prototype is declared so that ctypes neither guesses an int return
    (a pointer would be cut to 32 bits) nor converts an argument wrongly.
    CDLL releases the GIL around each call: another Python thread can call
    stop() while collect() blocks.
    """

    def __init__(self, path, winmode=None):
        self.path = path
        # winmode None: ctypes' own default on Windows; ignored elsewhere.
        self._dll = ctypes.CDLL(path) if winmode is None else ctypes.CDLL(path, winmode=winmode)
        reader_p = ctypes.c_void_p
        self.reader_create = self._declare("oculant_reader_create", reader_p)
        self.reader_destroy = self._declare("oculant_reader_destroy", None, reader_p)
        self.init = self._declare("oculant_init", ctypes.c_int, reader_p, ctypes.c_long)
        self.collect = self._declare("oculant_collect", ctypes.c_int, reader_p, ctypes.c_int, ctypes.c_int)
        self.collect_async = self._declare(
            "oculant_collect_async", ctypes.c_int, reader_p, ctypes.c_int, ctypes.c_int, CAPTURE_DONE, ctypes.c_void_p
        )
        self.stop = self._declare("oculant_stop", ctypes.c_int, reader_p)
        self.cleanup = self._declare("oculant_cleanup", ctypes.c_int, reader_p)
        self.last_error = self._declare("oculant_last_error", ctypes.c_int, reader_p)
        self.last_error_from_sdk = self._declare("oculant_last_error_from_sdk", ctypes.c_int, reader_p)
        self.reader_last_error = self._declare("oculant_reader_last_error", ctypes.c_int, reader_p)
        self.image_path_utf8 = self._declare(
            "oculant_image_path_utf8", ctypes.c_size_t, reader_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_size_t
        )
        self.image_path_utf16 = self._declare(
            "oculant_image_path_utf16",
            ctypes.c_size_t,
            reader_p,
            ctypes.c_int,
            ctypes.POINTER(ctypes.c_uint16),
            ctypes.c_size_t,
        )
        report_p = ctypes.POINTER(QualityStruct)
        self.image_quality_utf8 = self._declare("oculant_image_quality_utf8", ctypes.c_int, ctypes.c_char_p, report_p)
        self.image_quality_utf16 = self._declare(
            "oculant_image_quality_utf16", ctypes.c_int, ctypes.POINTER(ctypes.c_uint16), report_p
        )
        self.capture_quality = self._declare(
            "oculant_capture_quality", ctypes.c_int, reader_p, ctypes.c_int, report_p
        )
        self.error_message = self._declare("oculant_error_message", ctypes.c_char_p, ctypes.c_int)
        self.error_name = self._declare("oculant_error_name", ctypes.c_char_p, ctypes.c_int)
        self.hung_call = self._declare("oculant_hung_call", ctypes.c_char_p, reader_p)
        self.sdk_stuck = self._declare("oculant_sdk_stuck", ctypes.c_int)
        self.sdk_call_timeout_ms = self._declare("oculant_sdk_call_timeout_ms", ctypes.c_int)
        self.version = self._declare("oculant_version", ctypes.c_int)
        self.version_string = self._declare("oculant_version_string", ctypes.c_char_p)

    def _declare(self, name, restype, *argtypes):
        function = getattr(self._dll, name)
        function.restype = restype
        function.argtypes = list(argtypes)
        return function

    def __repr__(self):
        return "<oculant library %r>" % (self.path,)


def _beside_executable():
    # The camera saves its images beside the host executable, and the library
    # is installed there too; sys.executable is that host for a Python program.
    if not sys.executable:
        return None
    return os.path.join(os.path.dirname(os.path.abspath(sys.executable)), LIBRARY_NAME)


# The package's own folder: the wheel carries Oculant.dll there.
_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))
# The folders added to the DLL search, each once; the handles are kept so
# that nothing closes them while the process runs.
_dll_directories = {}


def _search_folder_for_dlls(folder):
    # Since Python 3.8 a DLL loaded by its full path has its imports looked
    # for in its own folder, the interpreter's, the system's and the folders
    # added with os.add_dll_directory, never on PATH: the package's folder is
    # added so that what is installed beside Oculant.dll is found for it and
    # for every DLL it loads later.
    add = getattr(os, "add_dll_directory", None)
    if add is not None and folder not in _dll_directories:
        _dll_directories[folder] = add(folder)


def open_library(path=None):
    """A Library from `path`; or else from beside the interpreter; or else
    the package's own (the wheel's oculant/Oculant.dll); or else by name
    through the system's search. OSError when none loads."""
    if path is not None:
        return Library(os.fspath(path))
    beside = _beside_executable()
    if beside is not None and os.path.exists(beside):
        # A library that is there but does not load is reported as it is,
        # rather than hidden behind another one found by name.
        return Library(beside)
    own = os.path.join(_PACKAGE_DIR, LIBRARY_NAME)
    if os.path.exists(own):
        _search_folder_for_dlls(_PACKAGE_DIR)
        return Library(own)
    try:
        if sys.platform == "win32":
            # winmode 0: Windows' standard search order for a bare name (the
            # interpreter's folder, the system's folders, the current folder,
            # then PATH), for the library and its imports; ctypes' default
            # since Python 3.8 would leave out the current folder and PATH.
            return Library(LIBRARY_NAME, winmode=0)
        return Library(LIBRARY_NAME)
    except OSError as error:
        raise OSError(
            "%s was found neither beside the interpreter (%s), nor in the package (%s), nor by the system's search: %s"
            % (LIBRARY_NAME, beside, _PACKAGE_DIR, error)
        ) from error
