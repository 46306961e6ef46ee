#include "BusyScope.h"
#include "C308Operator.h"
#include "platform/platform.h"

#include <algorithm>
#include <utility>

namespace Oculant {

bool C308Operator::Collect(IrisDataInfo& info, int eyeMode, int timeoutSec, CallError& call) {
    std::optional<CaptureTicket> ticket = BeginCapture(eyeMode, call);
    return ticket && RunCapture(std::move(*ticket), info, timeoutSec, call);
}

std::optional<C308Operator::CaptureTicket> C308Operator::BeginCapture(int eyeMode, CallError& call) {
    if (!SdkAdmits(sdk::Operation::SetCameraParams, call)) {
        return std::nullopt;
    }
    BusyScope busy(m_bBusy);
    const std::optional<std::chrono::milliseconds> bound = AdmitBusyCall(busy, call);
    if (!bound) {
        return std::nullopt;
    }
    // Refused at once rather than after a whole time-out that no completion
    // could end.
    if (!g_bHandlersRegistered.load()) {
        Record(call, IRIS_ERR_NOT_INITIALISED);
        return std::nullopt;
    }
    // A late completion of an earlier run may be reading them. From here
    // on a stop belongs to this capture, even one made before its run
    // starts on another thread.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nEyeMode = eyeMode;
    m_bCapturedLeft = false;
    m_bCapturedRight = false;
    m_stops.Begin();
    m_pCaptureCall = &call;
    return CaptureTicket{std::move(busy), *bound};
}

bool C308Operator::RunCapture(CaptureTicket ticket, IrisDataInfo& info, int timeoutSec, CallError& call) {
    m_nTimeoutSec = timeoutSec;
    bool captured = false;
    try {
        captured =
            RunSdk(ticket.bound, call, [this, &call](sdk::Session& sdk) { return EnrollAndWait(sdk, call); });
    } catch (...) {
        EndCapture(false, info);
        throw;
    }
    EndCapture(captured, info);
    return captured;
}

void C308Operator::AbandonCapture(CaptureTicket ticket) {
    IrisDataInfo none;
    EndCapture(false, none);
    // The ticket's busy hold ends with it, after the capture's state.
    (void)ticket;
}

void C308Operator::EndCapture(bool captured, IrisDataInfo& info) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stops.End();
    // Given up inside its enroll call, the capture's enrollment may still
    // complete: owed, it is an earlier one's for the next capture.
    m_ledger.EndOwn();
    m_pCaptureCall = nullptr;
    if (captured) {
        info.strLeftImagePath = m_stResult.strLeftImagePath;
        info.strRightImagePath = m_stResult.strRightImagePath;
        // Inside the busy scope: no later capture can start before these are
        // set, or be undone by them.
        m_bCapturedLeft = m_nEyeMode == EYE_LEFT || m_nEyeMode == EYE_BOTH;
        m_bCapturedRight = m_nEyeMode == EYE_RIGHT || m_nEyeMode == EYE_BOTH;
    }
}

platform::NativePath C308Operator::CapturedPath(bool left) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The folder is the executable's, the same at every Init.
    if (left) {
        return m_bCapturedLeft ? m_wstrLeftImage : platform::NativePath();
    }
    return m_bCapturedRight ? m_wstrRightImage : platform::NativePath();
}

namespace {

// A 64-bit deadline: any int of seconds fits, none wraps. `from` itself for
// 0 or less: nothing is waited.
std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::steady_clock::time_point from,
                                                    int timeoutSec) {
    return timeoutSec <= 0 ? from : from + std::chrono::seconds(timeoutSec);
}

} // namespace

bool C308Operator::EnrollAndWait(sdk::Session& sdk, CallError& call) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bDone = false;
        m_bCaptured = false;
        m_stResult.strLeftImagePath.clear();
        m_stResult.strRightImagePath.clear();
    }
    // Without the lock: the SDK may complete before the enroll call returns.
    if (!StartEnroll(sdk, call)) {
        return false;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool done = WaitUntil(lock, DeadlineAfter(Clock::now(), m_nTimeoutSec),
                                [this] { return m_bDone || m_stops.Aborted(); });
    // From here on, a late completion of this enrollment is owed to no run.
    m_ledger.EndOwn();
    if (!m_bDone && m_stops.Aborted()) {
        Record(call, IRIS_ERR_STOPPED);
        return false;
    }
    if (!done) {
        Record(call, IRIS_ERR_TIMEOUT);
        return false;
    }
    return m_bCaptured;
}

