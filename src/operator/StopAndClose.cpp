#include "C308Operator.h"

#include "sdk/CallBound.h"

namespace Oculant {

bool C308Operator::Close() {
    const std::optional<std::chrono::milliseconds> bound = BoundFor(sdk::Operation::CloseIris);
    if (!bound) {
        return false;
    }
    return RunSdk(*bound, [this](sdk::Session& sdk) { return CloseDevice(sdk) == 1; });
}

int C308Operator::CloseDevice(sdk::Session& sdk) {
    const int result = sdk.CloseIris();
    if (result >= 1) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A run waiting for the earlier enrollments is not woken here: the
        // close's own failed completions are still on their way, and one that
        // came after the run's enrollment started would be taken for its
        // own. Their arrival wakes it.
        m_ledger.SettleAfterClose();
    }
    return result;
}

bool C308Operator::Stop() {
    const std::optional<std::chrono::milliseconds> bound = BoundFor(sdk::Operation::Stop);
    if (!bound) {
        return false;
    }
    CaptureStops::Made made;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        made = m_stops.StopMade();
    }
    bool answered = false;
    try {
        const bool accepted = RunSdk(*bound, [this, made, &answered](sdk::Session& sdk) {
            const int result = sdk.Stop();
            CaptureStops::Then then = CaptureStops::Then::Nothing;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                then = m_stops.Answered(made, result >= 1);
                answered = true;
                if (then == CaptureStops::Then::Wake) {
                    // A capture waiting before its enroll call goes on now.
                    m_cond.notify_all();
                }
            }
            if (then == CaptureStops::Then::StopAgain) {
                // This stop reached the SDK before the capture's enrollment
                // began; the SDK's answer to this one is the enrollment's.
                sdk.Stop();
            }
            return Accepted(result);
        });
        AnswerIfNot(made, answered);
        return accepted;
    } catch (...) {
        AnswerIfNot(made, answered);
        throw;
    }
}

void C308Operator::AnswerIfNot(const CaptureStops::Made& made, bool answered) {
    if (answered) {
        return;
    }
    // Given up, not made, or failed: the capture need wait for it no more.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stops.Answered(made, false) == CaptureStops::Then::Wake) {
        m_cond.notify_all();
    }
}

void C308Operator::Abort() {
    bool running = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        running = m_stops.Abort();
        m_cond.notify_all();
    }
    // While a given-up call is inside the SDK the reader goes at once; the
    // camera's enrollment is then handed over as owed.
    const std::optional<std::chrono::milliseconds> bound = sdk::CallBound();
    if (!running || !bound || sdk::Stuck()) {
        return;
    }
    RunSdk(*bound, [](sdk::Session& sdk) { return sdk.Stop() >= 1; });
}

} // namespace Oculant
