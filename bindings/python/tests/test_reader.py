"""The Python binding against the native Oculant.so and the simulated camera.

Run by run_tests.sh with an interpreter copied into a folder of its own whose
name is not ASCII, beside Oculant.so and SyUIris.so: the camera saves its
images beside the host executable, so that folder is where the paths lead.
"""

import asyncio
import ctypes
import dataclasses
import os
import pathlib
import re
import subprocess
import sys
import threading
import time

import pytest

import oculant

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
# The library and the camera read /proc/self/exe, which names the real file.
HOST_FOLDER = os.path.dirname(os.path.realpath(sys.executable))
IMAGES = os.path.join(HOST_FOLDER, "images")
LEFT = os.path.join(IMAGES, "enroll_left_irisimage_step0.bmp")
RIGHT = os.path.join(IMAGES, "enroll_right_irisimage_step0.bmp")
SIM_LIBRARY = os.path.join(HOST_FOLDER, "SyUIris.so")

# Every capture writes beside the interpreter: never let one run from a
# system interpreter, and never let the folder lose what this suite is for.
if not os.path.isfile(os.path.join(HOST_FOLDER, oculant.LIBRARY_NAME)) or not os.path.isfile(SIM_LIBRARY):
    raise RuntimeError(
        "run these tests through run_tests.sh: %s lacks %s and SyUIris.so" % (HOST_FOLDER, oculant.LIBRARY_NAME)
    )
if HOST_FOLDER.isascii():
    raise RuntimeError("the interpreter's folder must have a name that is not ASCII: %s" % HOST_FOLDER)

SYSIM_COMPLETION_ASYNC = 0
SYSIM_COMPLETION_INLINE = 1
SYSIM_COMPLETION_NEVER = 2
SYSIM_IMAGES_BMP = 0
SYSIM_IMAGES_NONE = 2
SYSIM_STATUS_STOPPED = -4
# The call bound of the tests on a held SDK call, and how much later than it
# the library may give the call up: far below the default bound.
HELD_BOUND_MS = 500
BOUND_MARGIN_MS = 3000
# How long a cancelled capture may take to end: far more than its stop
# takes, far less than the capture's own time-out.
CANCELLED_END_SEC = 10


class SySimArg(ctypes.Structure):
    _fields_ = [
        ("kind", ctypes.c_int),
        ("value", ctypes.c_longlong),
        ("text", ctypes.c_char_p),
        ("textLength", ctypes.c_int),
    ]


class SySimCall(ctypes.Structure):
    _fields_ = [
        ("name", ctypes.c_char * 40),
        ("argCount", ctypes.c_int),
        ("args", SySimArg * 2),
        ("result", ctypes.c_int),
        ("threadId", ctypes.c_ulonglong),
    ]


class Camera:
    """The simulated camera's scripting functions. Loaded by the same path
    Oculant.so finds it by ($ORIGIN), so it is the same loaded object."""

    def __init__(self, path):
        dll = ctypes.CDLL(path)
        c_int, c_char_p = ctypes.c_int, ctypes.c_char_p
        for name, restype, argtypes in [
            ("SySim_Reset", None, []),
            ("SySim_SetResult", c_int, [c_char_p, c_int]),
            ("SySim_SetNextResult", c_int, [c_char_p, c_int]),
            ("SySim_SetCompletion", None, [c_int, c_int]),
            ("SySim_SetStatus", None, [c_int]),
            ("SySim_SetImages", None, [c_int]),
            ("SySim_SetEyeImages", None, [c_int, c_int]),
            ("SySim_SetHang", c_int, [c_char_p, c_int, c_int]),
            ("SySim_ReleaseHang", None, []),
            ("SySim_HeldCalls", c_int, []),
            ("SySim_WaitHeld", c_int, [c_int, c_int]),
            ("SySim_CallCount", c_int, []),
            ("SySim_GetCall", c_int, [c_int, ctypes.POINTER(SySimCall)]),
            ("SySim_WaitIdle", c_int, [c_int]),
        ]:
            function = getattr(dll, name)
            function.restype = restype
            function.argtypes = argtypes
            setattr(self, name[len("SySim_") :], function)

    def calls(self, start=0):
        call = SySimCall()
        index = start
        while self.GetCall(index, ctypes.byref(call)):
            args = [call.args[i].value for i in range(call.argCount)]
            yield call.name.decode(), args
            index += 1

    def wait_for_call(self, name, start, deadline_sec=30):
        end = time.monotonic() + deadline_sec
        while time.monotonic() < end:
            if any(found == name for found, _ in self.calls(start)):
                return True
            time.sleep(0.001)  # polling the record, not waiting for a guess
        return False


@pytest.fixture(scope="session")
def camera():
    return Camera(SIM_LIBRARY)


class Texts:
    """The library's names and messages, asked by declarations of the test's
    own rather than through the binding."""

    def __init__(self, path):
        dll = ctypes.CDLL(path)
        self._name = dll.oculant_error_name
        self._message = dll.oculant_error_message
        for function in (self._name, self._message):
            function.restype = ctypes.c_char_p
            function.argtypes = [ctypes.c_int]

    def name(self, code):
        name = self._name(code)
        return name.decode() if name is not None else None

    def message(self, code):
        return self._message(code).decode()

    def sdk_message(self):
        """The text of an SDK code: the one of code 7, which the library does not name."""
        assert self.name(7) is None
        return self.message(7)


TEXTS = Texts(os.path.join(HOST_FOLDER, oculant.LIBRARY_NAME))


def expect_described(error, code, from_sdk):
    """`error` as the library describes `code`: its own code's name and text,
    or for an SDK code no name, the SDK's text and no subclass, whatever
    library code the number equals."""
    assert isinstance(error, oculant.OculantError)
    assert error.code == code
    assert error.from_sdk is from_sdk
    if from_sdk:
        assert error.name is None
        assert error.message == TEXTS.sdk_message()
        assert type(error) is oculant.OculantError, "an SDK number raised as a library code's subclass"
        assert TEXTS.message(oculant.ERR_TIMEOUT) not in str(error), "the SDK's code described as a time-out"
    else:
        assert error.name == TEXTS.name(code) is not None
        assert error.message == TEXTS.message(code)
    detail = ", " + error.sdk_call if isinstance(error, oculant.SdkHungError) else ""
    assert str(error) == "%s (error %d%s)" % (error.message, code, detail)


@pytest.fixture
def reader(camera):
    camera.Reset()
    camera.SetCompletion(SYSIM_COMPLETION_INLINE, 0)
    # No file of an earlier test may pass for one this test's capture saved.
    for name in (LEFT, RIGHT):
        if os.path.exists(name):
            os.remove(name)
    with oculant.Reader() as r:
        yield r
    assert camera.WaitIdle(10000) == 1
    camera.Reset()


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"project\(Oculant VERSION (\d+)\.(\d+)\.(\d+)", f.read())
    assert found, "the project's version in CMakeLists.txt"
    return tuple(int(part) for part in found.groups())


