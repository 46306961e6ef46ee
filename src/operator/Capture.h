// One capture, from its admission to its end: what it was asked for, where
// its codes go, and its handshake with its completion.
#ifndef OCULANT_OPERATOR_CAPTURE_H
#define OCULANT_OPERATOR_CAPTURE_H

#include "BusyScope.h"
#include "CallError.h"
#include "sdk/BoundedRun.h"

#include <chrono>

namespace Oculant {

// An eye mode as a capture acts on it: its enroll call and its images.
struct Eye {
    int mode;
    sdk::Operation enroll;
    bool left;
    bool right;
};

// The eye of a mode; null for a mode that is none of EYE_LEFT, EYE_RIGHT and
// EYE_BOTH. Static.
const Eye* EyeOf(int mode);

class Capture {
  public:
    using Clock = std::chrono::steady_clock;

    Capture(BusyScope hold, std::chrono::milliseconds callBound, int eyeMode, int timeout, CallError& error)
        : busy(std::move(hold)), bound(callBound), eye(EyeOf(eyeMode)), timeoutSec(timeout), call(error) {}
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // The operator's busy flag, held until the capture is destroyed.
    BusyScope busy;
    // The bound of its SDK calls, read at its admission.
    const std::chrono::milliseconds bound;
    // Null when the mode was none, which the capture reports once it has
    // sent the documents.
    const Eye* const eye;
    const int timeoutSec;
    // Where its codes go, its completion's too: outlives the capture.
    CallError& call;

    // The time-out counted from `from`: `from` itself for 0 or less, and
    // 64-bit, so no int of seconds wraps. The capture counts it from its
    // run's start while earlier enrollments' completions are waited for,
    // and from its enroll call's return for its own.
    Clock::time_point DeadlineFrom(Clock::time_point from) const {
        return timeoutSec <= 0 ? from : from + std::chrono::seconds(timeoutSec);
    }

    // The handshake with its completion, under the operator's m_mutex:
    // whether its own completion came, and whether it brought every image;
    // and, once the capture has stopped waiting, that it is decided and no
    // completion changes it any more.
    bool done = false;
    bool captured = false;
    bool decided = false;
};

} // namespace Oculant

#endif // OCULANT_OPERATOR_CAPTURE_H
