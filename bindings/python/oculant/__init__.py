"""Python binding of Oculant's C interface (oculant_c.h): iris enrollment
capture through the camera vendor's SDK.

    import oculant

    with oculant.Reader() as reader:
        reader.init()
        images = reader.collect(oculant.EYE_BOTH, 20)
        print(images.left, images.right)

A failed call raises OculantError: .code is the code the call recorded,
.from_sdk whether it is the camera SDK's own number (which can equal one of
the library's: 50003 from the SDK is no time-out), .name and .message the
library's name and description of it. The library's codes that a host
handles apart raise a subclass: SdkHungError (.sdk_call names the SDK call
that did not return within the call bound), SettingError, StoppedError.

The quality of each eye's image, after a capture or of any image file:

    images = reader.collect(oculant.EYE_BOTH, 20)
    left = reader.capture_quality(oculant.EYE_LEFT)     # a Quality
    print(left.overall, left.iris.radius)
    assert oculant.image_quality(images.left) == left
"""

import asyncio
import collections
import ctypes
import dataclasses
import enum
import itertools
import os
import sys
import threading

from ._native import CAPTURE_DONE, LIBRARY_NAME, QUALITY_FIELDS, Library, QualityStruct, open_library

__all__ = [
    "EYE_LEFT",
    "EYE_RIGHT",
    "EYE_BOTH",
    "EyeMode",
    "OK",
    "ERR_EYE_MODE",
    "ERR_IMAGE_FILE",
    "ERR_TIMEOUT",
    "ERR_BUSY",
    "ERR_NO_MEMORY",
    "ERR_SYSTEM",
    "ERR_SDK_HUNG",
    "ERR_SETTING",
    "ERR_STOPPED",
    "ERR_SDK_FAILED",
    "ERR_NOT_ACTIVE",
    "ERR_NOT_INITIALISED",
    "ERR_IMAGE_FOLDER",
    "ERR_IMAGE_FORMAT",
    "ERR_NO_EYE",
    "ERR_ARGUMENT",
    "CALL_TIMEOUT_VARIABLE",
    "LIBRARY_NAME",
    "Circle",
    "Images",
    "Library",
    "OculantError",
    "Quality",
    "Reader",
    "SdkHungError",
    "SettingError",
    "StoppedError",
    "error_message",
    "error_name",
    "image_quality",
    "load",
    "sdk_call_timeout_ms",
    "sdk_stuck",
    "version",
    "version_string",
]

# The same numbers as OCULANT_EYE_* and OCULANT_OK / OCULANT_ERR_* of oculant_c.h.


class EyeMode(enum.IntEnum):
    """Which eyes a capture takes (OCULANT_EYE_*); EYE_LEFT, EYE_RIGHT and
    EYE_BOTH are its members."""

    LEFT = 1
    RIGHT = 2
    BOTH = 3


EYE_LEFT = EyeMode.LEFT
EYE_RIGHT = EyeMode.RIGHT
EYE_BOTH = EyeMode.BOTH

# What each code means is the library's to say: error_message(code), and
# error_name(code) for the header's name ("OCULANT_ERR_" + the name below).
OK = 0
ERR_EYE_MODE = 50001
ERR_IMAGE_FILE = 50002
ERR_TIMEOUT = 50003
ERR_BUSY = 50004
ERR_NO_MEMORY = 50005
ERR_SYSTEM = 50006
ERR_SDK_HUNG = 50007
ERR_SETTING = 50008
ERR_STOPPED = 50009
ERR_SDK_FAILED = 50010
ERR_NOT_ACTIVE = 50011
ERR_NOT_INITIALISED = 50012
ERR_IMAGE_FOLDER = 50013
ERR_IMAGE_FORMAT = 50014
ERR_NO_EYE = 50015
ERR_ARGUMENT = 50016

# The environment variable the library reads the call bound from, at each call.
CALL_TIMEOUT_VARIABLE = "OCULANT_SDK_CALL_TIMEOUT_MS"