def test_version_is_the_projects():
    major, minor, patch = project_version()
    assert oculant.version() == major * 10000 + minor * 100 + patch
    assert oculant.version_string() == "%d.%d.%d" % (major, minor, patch)


def test_constants_are_the_headers():
    with open(os.path.join(SOURCE, "include", "oculant_c.h"), encoding="utf-8") as f:
        defined = dict(re.findall(r"^#define OCULANT_((?:EYE|ERR)_\w+|OK) (\d+)", f.read(), re.M))
    assert len(defined) == 20, defined
    assert {name: getattr(oculant, name, None) for name in defined} == {k: int(v) for k, v in defined.items()}
    own = {name for name in dir(oculant) if re.fullmatch(r"(EYE|ERR)_\w+|OK", name)}
    assert own == set(defined), "no constant of the binding's own"


def own_codes():
    return {name: getattr(oculant, name) for name in dir(oculant) if re.fullmatch(r"ERR_\w+|OK", name)}


def test_names_are_the_librarys():
    own = own_codes()
    for name, code in own.items():
        assert oculant.error_name(code) == TEXTS.name(code) == "OCULANT_" + name
        assert oculant.error_message(code) == TEXTS.message(code)
    # Every code the library names, in and around its range, is a constant here.
    named = {code for code in range(-100, 50201) if TEXTS.name(code) is not None}
    assert named == set(own.values())
    assert oculant.error_name(50010) == "OCULANT_ERR_SDK_FAILED"
    assert oculant.error_name(7) is None and oculant.error_name(2**40) is None, "an SDK code has no name"


def test_each_own_code_has_its_own_message():
    codes = [oculant.OK] + [getattr(oculant, name) for name in dir(oculant) if name.startswith("ERR_")]
    messages = {oculant.error_message(code) for code in codes}
    assert len(messages) == len(codes) and all(messages)
    assert oculant.error_message(7) not in messages, "an SDK code is described as such"
    assert oculant.error_message(2**40) == oculant.error_message(7), "beyond a C int: still the SDK's text"


def collect_by_callback(reader, eye_mode, timeout_sec):
    """start_collect() waited for: what its done was told, raised or returned."""
    finished = threading.Event()
    outcome = {}

    def done(images, error):
        outcome.update(images=images, error=error, thread=threading.get_ident(), calls=outcome.get("calls", 0) + 1)
        finished.set()

    reader.start_collect(eye_mode, timeout_sec, done)
    assert finished.wait(2 * max(timeout_sec, 0) + 70), "no done within every bound of the capture"
    assert outcome["thread"] != threading.get_ident(), "done ran on the starting thread"
    assert (outcome["images"] is None) != (outcome["error"] is None), outcome
    if outcome["error"] is not None:
        raise outcome["error"]
    return outcome["images"]


def collect_by_asyncio(reader, eye_mode, timeout_sec):
    return asyncio.run(reader.collect_async(eye_mode, timeout_sec))


# Each way a host captures: each must give what the blocking call gives.
def collect_blocking(reader, eye_mode, timeout_sec):
    return reader.collect(eye_mode, timeout_sec)


COLLECTS = pytest.mark.parametrize(
    "collect",
    [collect_blocking, collect_by_callback, collect_by_asyncio],
    ids=["blocking", "callback", "asyncio"],
)


@COLLECTS
@pytest.mark.parametrize(
    "eye_mode, expected",
    [
        (oculant.EYE_LEFT, (LEFT, None)),
        (oculant.EYE_RIGHT, (None, RIGHT)),
        (oculant.EYE_BOTH, (LEFT, RIGHT)),
    ],
    ids=["left", "right", "both"],
)
def test_capture_gives_the_paths_of_the_eyes_it_took(reader, collect, eye_mode, expected):
    reader.init()
    images = collect(reader, eye_mode, 5)
    assert images == expected
    assert (images.left, images.right) == (reader.image_path(oculant.EYE_LEFT), reader.image_path(oculant.EYE_RIGHT))
    for path, taken in zip((LEFT, RIGHT), expected):
        assert os.path.isfile(path) == (taken is not None), path
    for path in filter(None, images):
        assert type(path) is str
        with open(path, "rb") as f:
            assert f.read(2) == b"BM", "the camera's bitmap, opened by the path as given"
    assert reader.last_error == oculant.OK


def test_a_time_out_beyond_a_c_int_waits_as_long_as_it_can(reader, camera):
    reader.init()
    # Cut to a C int, 2**32 seconds would be 0: no wait, and a time-out.
    camera.SetCompletion(SYSIM_COMPLETION_ASYNC, 200)
    assert reader.collect(oculant.EYE_LEFT, 2**32) == (LEFT, None)


def test_paths_in_the_non_ascii_folder_come_back_whole(reader):
    reader.init()
    images = reader.collect(oculant.EYE_BOTH, 5)
    library = reader.library
    handle = reader._handle
    for eye, path in zip((oculant.EYE_LEFT, oculant.EYE_RIGHT), images):
        assert path.startswith(HOST_FOLDER + os.sep)
        # Each character as the library has it: its UTF-16 text and the byte
        # length of its UTF-8 one.
        units = library.image_path_utf16(handle, eye, None, 0)
        wide = (ctypes.c_uint16 * (units + 1))()
        assert library.image_path_utf16(handle, eye, wide, units + 1) == units
        assert bytes(wide)[: 2 * units].decode("utf-16-le") == path
        assert library.image_path_utf8(handle, eye, None, 0) == len(path.encode("utf-8"))


def _refuse_enroll(eye, result):
    return lambda camera: camera.SetResult(b"Sykean_Enroll%sIris" % eye, result)


