// The C interface: each call is its C++ counterpart's, with every exception
// turned into a code on the reader, and the image paths copied out of the
// native paths the operator keeps.
#include "oculant_c.h"

#include "Oculant.h"
#include "operator/C308Operator.h"
#include "platform/platform.h"
#include "reader/QualityReport.h"
#include "reader/ReaderHandle.h"
#include "sdk/BoundedRun.h"
#include "sdk/CallBound.h"

#include <memory>
#include <new>
#include <string>

static_assert(OCULANT_EYE_LEFT == Oculant::EYE_LEFT && OCULANT_EYE_RIGHT == Oculant::EYE_RIGHT &&
                  OCULANT_EYE_BOTH == Oculant::EYE_BOTH,
              "the C eye modes are the C++ ones");
static_assert(OCULANT_ERR_EYE_MODE == Oculant::IRIS_ERR_EYE_MODE &&
                  OCULANT_ERR_IMAGE_FILE == Oculant::IRIS_ERR_IMAGE_FILE &&
                  OCULANT_ERR_TIMEOUT == Oculant::IRIS_ERR_TIMEOUT &&
                  OCULANT_ERR_BUSY == Oculant::IRIS_ERR_BUSY &&
                  OCULANT_ERR_NO_MEMORY == Oculant::IRIS_ERR_NO_MEMORY &&
                  OCULANT_ERR_SYSTEM == Oculant::IRIS_ERR_SYSTEM &&
                  OCULANT_ERR_SDK_HUNG == Oculant::IRIS_ERR_SDK_HUNG &&
                  OCULANT_ERR_SETTING == Oculant::IRIS_ERR_SETTING &&
                  OCULANT_ERR_STOPPED == Oculant::IRIS_ERR_STOPPED &&
                  OCULANT_ERR_SDK_FAILED == Oculant::IRIS_ERR_SDK_FAILED &&
                  OCULANT_ERR_NOT_ACTIVE == Oculant::IRIS_ERR_NOT_ACTIVE &&
                  OCULANT_ERR_NOT_INITIALISED == Oculant::IRIS_ERR_NOT_INITIALISED &&
                  OCULANT_ERR_IMAGE_FOLDER == Oculant::IRIS_ERR_IMAGE_FOLDER &&
                  OCULANT_ERR_IMAGE_FORMAT == Oculant::IRIS_ERR_IMAGE_FORMAT &&
                  OCULANT_ERR_NO_EYE == Oculant::IRIS_ERR_NO_EYE &&
                  OCULANT_ERR_ARGUMENT == Oculant::IRIS_ERR_ARGUMENT,
              "the C codes are the C++ ones");