_INT_MIN = -(2 ** (8 * ctypes.sizeof(ctypes.c_int) - 1))
_INT_MAX = -_INT_MIN - 1
_LONG_MIN = -(2 ** (8 * ctypes.sizeof(ctypes.c_long) - 1))
_LONG_MAX = -_LONG_MIN - 1

Images = collections.namedtuple("Images", ["left", "right"])
Images.__doc__ = "The image paths of a capture: str, or None for an eye it did not take."

Circle = collections.namedtuple("Circle", ["x", "y", "radius"])
Circle.__doc__ = (
    "A circle found in an image: its centre (x, y) and radius, in pixels from the image's top-left"
    " corner as shown (x to the right, y down)."
)


@dataclasses.dataclass(frozen=True)
class Quality:
    """The quality report of one eye's image (oculant_quality), every measure
    a float; docs/quality.md defines each. `overall` is 0 to 100; the
    percentages are 0 to 100; `grey_scale_utilisation` is in bits (0 to 8);
    `iris_diameter` in pixels. `pupil` and `iris` are the circles found, as
    Circle(x, y, radius): the C struct's pupil_x, pupil_y, pupil_radius and
    iris_x, iris_y, iris_radius. Equal reports compare equal."""

    overall: float
    usable_iris_area: float
    iris_sclera_contrast: float
    iris_pupil_contrast: float
    pupil_boundary_circularity: float
    grey_scale_utilisation: float
    iris_diameter: float
    pupil_iris_ratio: float
    iris_pupil_concentricity: float
    margin_adequacy: float
    sharpness: float
    pupil: Circle
    iris: Circle

    @classmethod
    def _from_struct(cls, report):
        values = {name: float(getattr(report, name)) for name in QUALITY_FIELDS}
        circles = {
            name: Circle(values.pop(name + "_x"), values.pop(name + "_y"), values.pop(name + "_radius"))
            for name in ("pupil", "iris")
        }
        return cls(**values, **circles)


class OculantError(Exception):
    """A call of the library failed: .code is the code the call recorded (one
    of ERR_*, or the camera's failure result or status made positive),
    .from_sdk True when it is the SDK's own number, even one that equals an
    ERR_* (then no subclass below is raised for it), .name the library's name
    of it ("OCULANT_ERR_TIMEOUT", a stable token for a log; None for an SDK
    code) and .message the library's text for it. str() is "MESSAGE (error
    CODE)", with `detail` after the code when there is one."""

    def __init__(self, code, message, detail=None, name=None, from_sdk=False):
        super().__init__("%s (error %d%s)" % (message, code, ", " + detail if detail else ""))
        self.code = code
        self.name = name
        self.message = message
        self.from_sdk = from_sdk


class SdkHungError(OculantError):
    """ERR_SDK_HUNG: the camera's SDK did not return from .sdk_call (the
    operation's name, "Sykean_EnrollBothIris" and the like) within the call
    bound, so the call was given up; or such a call is still inside the SDK,
    so this one made none. Until it returns (sdk_stuck()), every call but
    stop() fails so at once. str() names the SDK call:
    "... (error 50007, Sykean_EnrollBothIris)"."""

    def __init__(self, message, sdk_call, name=None):
        super().__init__(ERR_SDK_HUNG, message, sdk_call, name)
        self.sdk_call = sdk_call


class SettingError(OculantError):
    """ERR_SETTING: OCULANT_SDK_CALL_TIMEOUT_MS holds a value that is not a
    call bound (decimal digits alone, 100 to 3600000), so the call made no
    SDK call."""

    def __init__(self, message, name=None):
        super().__init__(ERR_SETTING, message, name=name)


class StoppedError(OculantError):
    """ERR_STOPPED: stop() was accepted before the capture's enrollment
    began, so the capture made none."""

    def __init__(self, message, name=None):
        super().__init__(ERR_STOPPED, message, name=name)


_lock = threading.Lock()
_default = None  # the Library that load() without a path found
_by_path = {}