@COLLECTS
@pytest.mark.parametrize(
    "script, eye_mode, timeout_sec, code, from_sdk",
    [
        (lambda camera: camera.SetStatus(-7), oculant.EYE_BOTH, 5, 7, True),
        (
            lambda camera: camera.SetCompletion(SYSIM_COMPLETION_NEVER, 0),
            oculant.EYE_LEFT,
            1,
            oculant.ERR_TIMEOUT,
            False,
        ),
        (lambda camera: None, 9, 5, oculant.ERR_EYE_MODE, False),
        # Cut to a C int, this would be EYE_LEFT.
        (lambda camera: None, 2**32 + oculant.EYE_LEFT, 5, oculant.ERR_EYE_MODE, False),
        (
            lambda camera: camera.SetEyeImages(SYSIM_IMAGES_BMP, SYSIM_IMAGES_NONE),
            oculant.EYE_BOTH,
            5,
            oculant.ERR_IMAGE_FILE,
            False,
        ),
        (_refuse_enroll(b"Right", -3), oculant.EYE_RIGHT, 5, 3, True),
        # Failures the SDK gives no code for.
        (lambda camera: camera.SetStatus(0), oculant.EYE_BOTH, 5, oculant.ERR_SDK_FAILED, False),
        (_refuse_enroll(b"Left", 0), oculant.EYE_LEFT, 5, oculant.ERR_SDK_FAILED, False),
        # SDK numbers that equal library codes: no time-out, hung call or stop.
        (lambda camera: camera.SetStatus(-oculant.ERR_TIMEOUT), oculant.EYE_BOTH, 5, oculant.ERR_TIMEOUT, True),
        (_refuse_enroll(b"Right", -oculant.ERR_SDK_HUNG), oculant.EYE_RIGHT, 5, oculant.ERR_SDK_HUNG, True),
        (lambda camera: camera.SetStatus(-oculant.ERR_STOPPED), oculant.EYE_LEFT, 5, oculant.ERR_STOPPED, True),
    ],
    ids=[
        "failed-completion",
        "time-out",
        "eye-mode",
        "eye-mode-beyond-int",
        "image-missing",
        "enroll-refused",
        "status-without-a-code",
        "enroll-refused-without-a-code",
        "sdk-status-50003",
        "sdk-enroll-50007",
        "sdk-status-50009",
    ],
)
def test_failed_capture_raises_its_code_and_leaves_no_path(
    reader, camera, collect, script, eye_mode, timeout_sec, code, from_sdk
):
    reader.init()
    assert reader.collect(oculant.EYE_BOTH, 5) == (LEFT, RIGHT)

    script(camera)
    started = time.monotonic()
    with pytest.raises(oculant.OculantError) as raised:
        collect(reader, eye_mode, timeout_sec)
    if code == oculant.ERR_TIMEOUT and not from_sdk:
        assert time.monotonic() - started >= timeout_sec, "a time-out never ends early"
    expect_described(raised.value, code, from_sdk)
    assert reader.reader_last_error == code
    if collect is collect_blocking:
        # The blocking capture's code is this thread's too.
        assert (reader.last_error, reader.last_error_from_sdk) == (code, from_sdk)
        expect_described(reader.last_failure, code, from_sdk)
    assert reader.image_path(oculant.EYE_LEFT) is None and reader.image_path(oculant.EYE_RIGHT) is None


def run_on_a_thread(call):
    """What `call` returned or raised on a thread of its own."""
    outcome = {}

    def run():
        try:
            outcome["result"] = call()
        except BaseException as error:  # judged on the calling thread
            outcome["error"] = error

    thread = threading.Thread(target=run)
    thread.start()
    thread.join(30)
    assert not thread.is_alive(), "the call did not return within 30 s"
    return outcome


def test_a_failure_on_another_thread_is_that_threads_code(reader, camera):
    reader.init()
    camera.SetStatus(-oculant.ERR_TIMEOUT)
    outcome = run_on_a_thread(lambda: reader.collect(oculant.EYE_BOTH, 5))
    expect_described(outcome.get("error"), oculant.ERR_TIMEOUT, True)
    # This thread's code is its own; the reader's is the latest of any thread.
    assert (reader.last_error, reader.last_error_from_sdk, reader.last_failure) == (0, False, None)
    assert reader.reader_last_error == oculant.ERR_TIMEOUT


def test_a_second_reader_is_not_active_until_the_first_is_closed(reader, camera):
    reader.init()
    start = camera.CallCount()
    second = oculant.Reader()
    try:
        for call in (second.init, lambda: second.collect(oculant.EYE_LEFT, 5)):
            with pytest.raises(oculant.OculantError) as raised:
                call()
            expect_described(raised.value, oculant.ERR_NOT_ACTIVE, False)
            assert raised.value.name == "OCULANT_ERR_NOT_ACTIVE"
        assert list(camera.calls(start)) == [], "a refused call reached the camera"
        assert reader.collect(oculant.EYE_LEFT, 5) == (LEFT, None), "the first reader captures meanwhile"
        reader.close()
        second.init()
        assert second.collect(oculant.EYE_RIGHT, 5) == (None, RIGHT), "the second captures once the first went"
    finally:
        second.close()


def test_a_capture_before_any_init_in_the_process_fails_at_once():
    # Every other test's process has had an init, so this runs in its own.
    script = (
        "import ctypes, sys, time\n"
        "import oculant\n"
        "with oculant.Reader() as reader:\n"
        "    started = time.monotonic()\n"
        "    try:\n"
        "        reader.collect(oculant.EYE_BOTH, 20)\n"
        "    except oculant.OculantError as error:\n"
        "        elapsed_ms = int((time.monotonic() - started) * 1000)\n"
        "        calls = ctypes.CDLL(sys.argv[1]).SySim_CallCount()\n"
        "        print(error.code, error.name, error.from_sdk, type(error).__name__, elapsed_ms, calls)\n"
        "    else:\n"
        "        print('captured')\n"
    )
    result = subprocess.run(
        [sys.executable, "-c", script, SIM_LIBRARY], capture_output=True, text=True, timeout=30
    )
    assert result.returncode == 0, result.stderr
    code, name, from_sdk, kind, elapsed_ms, calls = result.stdout.split()
    assert (int(code), name, from_sdk, kind) == (
        oculant.ERR_NOT_INITIALISED,
        "OCULANT_ERR_NOT_INITIALISED",
        "False",
        "OculantError",
    )
    assert name == TEXTS.name(oculant.ERR_NOT_INITIALISED)
    assert int(elapsed_ms) < 1000, "refused after %s ms of its 20 s time-out" % elapsed_ms
    assert calls == "0", "a call reached the camera"


def test_stop_from_another_thread_ends_the_capture_and_others_are_refused_meanwhile(reader, camera):
    reader.init()
    camera.SetCompletion(SYSIM_COMPLETION_ASYNC, 60000)
    start = camera.CallCount()
    outcome = {}

    def capture():
        try:
            outcome["images"] = reader.collect(oculant.EYE_BOTH, 60)
        except BaseException as error:  # judged on the main thread
            outcome["error"] = error

    thread = threading.Thread(target=capture)
    thread.start()
    try:
        assert camera.wait_for_call("Sykean_EnrollBothIris", start), "the capture reached the camera"
        for call in (lambda: reader.collect(oculant.EYE_LEFT, 1), reader.init):
            with pytest.raises(oculant.OculantError) as busy:
                call()
            assert busy.value.code == oculant.ERR_BUSY
        with pytest.raises(RuntimeError):
            reader.close()  # the capture's thread is inside the reader
        assert not reader.closed
        reader.stop()
    finally:
        thread.join(30)
    assert not thread.is_alive(), "the stop ended the capture, long before its own minute"
    error = outcome.get("error")
    assert isinstance(error, oculant.OculantError), outcome
    expect_described(error, -SYSIM_STATUS_STOPPED, True)  # the camera's stopped status
    assert reader.last_error == oculant.ERR_BUSY, "this thread's code: the refusals"
    assert reader.reader_last_error == -SYSIM_STATUS_STOPPED
    assert reader.image_path(oculant.EYE_LEFT) is None