bool C308Operator::StartEnroll(sdk::Session& sdk, CallError& call) {
    const Clock::time_point start = Clock::now();
    if (!PushParams(sdk, call)) {
        return false;
    }
    sdk::Operation eye = sdk::Operation::EnrollBothIris;
    switch (m_nEyeMode) {
    case EYE_LEFT:
        eye = sdk::Operation::EnrollLeftIris;
        break;
    case EYE_RIGHT:
        eye = sdk::Operation::EnrollRightIris;
        break;
    case EYE_BOTH:
        break;
    default:
        Record(call, IRIS_ERR_EYE_MODE);
        return false;
    }
    // The time-out bounds this wait too, counted from the run's start.
    const Clock::time_point deadline = DeadlineAfter(start, m_nTimeoutSec);
    return AwaitOwedCompletions(sdk, deadline, call) && Enroll(sdk, eye, deadline, call);
}

bool C308Operator::Enroll(sdk::Session& sdk, sdk::Operation eye, Clock::time_point deadline,
                          CallError& call) {
    // An accepted enrollment runs on the SDK's thread, in the SDK that this
    // library imports: both stay mapped, even for a capture without Init.
    platform::PinThisModule();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A stop made before this call but not yet answered decides it.
        WaitUntil(lock, deadline, [this] { return m_stops.MayEnroll(); });
        if (!m_stops.EnterEnroll()) {
            // Stopped before any enrollment existed to stop.
            Record(call, IRIS_ERR_STOPPED);
            return false;
        }
        m_ledger.BeginOwn();
    }
    // The id the SDK reads is the run's own: a call given up may go on
    // after this reader is gone.
    const std::string enrollId = m_strEnrollId;
    int result = 0;
    try {
        result = sdk.Enroll(eye, enrollId);
    } catch (const sdk::NotMade&) {
        // Not made (the SDK stuck, the bound used up): nothing is owed.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ledger.Refused();
        m_stops.EnrollReturned(false);
        throw;
    }
    bool stopAgain = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        stopAgain = m_stops.EnrollReturned(result >= 1);
        if (result < 1) {
            // Refused: no enrollment started, and no completion will come.
            m_ledger.Refused();
        }
    }
    if (stopAgain) {
        // Stopped while the call ran, perhaps before the SDK had begun the
        // enrollment: its completion, a stopped one, ends the run.
        sdk.Stop();
    }
    return Accepted(result, call);
}

bool C308Operator::AwaitOwedCompletions(sdk::Session& sdk, Clock::time_point deadline, CallError& call) {
    bool stopMade = false;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_stops.Stopped()) {
            // The host's stop, meant for this capture: what is owed still
            // comes.
            Record(call, IRIS_ERR_STOPPED);
            return false;
        }
        if (!m_ledger.Owes()) {
            return true;
        }
        if (m_ledger.OwesOnlyClosed()) {
            // A close ended them, and their completions come of themselves:
            // no stop, and the capture's time-out is not theirs to use up.
            if (Clock::now() >= m_closeWindowEnd) {
                m_ledger.WriteOffLost();
                return true;
            }
            WaitUntil(lock, m_closeWindowEnd,
                      [this] { return !m_ledger.OwesOnlyClosed() || m_stops.Stopped(); });
            continue;
        }
        if (!stopMade) {
            // A stop ends them with a failed completion. Its result is no
            // capture's business: what counts is whether the completions
            // come.
            stopMade = true;
            lock.unlock();
            sdk.Stop();
            lock.lock();
            continue;
        }
        // A close meanwhile makes them the close's: its window then bounds
        // the wait.
        if (!WaitUntil(lock, deadline, [this] {
                return !m_ledger.Owes() || m_stops.Stopped() || m_ledger.OwesOnlyClosed();
            })) {
            // Whatever has not come by now is lost: one bounded wait, then
            // the count starts afresh, so a camera that drops completions
            // costs no more.
            m_ledger.WriteOffLost();
            Record(call, IRIS_ERR_TIMEOUT);
            return false;
        }
    }
}

template <class Done>
bool C308Operator::WaitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point deadline, Done done) {
    // Waited for in slices, so no platform's timed wait sees a length it
    // mishandles.
    constexpr Clock::duration kSlice = std::chrono::hours(24);
    while (!done()) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            return false;
        }
        m_cond.wait_for(lock, std::min(deadline - now, kSlice));
    }
    return true;
}

} // namespace Oculant
