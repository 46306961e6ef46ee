// The C interface: each call is its C++ counterpart's, with every exception
// turned into a code on the reader, and the image paths copied out of the
// native paths the operator keeps.
#include "oculant_c.h"

#include "Oculant.h"
#include "operator/C308Operator.h"
#include "platform/platform.h"
#include "sdk/SyUIris.h"

#include <memory>
#include <new>
#include <string>
#include <system_error>

static_assert(OCULANT_EYE_LEFT == Oculant::EYE_LEFT && OCULANT_EYE_RIGHT == Oculant::EYE_RIGHT &&
                  OCULANT_EYE_BOTH == Oculant::EYE_BOTH,
              "the C eye modes are the C++ ones");
static_assert(OCULANT_ERR_EYE_MODE == Oculant::IRIS_ERR_EYE_MODE &&
                  OCULANT_ERR_IMAGE_FILE == Oculant::IRIS_ERR_IMAGE_FILE &&
                  OCULANT_ERR_TIMEOUT == Oculant::IRIS_ERR_TIMEOUT &&
                  OCULANT_ERR_BUSY == Oculant::IRIS_ERR_BUSY &&
                  OCULANT_ERR_NO_MEMORY == Oculant::IRIS_ERR_NO_MEMORY &&
                  OCULANT_ERR_SYSTEM == Oculant::IRIS_ERR_SYSTEM,
              "the C codes are the C++ ones");

struct oculant_reader {
    Oculant::C308Operator op;
};

namespace {

// Runs `call` and returns its result as 1 or 0; an exception becomes 0 with
// its code recorded on the reader.
template <class Call> int Guarded(oculant_reader* reader, Call call) noexcept {
    if (reader == nullptr) {
        return 0;
    }
    try {
        return call() ? 1 : 0;
    } catch (const std::bad_alloc&) {
        reader->op.RecordError(Oculant::IRIS_ERR_NO_MEMORY);
    } catch (...) {
        // std::system_error from a thread or a lock. (The one other throw, a
        // client key past 4 GiB, no environment can hold.)
        reader->op.RecordError(Oculant::IRIS_ERR_SYSTEM);
    }
    return 0;
}

// Copies the reader's path of `eye`, as `convert` writes it, into the
// caller's buffer of units (see oculant_image_path_utf8).
template <class Unit, class Convert>
std::size_t CopyPath(const oculant_reader* reader, int eye, Unit* buffer, std::size_t capacity,
                     Convert convert) noexcept {
    decltype(convert(Oculant::platform::NativePath())) text;
    if (reader != nullptr && (eye == OCULANT_EYE_LEFT || eye == OCULANT_EYE_RIGHT)) {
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
    // Owned again only to be destroyed: the handle came from create.
    std::unique_ptr<oculant_reader> owned(reader);
}

int oculant_init(oculant_reader* reader, long value) {
    return Guarded(reader, [&] { return reader->op.Init(value); });
}

int oculant_collect(oculant_reader* reader, int eye_mode, int timeout_sec) {
    return Guarded(reader, [&] {
        // The paths are read from the operator, which keeps them natively.
        Oculant::IrisDataInfo info;
        return reader->op.Collect(info, eye_mode, timeout_sec);
    });
}

int oculant_stop(oculant_reader* reader) {
    return Guarded(reader, [&] { return reader->op.Accepted(Sykean_Stop()); });
}

int oculant_cleanup(oculant_reader* reader) {
    return Guarded(reader, [&] { return reader->op.Close(); });
}

int oculant_last_error(const oculant_reader* reader) {
    return reader == nullptr ? OCULANT_ERR_NO_MEMORY : reader->op.ErrorCode();
}

size_t oculant_image_path_utf8(const oculant_reader* reader, int eye, char* buffer, size_t capacity) {
    return CopyPath(reader, eye, buffer, capacity, Oculant::platform::Utf8Of);
}

size_t oculant_image_path_utf16(const oculant_reader* reader, int eye, uint16_t* buffer, size_t capacity) {
    return CopyPath(reader, eye, buffer, capacity, Oculant::platform::Utf16Of);
}

const char* oculant_error_message(int code) {
    switch (code) {
    case OCULANT_OK:
        return "no error";
    case OCULANT_ERR_EYE_MODE:
        return "the eye mode is not left, right or both";
    case OCULANT_ERR_IMAGE_FILE:
        return "the camera reported success, but an image is missing or empty";
    case OCULANT_ERR_TIMEOUT:
        return "no completion from the camera within the time-out";
    case OCULANT_ERR_BUSY:
        return "a capture or an initialisation is already running";
    case OCULANT_ERR_NO_MEMORY:
        return "memory ran out";
    case OCULANT_ERR_SYSTEM:
        return "the system refused a thread or a lock";
    default:
        return "the camera's SDK reported a failure (its result or the completion's status, made positive)";
    }
}

int oculant_version(void) { return OCULANT_VERSION_NUMBER; }

const char* oculant_version_string(void) { return OCULANT_VERSION_STRING; }

} // extern "C"