def test_init_passes_its_value_whole(reader, camera):
    value = 2 ** (8 * ctypes.sizeof(ctypes.c_long) - 1) - 1  # the largest C long
    start = camera.CallCount()
    reader.init(value)
    assert [args[0] for name, args in camera.calls(start) if name == "Sykean_InitIris"] == [value]
    with pytest.raises(OverflowError):
        reader.init(value + 1)
    with pytest.raises(TypeError):
        reader.init(1.5)
    with pytest.raises(TypeError):
        reader.collect("both", 5)
    assert [name for name, _ in camera.calls(start)].count("Sykean_InitIris") == 1, "no refused value reached it"


@pytest.mark.parametrize(
    "result, code, from_sdk",
    [(-9, 9, True), (0, oculant.ERR_SDK_FAILED, False), (-oculant.ERR_TIMEOUT, oculant.ERR_TIMEOUT, True)],
    ids=["sdk-code", "without-a-code", "sdk-50003"],
)
def test_a_refused_stop_raises(reader, camera, result, code, from_sdk):
    assert camera.SetNextResult(b"Sykean_Stop", result) == 1
    with pytest.raises(oculant.OculantError) as raised:
        reader.stop()
    expect_described(raised.value, code, from_sdk)
    assert (reader.last_error, reader.last_error_from_sdk) == (code, from_sdk)
    reader.stop()  # accepted: records nothing
    assert reader.last_error == code


@pytest.mark.parametrize(
    "result, code, from_sdk",
    [(2, oculant.ERR_SDK_FAILED, False), (0, oculant.ERR_SDK_FAILED, False), (-6, 6, True)],
    ids=["two", "zero", "sdk-code"],
)
def test_cleanup_is_true_only_for_one(reader, camera, result, code, from_sdk):
    assert camera.SetNextResult(b"Sykean_CloseIris", result) == 1
    assert reader.cleanup() is False
    assert (reader.last_error, reader.last_error_from_sdk) == (code, from_sdk)
    expect_described(reader.last_failure, code, from_sdk)
    assert reader.cleanup() is True
    assert reader.last_error == code, "a success never resets it"


def test_a_reader_that_cannot_be_made_raises_no_memory(monkeypatch):
    monkeypatch.setattr(oculant.load(), "reader_create", lambda: None)
    with pytest.raises(oculant.OculantError) as raised:
        oculant.Reader()
    expect_described(raised.value, oculant.ERR_NO_MEMORY, False)


def test_a_closed_reader_refuses_every_call(camera):
    camera.Reset()
    with oculant.Reader() as r:
        assert not r.closed
    assert r.closed
    r.close()  # again: nothing
    for call in (
        r.init,
        lambda: r.collect(oculant.EYE_BOTH, 1),
        r.stop,
        r.cleanup,
        lambda: r.last_error,
        lambda: r.capture_quality(oculant.EYE_LEFT),
    ):
        with pytest.raises(ValueError):
            call()
    assert camera.CallCount() == 0, "no call reached the camera"


def test_the_library_is_found_beside_the_interpreter_or_where_given():
    beside = os.path.join(os.path.dirname(os.path.abspath(sys.executable)), oculant.LIBRARY_NAME)
    assert oculant.load().path == beside
    with oculant.Reader(library_path=beside) as r:
        assert r.library is oculant.load(beside)
    with pytest.raises(OSError):
        oculant.load(os.path.join(HOST_FOLDER, "missing", oculant.LIBRARY_NAME))


@pytest.mark.parametrize("searched", [True, False], ids=["by-name", "nowhere"])
def test_without_one_beside_the_interpreter_the_system_search_is_used(searched):
    # A fresh process: the library is not loaded yet, and the interpreter
    # claims a folder that has none.
    script = (
        "import sys; sys.executable = sys.argv[1]\n"
        "import oculant\n"
        "try:\n"
        "    print(oculant.load().path, oculant.version_string())\n"
        "except OSError as error:\n"
        "    print('OSError', error)\n"
    )
    env = dict(os.environ)
    env.pop("LD_LIBRARY_PATH", None)
    if searched:
        env["LD_LIBRARY_PATH"] = HOST_FOLDER
    elsewhere = os.path.join(HOST_FOLDER, "nothing here", "python3")
    result = subprocess.run(
        [sys.executable, "-c", script, elsewhere], env=env, capture_output=True, text=True, timeout=60
    )
    assert result.returncode == 0, result.stderr
    if searched:
        assert result.stdout.split() == [oculant.LIBRARY_NAME, oculant.version_string()]
    else:
        assert result.stdout.startswith("OSError ") and oculant.LIBRARY_NAME in result.stdout, result.stdout


def wait_until(condition, deadline_sec=30):
    end = time.monotonic() + deadline_sec
    while not condition():
        if time.monotonic() >= end:
            return False
        time.sleep(0.001)  # polling a state, not waiting for a guess
    return True


@pytest.fixture
def hang(reader, camera):
    """The camera's hang script for one test: whatever the test left held is
    released, and the SDK no longer stuck, before the reader goes."""
    yield camera.SetHang
    camera.ReleaseHang()
    assert wait_until(lambda: not oculant.sdk_stuck()), "the SDK still stuck once the camera returned its calls"


@pytest.mark.parametrize(
    "value, bound",
    [
        (None, 30000),
        ("", 30000),
        ("500", 500),
        ("100", 100),
        ("3600000", 3600000),
        ("99", -1),
        ("3600001", -1),
        ("abc", -1),
        ("+500", -1),
        (" 500", -1),
        ("500ms", -1),
    ],
)
def test_the_call_bound_is_the_settings_now(monkeypatch, value, bound):
    if value is None:
        monkeypatch.delenv(oculant.CALL_TIMEOUT_VARIABLE, raising=False)
    else:
        monkeypatch.setenv(oculant.CALL_TIMEOUT_VARIABLE, value)
    assert oculant.sdk_call_timeout_ms() == bound


