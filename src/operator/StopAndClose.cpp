#include "C308Operator.h"

#include "sdk/CallBound.h"

namespace Oculant {

bool C308Operator::Close() {
    const std::optional<std::chrono::milliseconds> bound = BoundFor(sdk::Operation::CloseIris);
    if (!bound) {
        return false;
    }
    return RunSdk(*bound, [this](sdk::Session& sdk) {
        const int result = sdk.CloseIris();
        if (result >= 1) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A run waiting for the earlier enrollments is not woken here:
            // the close's own failed completions are still on their way, and
            // one that came after the run's enrollment started would be taken
            // for its own. Their arrival wakes it.
            m_ledger.SettleAfterClose();
        }
        return result == 1;
    });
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
    return RunSdk(*bound, [this, made](sdk::Session& sdk) {
        if (!Accepted(sdk.Stop())) {
            return false;
        }
        CaptureStops::Then then = CaptureStops::Then::Nothing;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            then = m_stops.Accepted(made);
            if (then == CaptureStops::Then::Wake) {
                // A capture waiting for an earlier enrollment ends now.
                m_cond.notify_all();
            }
        }
        if (then == CaptureStops::Then::StopAgain) {
            // This stop reached the SDK before the capture's enrollment
            // began; the SDK's answer to this one is the enrollment's.
            sdk.Stop();
        }
        return true;
    });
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