namespace {

using Oculant::CallScope;

// Runs `call` with the call's own error and returns its result as 1 or 0;
// an exception becomes 0 with its code recorded.
template <class Call> int Guarded(oculant_reader* reader, Call call) noexcept {
    // A null reader is never admitted.
    const CallScope scope(reader);
    if (!scope.Admitted()) {
        return 0;
    }
    Oculant::CallError error;
    const bool result = Oculant::Recording(reader, error, [&] { return call(error); });
    Oculant::KeepForThisThread(reader, error);
    return result ? 1 : 0;
}

// Copies the reader's path of `eye`, as `convert` writes it, into the
// caller's buffer of units (see oculant_image_path_utf8).
template <class Unit, class Convert>
std::size_t CopyPath(const oculant_reader* reader, int eye, Unit* buffer, std::size_t capacity,
                     Convert convert) noexcept {
    decltype(convert(Oculant::platform::NativePath())) text;
    const CallScope scope(reader);
    if (scope.Admitted() && (eye == OCULANT_EYE_LEFT || eye == OCULANT_EYE_RIGHT)) {
        try {
            text = convert(reader->op.CapturedPath(eye == OCULANT_EYE_LEFT));
        } catch (...) {
            // Out of memory or a failed lock: no path can be given.
            text.clear();
        }
    }
    if (buffer == nullptr || capacity == 0) {
        return text.size();
    }
    if (capacity <= text.size()) {
        buffer[0] = 0;
        return text.size();
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        buffer[i] = static_cast<Unit>(text[i]);
    }
    buffer[text.size()] = 0;
    return text.size();
}

// Every code the library defines: its name in oculant_c.h and its text.
struct ErrorText {
    int code;
    const char* name;
    const char* message;
};

constexpr ErrorText kErrorTexts[] = {
    {OCULANT_OK, "OCULANT_OK", "no error"},
    {OCULANT_ERR_EYE_MODE, "OCULANT_ERR_EYE_MODE",
     "the eye mode is not left, right or both (for a quality report: the eye is not left or right)"},
    {OCULANT_ERR_IMAGE_FILE, "OCULANT_ERR_IMAGE_FILE",
     "the camera reported success, but an image is missing or empty (for a quality report: there is no "
     "such image, or its file cannot be read)"},
    {OCULANT_ERR_TIMEOUT, "OCULANT_ERR_TIMEOUT", "no completion from the camera within the time-out"},
    {OCULANT_ERR_BUSY, "OCULANT_ERR_BUSY", "a capture or an initialisation is already running"},
    {OCULANT_ERR_NO_MEMORY, "OCULANT_ERR_NO_MEMORY", "memory ran out"},
    {OCULANT_ERR_SYSTEM, "OCULANT_ERR_SYSTEM", "the system refused a thread or a lock"},
    {OCULANT_ERR_SDK_HUNG, "OCULANT_ERR_SDK_HUNG",
     "the camera's SDK did not return from a call within the call bound"},
    {OCULANT_ERR_SETTING, "OCULANT_ERR_SETTING",
     "OCULANT_SDK_CALL_TIMEOUT_MS is not a number of milliseconds from 100 to 3600000"},
    {OCULANT_ERR_STOPPED, "OCULANT_ERR_STOPPED",
     "the capture was stopped before its enrollment began, or its reader was destroyed during it"},
    {OCULANT_ERR_SDK_FAILED, "OCULANT_ERR_SDK_FAILED", "the camera's SDK reported a failure without a code"},
    {OCULANT_ERR_NOT_ACTIVE, "OCULANT_ERR_NOT_ACTIVE",
     "another reader of this process receives the camera's completions"},
    {OCULANT_ERR_NOT_INITIALISED, "OCULANT_ERR_NOT_INITIALISED",
     "the camera was not initialised in this process, so no completion can come"},
    {OCULANT_ERR_IMAGE_FOLDER, "OCULANT_ERR_IMAGE_FOLDER",
     "the images folder beside the executable cannot be made, or no file can be created in it"},
    {OCULANT_ERR_IMAGE_FORMAT, "OCULANT_ERR_IMAGE_FORMAT",
     "the file is not an uncompressed 8-bit grey BMP image of at most 8192 pixels a side"},
    {OCULANT_ERR_NO_EYE, "OCULANT_ERR_NO_EYE", "no pupil or no iris was found in the image"},
    {OCULANT_ERR_ARGUMENT, "OCULANT_ERR_ARGUMENT",
     "a NULL pointer, or a quality report whose size is too small to hold the overall score"},
};

const ErrorText* TextOf(int code) {
    for (const ErrorText& text : kErrorTexts) {
        if (text.code == code) {
            return &text;
        }
    }
    return nullptr;
}

} // namespace