def test_a_setting_that_is_no_bound_fails_every_call_at_once(reader, camera, monkeypatch):
    reader.init()
    start = camera.CallCount()
    monkeypatch.setenv(oculant.CALL_TIMEOUT_VARIABLE, "abc")
    for call in (lambda: reader.collect(oculant.EYE_BOTH, 5), reader.init, reader.stop):
        with pytest.raises(oculant.SettingError) as raised:
            call()
        assert raised.value.code == oculant.ERR_SETTING == 50008
        expect_described(raised.value, oculant.ERR_SETTING, False)
        assert str(raised.value) == "%s (error 50008)" % raised.value.message
        assert oculant.CALL_TIMEOUT_VARIABLE in raised.value.message
    assert reader.cleanup() is False
    assert reader.last_error == oculant.ERR_SETTING
    assert list(camera.calls(start)) == [], "no call reached the camera"
    monkeypatch.delenv(oculant.CALL_TIMEOUT_VARIABLE)
    assert reader.collect(oculant.EYE_LEFT, 5) == (LEFT, None), "unset again, the reader captures"


def test_a_held_enroll_call_is_given_up_at_the_bound_and_only_stop_reaches_the_camera(
    reader, camera, hang, monkeypatch
):
    reader.init()
    assert hang(b"Sykean_EnrollBothIris", -1, -1) == 1
    monkeypatch.setenv(oculant.CALL_TIMEOUT_VARIABLE, str(HELD_BOUND_MS))
    started = time.monotonic()
    with pytest.raises(oculant.SdkHungError) as raised:
        reader.collect(oculant.EYE_BOTH, 20)
    elapsed_ms = (time.monotonic() - started) * 1000
    assert HELD_BOUND_MS <= elapsed_ms < HELD_BOUND_MS + BOUND_MARGIN_MS, "given up after %d ms" % elapsed_ms
    error = raised.value
    assert isinstance(error, oculant.OculantError)
    assert error.code == oculant.ERR_SDK_HUNG == 50007
    expect_described(error, oculant.ERR_SDK_HUNG, False)
    assert error.sdk_call == "Sykean_EnrollBothIris"
    assert error.message == oculant.error_message(oculant.ERR_SDK_HUNG)
    assert str(error) == "%s (error 50007, Sykean_EnrollBothIris)" % error.message
    assert reader.last_error == oculant.ERR_SDK_HUNG
    assert reader.hung_call == "Sykean_EnrollBothIris"
    assert camera.HeldCalls() == 1 and oculant.sdk_stuck()

    # Until the held call returns, every call that would reach the SDK is
    # refused at once; a stop is tried.
    start = camera.CallCount()
    for call in (lambda: reader.collect(oculant.EYE_LEFT, 5), reader.init):
        began = time.monotonic()
        with pytest.raises(oculant.SdkHungError) as refused:
            call()
        assert (time.monotonic() - began) * 1000 < HELD_BOUND_MS, "a refused call waited"
        assert refused.value.sdk_call == "Sykean_EnrollBothIris"
    assert reader.cleanup() is False
    assert list(camera.calls(start)) == [], "a call reached the camera while it held one"
    reader.stop()
    assert [name for name, _ in camera.calls(start)] == ["Sykean_Stop"]
    assert camera.HeldCalls() == 1

    camera.ReleaseHang()
    assert wait_until(lambda: not oculant.sdk_stuck()), "the SDK still stuck once the camera returned the call"
    assert reader.collect(oculant.EYE_RIGHT, 5) == (None, RIGHT), "the reader works once the call returned"


def test_a_stop_before_the_enrollment_began_raises_stopped(reader, camera, hang):
    reader.init()
    start = camera.CallCount()
    # The capture's first SDK call, held until the stop is in.
    assert hang(b"Sykean_SetCameraParams", -1, 1) == 1
    outcome = {}

    def capture():
        try:
            outcome["images"] = reader.collect(oculant.EYE_BOTH, 20)
        except BaseException as error:  # judged on the main thread
            outcome["error"] = error

    thread = threading.Thread(target=capture)
    thread.start()
    try:
        assert camera.WaitHeld(1, 30000) == 1, "the capture's document call held"
        reader.stop()
    finally:
        camera.ReleaseHang()
        thread.join(30)
    assert not thread.is_alive()
    error = outcome.get("error")
    assert isinstance(error, oculant.StoppedError), outcome
    assert error.code == oculant.ERR_STOPPED == 50009
    expect_described(error, oculant.ERR_STOPPED, False)
    assert reader.reader_last_error == oculant.ERR_STOPPED
    assert reader.last_error == 0, "this thread's stop was accepted and recorded nothing"
    assert not any(name.startswith("Sykean_Enroll") for name, _ in camera.calls(start)), "an enroll call was made"


def test_a_process_whose_enroll_call_never_returns_gives_it_up_and_exits():
    # The camera scripted by the environment alone, as for a host that never
    # heard of the simulator; the process ends with the call still held.
    script = (
        "import ctypes, sys, time\n"
        "import oculant\n"
        "with oculant.Reader() as reader:\n"
        "    reader.init()\n"
        "    started = time.monotonic()\n"
        "    try:\n"
        "        reader.collect(oculant.EYE_BOTH, 20)\n"
        "    except oculant.SdkHungError as error:\n"
        "        held = ctypes.CDLL(sys.argv[1]).SySim_HeldCalls()\n"
        "        print(error.sdk_call, int((time.monotonic() - started) * 1000), held)\n"
        "    else:\n"
        "        print('captured')\n"
    )
    env = dict(os.environ)
    for name in ("SYUIRIS_SIM_HANG_MS", "SYUIRIS_SIM_HANG_CALLS"):
        env.pop(name, None)
    env["SYUIRIS_SIM_HANG"] = "Sykean_EnrollBothIris"
    env[oculant.CALL_TIMEOUT_VARIABLE] = str(HELD_BOUND_MS)
    result = subprocess.run(
        [sys.executable, "-c", script, SIM_LIBRARY], env=env, capture_output=True, text=True, timeout=30
    )
    assert result.returncode == 0, result.stderr
    call, elapsed_ms, held = result.stdout.split()
    assert call == "Sykean_EnrollBothIris"
    assert HELD_BOUND_MS <= int(elapsed_ms) < HELD_BOUND_MS + BOUND_MARGIN_MS
    assert held == "1", "the call was still held as the process ended"


# The quality report of each eye.


def header_quality_fields():
    """oculant_quality's members in the header's order: (C type, name)."""
    with open(os.path.join(SOURCE, "include", "oculant_c.h"), encoding="utf-8") as f:
        found = re.search(r"typedef struct oculant_quality \{(.*?)\} oculant_quality;", f.read(), re.S)
    assert found, "oculant_quality in oculant_c.h"
    fields = []
    for kind, names in re.findall(r"^\s*(size_t|double) ([\w, ]+);", found.group(1), re.M):
        fields += [(kind, name.strip()) for name in names.split(",")]
    return fields