def load(path=None):
    """Loads the library and returns it; the first call's library serves
    version(), error_message() and every Reader made without library_path.

    `path` is the library's file. Without it: Oculant.dll (Windows) or
    Oculant.so (elsewhere) beside the interpreter (sys.executable), otherwise
    that name through the system's search. OSError when it does not load.
    """
    global _default
    if path is not None:
        path = os.fspath(path)
    with _lock:
        if path is None:
            if _default is None:
                _default = open_library()
            return _default
        library = _by_path.get(path)
        if library is None:
            library = _by_path[path] = open_library(path)
        if _default is None:
            _default = library
        return library


def _text(raw):
    # The library's texts are ASCII; never raise on one that is not.
    return raw.decode("utf-8", "replace") if raw is not None else ""


def _failure(library, code, from_sdk, handle=None):
    # The OculantError, or its subclass, for a code of `library`'s.
    name = None if from_sdk else library.error_name(code)
    if name is None:
        # A code the library does not name can only be the SDK's.
        return OculantError(code, _text(library.error_message(_NO_LIBRARY_CODE)), from_sdk=True)
    name = _text(name)
    message = _text(library.error_message(code))
    if code == ERR_SDK_HUNG:
        call = library.hung_call(handle)
        return SdkHungError(message, _text(call) if call is not None else None, name)
    if code == ERR_SETTING:
        return SettingError(message, name)
    if code == ERR_STOPPED:
        return StoppedError(message, name)
    return OculantError(code, message, name=name)


def error_message(code):
    """The library's short English description of a code. For an SDK code
    that equals one of the library's (OculantError.from_sdk) this is the
    library code's text: the error's .message is the one to show."""
    return _text(load().error_message(_clamp(_as_int(code, "code"), _INT_MIN, _INT_MAX)))


def error_name(code):
    """The library's name of one of its codes, "OCULANT_ERR_TIMEOUT" for
    ERR_TIMEOUT, "OCULANT_OK" for OK; None for a code the library does not
    define, which can only be the SDK's."""
    name = load().error_name(_clamp(_as_int(code, "code"), _INT_MIN, _INT_MAX))
    return _text(name) if name is not None else None


# The library gives every SDK code one text, and has no call for an SDK code
# that equals one of its own: its text for a code it can never define (no
# recorded code is negative) is that one.
_NO_LIBRARY_CODE = -1


def sdk_call_timeout_ms():
    """The call bound in milliseconds as OCULANT_SDK_CALL_TIMEOUT_MS holds it
    now (30000 when unset or empty); -1 when it holds a value that is not a
    bound, which fails every call with SettingError."""
    return load().sdk_call_timeout_ms()


def sdk_stuck():
    """True while an SDK call that was given up is still inside the SDK
    (every call but stop() then fails at once with SdkHungError), False once
    each such call has returned. The process's, as the SDK is."""
    return bool(load().sdk_stuck())


def version():
    """The loaded library's version, MAJOR * 10000 + MINOR * 100 + PATCH."""
    return load().version()


def version_string():
    """The loaded library's version as "MAJOR.MINOR.PATCH"."""
    return _text(load().version_string())


def _as_int(value, name):
    try:
        return int(value.__index__())
    except AttributeError:
        raise TypeError("%s must be an integer, not %s" % (name, type(value).__name__)) from None


def _as_eye_mode(eye_mode):
    # A bool is an int to Python, but True is no way to write EYE_LEFT.
    if isinstance(eye_mode, bool):
        raise TypeError("eye_mode must be EYE_LEFT, EYE_RIGHT or EYE_BOTH, not bool")
    eye_mode = _as_int(eye_mode, "eye_mode")
    # ctypes would wrap one beyond a C int round, perhaps onto a valid mode;
    # 0 lets the library refuse it with its own code, as any other bad mode.
    return eye_mode if _INT_MIN <= eye_mode <= _INT_MAX else 0


def _as_eye(eye):
    # A bool is an int to Python, but True is no way to write EYE_LEFT.
    if isinstance(eye, bool):
        raise TypeError("eye must be EYE_LEFT or EYE_RIGHT, not bool")
    eye = _as_int(eye, "eye")
    # ctypes would wrap one beyond a C int round, perhaps onto a valid eye;
    # 0 lets the library refuse it with its own code, as any other bad eye.
    return eye if _INT_MIN <= eye <= _INT_MAX else 0