extern "C" {

oculant_reader* oculant_reader_create(void) {
    try {
        return std::make_unique<oculant_reader>().release();
    } catch (...) {
        return nullptr;
    }
}

void oculant_reader_destroy(oculant_reader* reader) {
    if (reader == nullptr) {
        return;
    }
    // Owned again only to be destroyed: the handle came from create.
    std::unique_ptr<oculant_reader> owned(reader);
    // Inside a capture's `done` that capture is still in progress, and ends
    // only once `done` returns: it is not waited for.
    const bool inDone = Oculant::RunningDoneOf(reader);
    const int own = inDone ? 1 : 0;
    try {
        Oculant::MutexLock lock(reader->callsMutex);
        reader->destroying = true;
        if (reader->calls > own) {
            lock.Unlock();
            // Another thread is inside a call: its capture ends now, and
            // every call in progress returns within its bound.
            reader->op.Abort();
            lock.Lock();
            reader->callsEnded.wait(lock.ForWait(), [reader, own]() OCULANT_REQUIRES(reader->callsMutex) {
                return reader->calls == own;
            });
        }
    } catch (...) {
        // A lock or a thread refused: freeing the reader under a call in
        // progress would be worse than keeping it.
        (void)owned.release();
        return;
    }
    if (inDone) {
        Oculant::ReaderDestroyedInDone();
    }
}

int oculant_init(oculant_reader* reader, long value) {
    return Guarded(reader, [&](Oculant::CallError& call) { return reader->op.Init(value, call); });
}

int oculant_collect(oculant_reader* reader, int eye_mode, int timeout_sec) {
    // The paths are read from the operator's record of the latest capture.
    return Guarded(reader, [&](Oculant::CallError& call) {
        return reader->op.Collect(eye_mode, timeout_sec, call) != nullptr;
    });
}

int oculant_stop(oculant_reader* reader) {
    return Guarded(reader, [&](Oculant::CallError& call) { return reader->op.Stop(call); });
}

int oculant_cleanup(oculant_reader* reader) {
    return Guarded(reader, [&](Oculant::CallError& call) { return reader->op.Close(call); });
}

int oculant_last_error(const oculant_reader* reader) {
    if (reader == nullptr) {
        return OCULANT_ERR_NO_MEMORY;
    }
    // Counted too, so that the reader is not freed under the read; it
    // waits for nothing.
    const CallScope scope(reader);
    if (!scope.Admitted()) {
        return OCULANT_ERR_BUSY;
    }
    try {
        return Oculant::ThisThreadsCode(reader).code;
    } catch (...) {
        // A lock refused.
        return OCULANT_ERR_SYSTEM;
    }
}

int oculant_last_error_from_sdk(const oculant_reader* reader) {
    const CallScope scope(reader);
    if (!scope.Admitted()) {
        return 0;
    }
    try {
        return Oculant::ThisThreadsCode(reader).fromSdk ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int oculant_reader_last_error(const oculant_reader* reader) {
    if (reader == nullptr) {
        return OCULANT_ERR_NO_MEMORY;
    }
    const CallScope scope(reader);
    return scope.Admitted() ? reader->op.ErrorCode() : OCULANT_ERR_BUSY;
}

const char* oculant_hung_call(const oculant_reader* reader) {
    const CallScope scope(reader);
    return scope.Admitted() ? reader->op.HungCall() : nullptr;
}

int oculant_sdk_stuck(void) { return Oculant::sdk::Stuck() ? 1 : 0; }

int oculant_sdk_call_timeout_ms(void) {
    try {
        const auto bound = Oculant::sdk::CallBound();
        return bound ? static_cast<int>(bound->count()) : -1;
    } catch (...) {
        // Memory ran out reading the setting.
        return -1;
    }
}

size_t oculant_image_path_utf8(const oculant_reader* reader, int eye, char* buffer, size_t capacity) {
    return CopyPath(reader, eye, buffer, capacity, Oculant::platform::Utf8Of);
}

size_t oculant_image_path_utf16(const oculant_reader* reader, int eye, uint16_t* buffer, size_t capacity) {
    return CopyPath(reader, eye, buffer, capacity, Oculant::platform::Utf16Of);
}

int oculant_image_quality_utf8(const char* path, oculant_quality* report) {
    if (path == nullptr || !Oculant::QualityReportUsable(report)) {
        return OCULANT_ERR_ARGUMENT;
    }
    try {
        const auto native = Oculant::platform::PathFromUtf8(path);
        return native ? Oculant::QualityOfFile(*native, *report) : OCULANT_ERR_IMAGE_FILE;
    } catch (...) {
        return OCULANT_ERR_NO_MEMORY; // the path's copy
    }
}

int oculant_image_quality_utf16(const uint16_t* path, oculant_quality* report) {
    if (path == nullptr || !Oculant::QualityReportUsable(report)) {
        return OCULANT_ERR_ARGUMENT;
    }
    try {
        std::u16string text;
        for (; *path != 0; ++path) {
            text.push_back(static_cast<char16_t>(*path));
        }
        const auto native = Oculant::platform::PathFromUtf16(text);
        return native ? Oculant::QualityOfFile(*native, *report) : OCULANT_ERR_IMAGE_FILE;
    } catch (...) {
        return OCULANT_ERR_NO_MEMORY; // the path's copy
    }
}

int oculant_capture_quality(oculant_reader* reader, int eye, oculant_quality* report) {
    if (reader == nullptr || !Oculant::QualityReportUsable(report)) {
        return OCULANT_ERR_ARGUMENT;
    }
    if (eye != OCULANT_EYE_LEFT && eye != OCULANT_EYE_RIGHT) {
        return OCULANT_ERR_EYE_MODE;
    }
    Oculant::platform::NativePath path;
    {
        const CallScope scope(reader);
        if (!scope.Admitted()) {
            return OCULANT_ERR_BUSY;
        }
        try {
            path = reader->op.CapturedPath(eye == OCULANT_EYE_LEFT);
        } catch (...) {
            return OCULANT_ERR_NO_MEMORY; // the path's copy, or a failed lock
        }
    }
    // The file is read outside the call's scope: a destruction need not
    // wait for an image to be measured.
    return path.empty() ? OCULANT_ERR_IMAGE_FILE : Oculant::QualityOfFile(path, *report);
}

const char* oculant_error_message(int code) {
    const ErrorText* text = TextOf(code);
    return text != nullptr
               ? text->message
               : "the camera's SDK reported a failure (its result or the completion's status, made positive)";
}

const char* oculant_error_name(int code) {
    const ErrorText* text = TextOf(code);
    return text != nullptr ? text->name : nullptr;
}

int oculant_version(void) { return OCULANT_VERSION; }

const char* oculant_version_string(void) { return OCULANT_VERSION_STRING; }

} // extern "C"