def test_the_report_has_the_headers_layout_and_its_size_set():
    fields = header_quality_fields()
    assert fields[0] == ("size_t", "size") and len(fields) == 18, fields
    ctypes_of = {"size_t": ctypes.c_size_t, "double": ctypes.c_double}
    struct = oculant._native.QualityStruct
    assert struct._fields_ == [(name, ctypes_of[kind]) for kind, name in fields]
    assert ctypes.sizeof(struct) == ctypes.sizeof(ctypes.c_size_t) + 17 * ctypes.sizeof(ctypes.c_double)
    assert struct.new().size == ctypes.sizeof(struct)
    # Quality holds the same measures, the circles' three each as a Circle.
    flat = []
    for field in dataclasses.fields(oculant.Quality):
        if field.name in ("pupil", "iris"):
            flat += [field.name + "_" + member for member in oculant.Circle._fields]
        else:
            flat.append(field.name)
    assert flat == [name for _, name in fields[1:]]


class OwnReport(ctypes.Structure):
    """oculant_quality as the test declares it, from the header's text."""

    _fields_ = [
        (name, ctypes.c_size_t if kind == "size_t" else ctypes.c_double) for kind, name in header_quality_fields()
    ]


def library_report(path):
    """The library's numbers for the file at `path`, by the test's own
    declaration of oculant_image_quality_utf8, by name."""
    measure = ctypes.CDLL(os.path.join(HOST_FOLDER, oculant.LIBRARY_NAME)).oculant_image_quality_utf8
    measure.restype = ctypes.c_int
    measure.argtypes = [ctypes.c_char_p, ctypes.POINTER(OwnReport)]
    report = OwnReport(size=ctypes.sizeof(OwnReport))
    assert measure(os.fsencode(path), ctypes.byref(report)) == oculant.OK
    return {name: getattr(report, name) for name, _ in OwnReport._fields_[1:]}


def as_header_fields(report):
    fields = dataclasses.asdict(report)
    for circle in ("pupil", "iris"):
        fields.update({circle + "_" + name: value for name, value in zip(oculant.Circle._fields, fields.pop(circle))})
    return fields


def test_each_eyes_report_after_a_capture_is_that_of_its_file(reader):
    reader.init()
    images = reader.collect(oculant.EYE_BOTH, 5)
    for eye, path in zip((oculant.EYE_LEFT, oculant.EYE_RIGHT), images):
        report = reader.capture_quality(eye)
        assert type(report) is oculant.Quality
        assert type(report.pupil) is type(report.iris) is oculant.Circle
        assert all(type(value) is float for value in as_header_fields(report).values())
        assert as_header_fields(report) == library_report(path), "each measure under its own name"
        assert 60 <= report.overall <= 100, "the camera's default eye is a good one: %r" % (report,)
        assert 0 < report.pupil.radius < report.iris.radius
        # The path as collect() gave it, and as the other kinds of path.
        for given in (path, pathlib.Path(path), os.fsencode(path)):
            assert oculant.image_quality(given) == report, given
    assert reader.last_error == oculant.OK


def _failed_capture(reader, camera):
    assert reader.collect(oculant.EYE_BOTH, 5) == (LEFT, RIGHT)
    camera.SetStatus(-7)
    with pytest.raises(oculant.OculantError):
        reader.collect(oculant.EYE_BOTH, 5)


@pytest.mark.parametrize(
    "capture, eye",
    [
        (lambda reader, camera: None, oculant.EYE_LEFT),
        (lambda reader, camera: None, oculant.EYE_RIGHT),
        (lambda reader, camera: reader.collect(oculant.EYE_LEFT, 5), oculant.EYE_RIGHT),
        (lambda reader, camera: reader.collect(oculant.EYE_RIGHT, 5), oculant.EYE_LEFT),
        (_failed_capture, oculant.EYE_LEFT),
    ],
    ids=["before-a-capture-left", "before-a-capture-right", "not-taken-right", "not-taken-left", "failed-capture"],
)
def test_an_eye_without_an_image_has_no_report(reader, camera, capture, eye):
    reader.init()
    capture(reader, camera)
    recorded = reader.last_error
    with pytest.raises(oculant.OculantError) as raised:
        reader.capture_quality(eye)
    expect_described(raised.value, oculant.ERR_IMAGE_FILE, False)
    assert reader.last_error == recorded, "the code is the error's only"


@pytest.fixture
def files():
    """A folder of the test's own inside the one whose name is not ASCII."""
    folder = os.path.join(HOST_FOLDER, "quality files")
    os.makedirs(folder, exist_ok=True)
    yield folder
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    os.rmdir(folder)


# A file the library would find by a mangled path is missing to it, so
# ERR_IMAGE_FORMAT shows that the path came whole, and ERR_ARGUMENT a
# report whose size was left unset.
NO_IMAGES = [
    ("missing.bmp", None, oculant.ERR_IMAGE_FILE),
    ("empty.bmp", b"", oculant.ERR_IMAGE_FORMAT),
    ("empty \u00e9\u8868.bmp", b"", oculant.ERR_IMAGE_FORMAT),
    ("a header cut short.bmp", b"BM" + bytes(10), oculant.ERR_IMAGE_FORMAT),
    ("no bitmap.bmp", b"GIF89a" + bytes(64), oculant.ERR_IMAGE_FORMAT),
]
if sys.platform != "win32":
    # A byte that is no UTF-8, as os.fsdecode keeps it.
    NO_IMAGES.append((os.fsdecode(b"empty \xff.bmp"), b"", oculant.ERR_IMAGE_FORMAT))


@pytest.mark.parametrize("name, content, code", NO_IMAGES, ids=[name for name, _, _ in NO_IMAGES])
@pytest.mark.parametrize("kind", [str, pathlib.Path, os.fsencode], ids=["str", "Path", "bytes"])
def test_a_file_that_is_no_image_has_no_report(files, name, content, code, kind):
    path = os.path.join(files, name)
    if content is not None:
        with open(path, "wb") as f:
            f.write(content)
    with pytest.raises(oculant.OculantError) as raised:
        oculant.image_quality(kind(path))
    expect_described(raised.value, code, False)


@pytest.mark.parametrize(
    "path, refusal",
    [(42, TypeError), (None, TypeError), (os.path.join(HOST_FOLDER, "a\0b.bmp"), ValueError)],
    ids=["int", "None", "nul"],
)
def test_image_quality_refuses_a_path_that_is_none(path, refusal):
    with pytest.raises(refusal):
        oculant.image_quality(path)


