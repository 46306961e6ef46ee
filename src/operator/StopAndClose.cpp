#include "C308Operator.h"

#include "ErrorRules.h"
#include "sdk/CallBound.h"

namespace Oculant {

bool C308Operator::Close(CallError& call) {
    if (!SdkAdmits(sdk::Operation::CloseIris, call)) {
        return false;
    }
    const std::optional<std::chrono::milliseconds> bound = Bound(call);
    if (!bound) {
        return false;
    }
    return RunSdk(*bound, call, [this, &call](sdk::Session& sdk) {
        const int result = CloseDevice(sdk);
        if (result == 1) {
            return true;
        }
        // Only exactly 1 closes, so a result above it is a failure without a
        // code too; a failed close says why like any call.
        const int code = result < 0 ? SdkFailureCode(result) : IRIS_ERR_SDK_FAILED;
        Record(call, RecordedError{code, IsSdksCode(result)});
        return false;
    });
}

int C308Operator::CloseDevice(sdk::Session& sdk) {
    const int result = sdk.CloseIris();
    if (result >= 1) {
        MutexLock lock(m_mutex);
        DeviceClosed();
    }
    return result;
}

void C308Operator::DeviceClosed() {
    // Their failed completions are still on their way: taken as settled now,
    // one that came after the next enrollment started would end that
    // capture, and leave its own completion to end the one after it.
    if (m_ledger.EndedByClose()) {
        m_closeWindowEnd = Clock::now() + kCloseWindow;
        // A capture waiting for them before its enrollment waits for less.
        m_cond.notify_all();
    }
}

bool C308Operator::Stop(CallError& call) {
    if (!SdkAdmits(sdk::Operation::Stop, call)) {
        return false;
    }
    const std::optional<std::chrono::milliseconds> bound = Bound(call);
    if (!bound) {
        return false;
    }
    CaptureStops::Made made;
    {
        MutexLock lock(m_mutex);
        made = m_stops.StopMade();
    }
    bool answered = false;
    try {
        const bool accepted = RunSdk(*bound, call, [this, made, &answered, &call](sdk::Session& sdk) {
            const int result = sdk.Stop();
            CaptureStops::Then then = CaptureStops::Then::Nothing;
            {
                MutexLock lock(m_mutex);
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
            return Accepted(result, call);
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
    MutexLock lock(m_mutex);
    if (m_stops.Answered(made, false) == CaptureStops::Then::Wake) {
        m_cond.notify_all();
    }
}

void C308Operator::Abort() {
    bool running = false;
    {
        MutexLock lock(m_mutex);
        running = m_stops.Abort();
        m_cond.notify_all();
    }
    // While a given-up call is inside the SDK the reader goes at once; the
    // camera's enrollment is then handed over as owed.
    const std::optional<std::chrono::milliseconds> bound = sdk::CallBound();
    if (!running || !bound || sdk::Stuck()) {
        return;
    }
    // The reader's going is nobody's call: nothing is recorded for one.
    CallError none;
    RunSdk(*bound, none, [](sdk::Session& sdk) { return sdk.Stop() >= 1; });
}

} // namespace Oculant
