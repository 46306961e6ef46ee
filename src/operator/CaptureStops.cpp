#include "CaptureStops.h"

namespace Oculant {

void CaptureStops::Begin() {
    ++m_capture;
    m_phase = Phase::BeforeEnroll;
    m_stopped = m_closing;
    m_aborted = m_closing;
    m_unanswered = 0;
}

void CaptureStops::End() {
    m_phase = Phase::Idle;
    // Still inside the SDK, they may yet stop whatever enrollment is running
    // when they reach it: the next capture waits for their answers too.
    m_earlierUnanswered += m_unanswered;
    m_unanswered = 0;
}

CaptureStops::Made CaptureStops::StopMade() {
    if (m_phase == Phase::Idle) {
        // Stops nothing of a capture that starts later.
        return Made{};
    }
    ++m_unanswered;
    return Made{m_capture, m_phase != Phase::AfterEnroll};
}

CaptureStops::Then CaptureStops::Answered(const Made& made, bool accepted) {
    if (made.capture == 0) {
        return Then::Nothing;
    }
    if (made.capture != m_capture || m_phase == Phase::Idle) {
        // An ended capture's stop: it ends nothing now, but a capture may
        // be waiting for its answer before the enroll call.
        --m_earlierUnanswered;
        return m_phase == Phase::BeforeEnroll ? Then::Wake : Then::Nothing;
    }
    --m_unanswered;
    if (!accepted) {
        // A capture may be waiting for this answer before its enroll call.
        return m_phase == Phase::BeforeEnroll ? Then::Wake : Then::Nothing;
    }
    switch (m_phase) {
    case Phase::BeforeEnroll:
        m_stopped = true;
        return Then::Wake;
    case Phase::InEnroll:
        // The capture stops again itself once the call has returned.
        m_stopped = true;
        return Then::Nothing;
    default:
        // After the call the SDK's own stop decides, unless it reached the
        // SDK before the enrollment began.
        return made.beforeEnrollReturned ? Then::StopAgain : Then::Nothing;
    }
}

bool CaptureStops::Abort() {
    m_closing = true;
    m_stopped = true;
    m_aborted = true;
    return m_phase != Phase::Idle;
}

bool CaptureStops::EnterEnroll() {
    if (m_stopped) {
        return false;
    }
    m_phase = Phase::InEnroll;
    return true;
}

bool CaptureStops::EnrollReturned(bool accepted) {
    m_phase = Phase::AfterEnroll;
    return accepted && m_stopped;
}

} // namespace Oculant