@pytest.mark.parametrize(
    "eye, refusal",
    [
        (True, TypeError),
        (False, TypeError),
        ("left", TypeError),
        (1.0, TypeError),
        (None, TypeError),
        (0, oculant.ERR_EYE_MODE),
        (oculant.EYE_BOTH, oculant.ERR_EYE_MODE),
        (9, oculant.ERR_EYE_MODE),
        (-1, oculant.ERR_EYE_MODE),
        # Cut to a C int, this would be EYE_LEFT.
        (2**32 + oculant.EYE_LEFT, oculant.ERR_EYE_MODE),
    ],
    ids=["True", "False", "str", "float", "None", "0", "both", "9", "-1", "beyond-int"],
)
def test_capture_quality_refuses_what_is_no_eye(reader, eye, refusal):
    # After a capture of both eyes: an eye taken wrongly would have an image.
    reader.init()
    assert reader.collect(oculant.EYE_BOTH, 5) == (LEFT, RIGHT)
    if isinstance(refusal, int):
        with pytest.raises(oculant.OculantError) as raised:
            reader.capture_quality(eye)
        expect_described(raised.value, refusal, False)
    else:
        with pytest.raises(refusal):
            reader.capture_quality(eye)


# --- Capturing without blocking -------------------------------------------------


def test_collect_async_leaves_the_event_loop_running_while_the_camera_holds_the_capture(reader, camera):
    reader.init()
    assert camera.SetHang(b"Sykean_EnrollBothIris", -1, 1) == 1

    async def main():
        loop = asyncio.get_running_loop()
        capture = asyncio.ensure_future(reader.collect_async(oculant.EYE_BOTH, 20))
        # The loop runs this while the enroll call is held.
        assert await loop.run_in_executor(None, camera.WaitHeld, 1, 30000) == 1
        assert not capture.done()
        camera.ReleaseHang()
        return await asyncio.wait_for(capture, 60)

    assert asyncio.run(main()) == (LEFT, RIGHT)


async def cancelled_capture_ended(capture, reader):
    """What the cancelled `capture` ends with, awaited at most
    CANCELLED_END_SEC. Past that no stop has ended it: the test stops the
    camera itself and fails, so that the failure names the test now rather
    than the capture waiting out its own time-out and the run its own."""
    finished, _ = await asyncio.wait({capture}, timeout=CANCELLED_END_SEC)
    if not finished:
        try:
            reader.stop()
        except oculant.OculantError:
            pass
        await asyncio.wait({capture}, timeout=30)
        pytest.fail("the cancelled capture had not ended %d s after its cancellation" % CANCELLED_END_SEC)
    return capture.result()


def test_cancelling_collect_async_stops_the_camera_and_the_reader_captures_again(reader, camera):
    reader.init()
    camera.SetCompletion(SYSIM_COMPLETION_ASYNC, 60000)
    start = camera.CallCount()

    async def main():
        loop = asyncio.get_running_loop()
        capture = asyncio.ensure_future(reader.collect_async(oculant.EYE_BOTH, 60))
        assert await loop.run_in_executor(None, camera.wait_for_call, "Sykean_EnrollBothIris", start)
        capture.cancel()
        with pytest.raises(asyncio.CancelledError):
            await cancelled_capture_ended(capture, reader)
        # The stop runs off the loop; the stopped capture then ends by itself.
        assert await loop.run_in_executor(None, camera.wait_for_call, "Sykean_Stop", start)

    asyncio.run(main())
    camera.SetCompletion(SYSIM_COMPLETION_INLINE, 0)
    # The cancellation came once the stopped capture had let the reader go.
    assert collect_by_asyncio(reader, oculant.EYE_LEFT, 5) == (LEFT, None)


def test_a_collect_async_cancelled_once_its_capture_ended_makes_no_stop(reader, camera):
    reader.init()
    start = camera.CallCount()

    async def main():
        loop = asyncio.get_running_loop()
        # The capture's end reaches the loop through this call, made once
        # the capture has ended.
        told = threading.Event()
        call_soon_threadsafe = loop.call_soon_threadsafe

        def noting(*args, **kwargs):
            handle = call_soon_threadsafe(*args, **kwargs)
            told.set()
            return handle

        loop.call_soon_threadsafe = noting
        capture = asyncio.ensure_future(reader.collect_async(oculant.EYE_BOTH, 20))
        await asyncio.sleep(0)  # the capture's first step: it starts
        # The loop held while the capture's `done` comes: the cancellation
        # then meets a capture that has ended, its outcome not yet taken.
        assert told.wait(30), "the capture's done never came"
        capture.cancel()
        return await cancelled_capture_ended(capture, reader)

    assert asyncio.run(main()) == (LEFT, RIGHT)
    # A stop, were one made, would come from the binding's stopping thread.
    for thread in threading.enumerate():
        if thread.name == "oculant-stop":
            thread.join(30)
    names = [name for name, _ in camera.calls(start)]
    assert "Sykean_EnrollBothIris" in names
    assert "Sykean_Stop" not in names[names.index("Sykean_EnrollBothIris") :], names


# A cancellation whose stop the camera refuses: the capture goes on as the
# camera scripts it, and ends as itself, not as a cancellation.
@pytest.mark.parametrize(
    "completion, delay_ms, expected",
    [
        (SYSIM_COMPLETION_ASYNC, 500, (LEFT, RIGHT)),  # completed all the same: its images
        (SYSIM_COMPLETION_NEVER, 0, oculant.ERR_TIMEOUT),  # its own time-out, raised as itself
    ],
    ids=["completed", "timed_out"],
)
def test_a_cancelled_collect_async_that_the_stop_did_not_end_ends_as_itself(reader, camera, completion, delay_ms, expected):
    reader.init()
    assert camera.SetResult(b"Sykean_Stop", -7) == 1
    camera.SetCompletion(completion, delay_ms)
    start = camera.CallCount()

    async def main():
        loop = asyncio.get_running_loop()
        capture = asyncio.ensure_future(reader.collect_async(oculant.EYE_BOTH, 1))
        assert await loop.run_in_executor(None, camera.wait_for_call, "Sykean_EnrollBothIris", start)
        capture.cancel()
        return await asyncio.wait_for(capture, 30)

    if isinstance(expected, tuple):
        assert asyncio.run(main()) == expected
    else:
        with pytest.raises(oculant.OculantError) as raised:
            asyncio.run(main())
        assert raised.value.code == expected
        # The enrollment the camera never completes is taken as lost, so that
        # the next test's reader owes nothing.
        with pytest.raises(oculant.OculantError):
            reader.collect(oculant.EYE_BOTH, 0)