if sys.platform == "win32":

    def _measure_file(library, path, report):
        # Windows names files in UTF-16, and so does this call: surrogatepass
        # keeps even an unpaired surrogate, so the text names the same file.
        path = os.fspath(path)
        if isinstance(path, bytes):
            path = os.fsdecode(path)
        if "\0" in path:
            raise ValueError("embedded null character in path")
        units = path.encode("utf-16-le", "surrogatepass") + b"\0\0"
        text = (ctypes.c_uint16 * (len(units) // 2)).from_buffer_copy(units)
        return library.image_quality_utf16(text, ctypes.byref(report))

else:

    def _measure_file(library, path, report):
        # POSIX names are bytes, handed over as the system has them (the
        # library opens them as given): os.fsencode turns back what
        # surrogateescape kept, so a name that is not UTF-8 is whole too.
        path = os.fsencode(path)
        if b"\0" in path:
            raise ValueError("embedded null byte in path")
        return library.image_quality_utf8(path, ctypes.byref(report))


def image_quality(path):
    """The Quality of the image file at `path` (str, bytes or os.PathLike),
    as the loaded library measures it; the camera is not involved, and any
    thread may ask. OculantError with ERR_IMAGE_FILE (no such file, or it
    cannot be read), ERR_IMAGE_FORMAT (not an uncompressed 8-bit grey BMP of
    at most 8192 pixels a side), ERR_NO_EYE (no pupil or no iris found) or
    ERR_NO_MEMORY; TypeError for a path of another type, ValueError for one
    holding a NUL."""
    library = load()
    report = QualityStruct.new()
    code = _measure_file(library, path, report)
    if code != OK:
        raise _failure(library, code, False)
    return Quality._from_struct(report)


def _clamp(value, low, high):
    return low if value < low else high if value > high else value


# The captures started and not yet ended, by the key their C callback gets
# as its context: each holds its reader and its `done` alive until then.
_pending = {}
_capture_keys = itertools.count(1)


class _Capture:
    """One started capture. `lock` makes a cancellation's stop and the
    capture's end one after the other, so that the stop is made only while
    this capture has not ended, never for one started after it."""

    def __init__(self, reader, done):
        self.reader = reader
        self.done = done
        self.lock = threading.Lock()
        self.ended = False  # under lock

    def stop(self):
        with self.lock:
            if self.ended:
                return
            try:
                self.reader.stop()
            except (OculantError, ValueError):
                pass  # refused, or the reader closed: the capture ends by itself

    def end(self):
        # Waits for a stop being made for this capture.
        with self.lock:
            self.ended = True


def _capture_done(handle, captured, code, context):
    # Nothing of the binding's may propagate into the library: ctypes would
    # print it and drop it.
    capture = _pending.pop(context, None)
    if capture is not None:
        capture.end()
        capture.reader._capture_ended(handle, captured, capture.done)


# One C callback for every capture, never collected: the library may call it
# for as long as the process lives.
_ON_CAPTURE_DONE = CAPTURE_DONE(_capture_done)


def _ended_by_the_stop(error):
    """Whether a capture's failure is what a stop makes of it: no enrollment
    made (StoppedError), or the camera's completion of the stopped
    enrollment (the SDK's code, or ERR_SDK_FAILED for a status without
    one). Any other failure (a time-out, a hung call, a missing image) is
    the capture's own, stopped or not."""
    return isinstance(error, StoppedError) or (
        isinstance(error, OculantError) and (error.from_sdk or error.code == ERR_SDK_FAILED)
    )


def _settle(future, images, error):
    # On the event loop's thread.
    if future.done():
        return
    if error is not None:
        future.set_exception(error)
    else:
        future.set_result(images)


class Reader:
    """One camera reader: create it, init() it, collect() captures.

    Use it as a context manager, or call close(), which destroys the reader
    (it neither stops a capture nor closes the device: call cleanup() first).
    The library serves one reader per process at a time, the active one: the
    first made, until it is closed; then the next that is made or calls
    init() or collect(). On any other reader those two raise at once with
    ERR_NOT_ACTIVE. collect() before any init() has succeeded in the process
    raises at once with ERR_NOT_INITIALISED.

    stop(), cleanup(), last_error and reader_last_error may be called from
    another thread while collect() blocks; close() is refused then, as the
    library must not destroy a reader that another thread is inside.

    The SDK calls of each init(), collect(), stop() and cleanup() take
    together at most the call bound (sdk_call_timeout_ms()); a call the SDK
    does not return from in time raises SdkHungError.
    """

    def __init__(self, library_path=None):
        self._library = load(library_path)
        self._guard = threading.Lock()
        self._calls = 0  # calls in progress, so that close() never pulls the reader from under one
        handle = self._library.reader_create()
        if not handle:
            raise self._failure(ERR_NO_MEMORY, False)
        self._handle = handle

    @property
    def library(self):
        return self._library

    @property
    def closed(self):
        return self._handle is None

    def __enter__(self):
        return self

    def __exit__(self, *exc_info):
        self.close()

    def __del__(self):
        # Only a reader no thread is using reaches here; close() checks anyway.
        if getattr(self, "_handle", None) is not None and self._calls == 0:
            self.close()

    def close(self):
        """Destroys the reader; a closed reader stays closed. RuntimeError
        while another thread is inside a call on it."""
        with self._guard:
            if self._handle is None:
                return
            if self._calls:
                raise RuntimeError("the reader is in use by another thread; close it once its calls return")
            handle, self._handle = self._handle, None
        self._library.reader_destroy(handle)

    def _enter(self):
        with self._guard:
            if self._handle is None:
                raise ValueError("the reader is closed")
            self._calls += 1
            return self._handle

    def _leave(self):
        with self._guard:
            self._calls -= 1

    def _call(self, function, *args):
        handle = self._enter()
        try:
            if function(handle, *args):
                return True
            raise self._error(handle)
        finally:
            self._leave()

    def _error(self, handle):
        # Both are the calling thread's own, so they are the failed call's
        # whatever other threads do on the reader meanwhile.
        code = self._library.last_error(handle)
        return self._failure(code, bool(self._library.last_error_from_sdk(handle)), handle)

    def _failure(self, code, from_sdk, handle=None):
        return _failure(self._library, code, from_sdk, handle)

    def init(self, value=0):
        """Brings the camera up, passing `value` to the SDK's initialisation;
        ERR_IMAGE_FOLDER when the images folder beside the host executable
        cannot be made or written."""
        value = _as_int(value, "value")
        if not _LONG_MIN <= value <= _LONG_MAX:
            raise OverflowError("value %d does not fit a C long" % value)
        self._call(self._library.init, value)

    def collect(self, eye_mode, timeout_sec):
        """Captures EYE_LEFT, EYE_RIGHT or EYE_BOTH, blocking until the camera
        completes or `timeout_sec` seconds pass (0 or less: no wait). Returns
        Images(left, right), None for an eye not taken."""
        eye_mode = _as_eye_mode(eye_mode)
        timeout_sec = _clamp(_as_int(timeout_sec, "timeout_sec"), _INT_MIN, _INT_MAX)
        handle = self._enter()
        try:
            if not self._library.collect(handle, eye_mode, timeout_sec):
                raise self._error(handle)
            return Images(self._path(handle, EYE_LEFT), self._path(handle, EYE_RIGHT))
        finally:
            self._leave()

    def start_collect(self, eye_mode, timeout_sec, done):
        """collect() without blocking: starts the capture and returns at once.
        `done(images, error)` is then called exactly once, on a thread of the
        library's, with Images and None, or None and the OculantError that
        collect() would have raised. A start the library refuses (ERR_BUSY,
        ERR_NOT_INITIALISED, ...) raises here, and `done` is never called.
        Inside `done` the reader may be used as after collect() returned: its
        paths and quality are the capture's, and it may start the next
        capture, stop(), cleanup() or close() the reader. stop() from any
        thread ends the capture as it ends collect(). An exception `done`
        raises is reported as an unraisable one (sys.unraisablehook).
        While a capture runs, close() raises RuntimeError, as for collect()."""
        if not callable(done):
            raise TypeError("done must be callable, not %s" % type(done).__name__)
        eye_mode = _as_eye_mode(eye_mode)
        timeout_sec = _clamp(_as_int(timeout_sec, "timeout_sec"), _INT_MIN, _INT_MAX)
        self._start(eye_mode, timeout_sec, done)

    def _start(self, eye_mode, timeout_sec, done):
        handle = self._enter()
        key = next(_capture_keys)
        # The reader stays alive, and counted as in use, until `done`.
        capture = _pending[key] = _Capture(self, done)
        try:
            if self._library.collect_async(handle, eye_mode, timeout_sec, _ON_CAPTURE_DONE, key):
                return capture
            error = self._error(handle)
        except BaseException:
            _pending.pop(key, None)
            self._leave()
            raise
        _pending.pop(key, None)
        self._leave()
        raise error

    async def collect_async(self, eye_mode, timeout_sec):
        """collect() for asyncio: awaits the capture without blocking the
        event loop, which the capture's end reaches through its thread-safe
        call. Returns Images, or raises what collect() would. Cancelling the
        awaiting task asks the camera to stop this capture (off the loop) and
        waits for it to end: once the coroutine returns or raises, the reader
        is free for the next capture, and no stop of this one can reach a
        later one. A capture that completed all the same keeps its Images; one
        that failed as the stop made it fail raises CancelledError; any other
        failure (a time-out, a hung call) is raised as itself."""
        eye_mode = _as_eye_mode(eye_mode)
        timeout_sec = _clamp(_as_int(timeout_sec, "timeout_sec"), _INT_MIN, _INT_MAX)
        loop = asyncio.get_running_loop()
        outcome = loop.create_future()

        def done(images, error):
            try:
                loop.call_soon_threadsafe(_settle, outcome, images, error)
            except RuntimeError:
                pass  # the loop is closed: nobody awaits the capture any more

        capture = self._start(eye_mode, timeout_sec, done)
        try:
            # Shielded: a cancellation of the awaiting task leaves the
            # capture's outcome to come.
            return await asyncio.shield(outcome)
        except asyncio.CancelledError:
            threading.Thread(target=capture.stop, name="oculant-stop", daemon=True).start()
            while not outcome.done():
                try:
                    await asyncio.shield(outcome)
                except asyncio.CancelledError:
                    continue  # cancelled again: the capture is still to end
                except Exception:
                    break
            if outcome.cancelled():
                raise
            error = outcome.exception()
            if error is None:
                return outcome.result()
            if _ended_by_the_stop(error):
                raise
            raise error from None

    def _capture_ended(self, handle, captured, done):
        # On the capture's thread, inside the library's `done`: the paths and
        # this thread's code are the capture's.
        try:
            if captured:
                images, error = Images(self._path(handle, EYE_LEFT), self._path(handle, EYE_RIGHT)), None
            else:
                images, error = None, self._error(handle)
        except Exception as failure:  # MemoryError and the like: `done` is still told
            images, error = None, failure
        finally:
            self._leave()
        # What `done` raises goes on into ctypes, which reports it through
        # sys.unraisablehook as the interpreter's own report.
        done(images, error)

    def stop(self):
        """Asks the camera to stop, from any thread, blocking for that SDK
        call (at most the call bound); raises OculantError when it is refused
        (ERR_SDK_FAILED for a refusal without a code).
        Tried even while an SDK call is stuck. A collect() that had not begun
        its enrollment then raises StoppedError; one that had still ends by
        the camera's completion (a stopped one) or its time-out."""
        self._call(self._library.stop)

    def cleanup(self):
        """Closes the device: True only when the SDK reported exactly 1.
        Otherwise False, with last_error the SDK's negative result made
        positive, ERR_SDK_FAILED for 0 or a result above 1, or ERR_SDK_HUNG or
        ERR_SETTING when the call bound says so."""
        handle = self._enter()
        try:
            return bool(self._library.cleanup(handle))
        finally:
            self._leave()

    @property
    def last_error(self):
        """The code of the calling thread's latest call on the reader that
        recorded one, 0 if none did; a success never resets it, and another
        thread's calls never change it (a collect() on another thread leaves
        this thread's code as it was)."""
        return self._read(self._library.last_error)

    @property
    def last_error_from_sdk(self):
        """True when last_error is the SDK's own number rather than one of the
        library's codes (an SDK number can equal one); False while it is 0.
        The calling thread's, as last_error is."""
        return bool(self._read(self._library.last_error_from_sdk))

    @property
    def last_failure(self):
        """The OculantError a failed call would raise for last_error, the
        calling thread's latest code, with its name, message and from_sdk: for
        a cleanup() that returned False. None while last_error is 0."""
        handle = self._enter()
        try:
            return self._error(handle) if self._library.last_error(handle) else None
        finally:
            self._leave()

    @property
    def reader_last_error(self):
        """The latest code recorded on the reader by any thread's call, or by
        a camera's completion, 0 if none; a success never resets it. For a
        station's display, from any thread; a failed call's own code is its
        error's, or last_error on the thread that made it."""
        return self._read(self._library.reader_last_error)

    def _read(self, function):
        handle = self._enter()
        try:
            return function(handle)
        finally:
            self._leave()

    @property
    def hung_call(self):
        """The SDK operation ("Sykean_EnrollBothIris", ...) that the latest
        ERR_SDK_HUNG recorded on the reader was about; None before any."""
        handle = self._enter()
        try:
            call = self._library.hung_call(handle)
        finally:
            self._leave()
        return _text(call) if call is not None else None

    def image_path(self, eye):
        """The path of EYE_LEFT's or EYE_RIGHT's image of the latest capture,
        or None (before any capture, after a failed one, for an eye it did not
        take, for any other `eye`)."""
        eye = _as_int(eye, "eye")
        if eye not in (EYE_LEFT, EYE_RIGHT):
            return None
        handle = self._enter()
        try:
            return self._path(handle, eye)
        finally:
            self._leave()

    def capture_quality(self, eye):
        """The Quality of EYE_LEFT's or EYE_RIGHT's image of the latest
        capture: image_quality() of the path collect() returned for it.
        OculantError with ERR_IMAGE_FILE when there is no such image (before
        any capture, while one runs, after a failed one, for an eye it did
        not take), ERR_EYE_MODE for another int, and otherwise as
        image_quality(); TypeError for a bool or a value that is no int. The
        code is the error's only: last_error does not change."""
        eye = _as_eye(eye)
        report = QualityStruct.new()
        handle = self._enter()
        try:
            code = self._library.capture_quality(handle, eye, ctypes.byref(report))
        finally:
            self._leave()
        if code != OK:
            raise self._failure(code, False)
        return Quality._from_struct(report)

    if sys.platform == "win32":

        def _path(self, handle, eye):
            # Windows names files in UTF-16; surrogatepass keeps even an
            # unpaired surrogate, so the text opens the same file.
            get = self._library.image_path_utf16
            length = get(handle, eye, None, 0)
            while length:
                buffer = (ctypes.c_uint16 * (length + 1))()
                written = get(handle, eye, buffer, length + 1)
                if written <= length:
                    return bytes(buffer)[: 2 * written].decode("utf-16-le", "surrogatepass") if written else None
                length = written  # a capture in between made it longer: ask again
            return None

    else:

        def _path(self, handle, eye):
            # POSIX names are bytes, UTF-8 here; surrogateescape keeps any
            # byte that is not, as os.fsdecode does, so the text opens the file.
            get = self._library.image_path_utf8
            length = get(handle, eye, None, 0)
            while length:
                buffer = ctypes.create_string_buffer(length + 1)
                written = get(handle, eye, buffer, length + 1)
                if written <= length:
                    return buffer.raw[:written].decode("utf-8", "surrogateescape") if written else None
                length = written  # a capture in between made it longer: ask again
            return None