def test_done_may_start_the_next_capture_and_close_the_reader(camera):
    camera.Reset()
    camera.SetCompletion(SYSIM_COMPLETION_INLINE, 0)
    reader = oculant.Reader()
    reader.init()
    finished = threading.Event()
    told = []

    def done(images, error):
        told.append((images, error))
        if len(told) < 50:
            reader.start_collect(oculant.EYE_RIGHT, 5, done)
        else:
            reader.close()
            finished.set()

    reader.start_collect(oculant.EYE_RIGHT, 5, done)
    assert finished.wait(60), "%d captures told" % len(told)
    assert told == [((None, RIGHT), None)] * 50
    assert reader.closed
    assert camera.WaitIdle(10000) == 1


def test_an_exception_in_done_is_reported_and_the_reader_goes_on(reader, monkeypatch):
    reader.init()
    reported = []
    monkeypatch.setattr(sys, "unraisablehook", reported.append)
    finished = threading.Event()

    def done(images, error):
        finished.set()
        raise ValueError("the host's own fault")

    reader.start_collect(oculant.EYE_LEFT, 5, done)
    assert finished.wait(30)
    end = time.monotonic() + 30
    while not reported and time.monotonic() < end:
        time.sleep(0.001)  # polling for the report, which follows done at once
    assert [type(r.exc_value) for r in reported] == [ValueError]
    assert collect_by_callback(reader, oculant.EYE_LEFT, 5) == (LEFT, None)


def run_python(script):
    """`script` run by this interpreter in a process of its own, on a camera
    that none of this suite's hangs or bounds script."""
    env = dict(os.environ)
    for name in ("SYUIRIS_SIM_HANG", "SYUIRIS_SIM_HANG_MS", "SYUIRIS_SIM_HANG_CALLS", oculant.CALL_TIMEOUT_VARIABLE):
        env.pop(name, None)
    return subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, timeout=60)


def test_an_exception_in_done_reaches_the_interpreters_own_unraisablehook():
    # pytest replaces sys.unraisablehook with one of its own that takes any
    # argument: the interpreter's own is tried in a process of its own.
    script = (
        "import threading\n"
        "import oculant\n"
        "reader = oculant.Reader()\n"
        "reader.init()\n"
        "finished = threading.Event()\n"
        "def done(images, error):\n"
        "    finished.set()\n"
        "    raise ValueError('the host s own fault')\n"
        "reader.start_collect(oculant.EYE_LEFT, 5, done)\n"
        "assert finished.wait(30)\n"
        "# Returns once the library's done has returned, the report written.\n"
        "reader.close()\n"
    )
    result = run_python(script)
    assert result.returncode == 0, result.stderr
    assert "ValueError: the host s own fault" in result.stderr, result.stderr
    assert "ctypes callback" in result.stderr, result.stderr
    assert "TypeError" not in result.stderr, result.stderr


def test_a_refused_start_raises_and_never_calls_done(reader, camera):
    reader.init()
    camera.SetCompletion(SYSIM_COMPLETION_ASYNC, 60000)
    start = camera.CallCount()
    first, refused = threading.Event(), []
    reader.start_collect(oculant.EYE_BOTH, 60, lambda images, error: first.set())
    assert camera.wait_for_call("Sykean_EnrollBothIris", start)
    with pytest.raises(oculant.OculantError) as raised:
        reader.start_collect(oculant.EYE_LEFT, 5, lambda images, error: refused.append(error))
    expect_described(raised.value, oculant.ERR_BUSY, False)
    with pytest.raises(TypeError):
        reader.start_collect(oculant.EYE_LEFT, 5, None)
    with pytest.raises(RuntimeError):
        reader.close()  # the running capture is inside the reader
    reader.stop()
    assert first.wait(30)
    assert camera.WaitIdle(10000) == 1
    assert refused == []


@pytest.mark.parametrize("start", ["collect", "start_collect", "collect_async"])
@pytest.mark.parametrize("eye_mode", [True, False, 1.0, "1", None, b"\x01"], ids=repr)
def test_an_eye_mode_that_is_neither_the_enum_nor_an_int_is_refused(reader, camera, start, eye_mode):
    reader.init()
    before = camera.CallCount()
    with pytest.raises(TypeError):
        if start == "collect":
            reader.collect(eye_mode, 5)
        elif start == "start_collect":
            reader.start_collect(eye_mode, 5, lambda images, error: None)
        else:
            asyncio.run(reader.collect_async(eye_mode, 5))
    assert camera.CallCount() == before, "the refused capture reached the camera"


def test_the_eye_mode_enum_is_the_headers_and_is_taken(reader):
    assert [(m.name, int(m)) for m in oculant.EyeMode] == [("LEFT", 1), ("RIGHT", 2), ("BOTH", 3)]
    assert oculant.EYE_LEFT is oculant.EyeMode.LEFT
    reader.init()
    assert reader.collect(oculant.EyeMode.RIGHT, 5) == (None, RIGHT)


def test_a_cancelled_collect_async_ends_before_the_cancellation_is_raised_and_stops_no_later_capture(reader, camera):
    reader.init()
    camera.SetCompletion(SYSIM_COMPLETION_ASYNC, 60000)

    async def main():
        loop = asyncio.get_running_loop()
        release = threading.Event()
        # Every worker of the loop's default pool busy: a stop queued there
        # would reach the camera late, during the next capture.
        busy = [loop.run_in_executor(None, release.wait, 30) for _ in range(64)]
        try:
            start = camera.CallCount()
            capture = asyncio.ensure_future(reader.collect_async(oculant.EYE_BOTH, 60))
            end = time.monotonic() + 30
            while not any(name == "Sykean_EnrollBothIris" for name, _ in camera.calls(start)):
                assert time.monotonic() < end, "the capture reached no enroll call"
                await asyncio.sleep(0.001)  # polling the record, the loop running on
            capture.cancel()
            with pytest.raises(asyncio.CancelledError):
                await cancelled_capture_ended(capture, reader)
            camera.SetCompletion(SYSIM_COMPLETION_ASYNC, 50)
            return await reader.collect_async(oculant.EYE_LEFT, 20)
        finally:
            release.set()
            await asyncio.gather(*busy)

    assert asyncio.run(main()) == (LEFT, None)


def test_the_interpreter_exits_with_its_own_code_while_a_done_runs_python_code():
    # At its exit the interpreter ends a thread that runs Python code by
    # unwinding it: that thread is the library's, inside `done`.
    script = (
        "import sys, threading\n"
        "import oculant\n"
        "reader = oculant.Reader()\n"
        "reader.init()\n"
        "inside = threading.Event()\n"
        "def done(images, error):\n"
        "    inside.set()\n"
        "    while True:\n"
        "        sum(range(1000))\n"
        "reader.start_collect(oculant.EYE_LEFT, 5, done)\n"
        "assert inside.wait(30)\n"
        "sys.exit(7)\n"
    )
    for _ in range(2):
        result = run_python(script)
        assert result.returncode == 7, result.stderr
