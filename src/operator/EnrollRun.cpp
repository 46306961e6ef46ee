#include "BusyScope.h"
#include "C308Operator.h"
#include "platform/platform.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace Oculant {

const Eye* C308Operator::Collect(int eyeMode, int timeoutSec, CallError& call) {
    std::unique_ptr<Capture> capture = BeginCapture(eyeMode, timeoutSec, call);
    return capture == nullptr ? nullptr : RunCapture(std::move(capture));
}

std::unique_ptr<Capture> C308Operator::BeginCapture(int eyeMode, int timeoutSec, CallError& call) {
    if (!SdkAdmits(sdk::Operation::SetCameraParams, call)) {
        return nullptr;
    }
    BusyScope busy(m_bBusy);
    const std::optional<std::chrono::milliseconds> bound = AdmitBusyCall(busy, call);
    if (!bound) {
        return nullptr;
    }
    // Refused at once rather than after a whole time-out that no completion
    // could end.
    if (!g_bHandlersRegistered.load()) {
        Record(call, IRIS_ERR_NOT_INITIALISED);
        return nullptr;
    }
    auto capture = std::make_unique<Capture>(std::move(busy), *bound, eyeMode, timeoutSec, call);
    // A late completion of an earlier run may be reading these. From here
    // on a stop belongs to this capture, even one made before its run
    // starts on another thread.
    MutexLock lock(m_mutex);
    m_pLatest = nullptr;
    m_stops.Begin();
    m_pRunning = capture.get();
    return capture;
}

const Eye* C308Operator::RunCapture(std::unique_ptr<Capture> capture) {
    bool captured = false;
    // The body holds the capture by address: given up inside an SDK call,
    // it touches nothing more once the call returns.
    Capture* const run = capture.get();
    try {
        captured = RunSdk(capture->bound, capture->call,
                          [this, run](sdk::Session& sdk) { return EnrollAndWait(sdk, *run); });
    } catch (...) {
        EndCapture(*capture, false);
        throw;
    }
    EndCapture(*capture, captured);
    // Its busy hold ends as it goes, after the capture's state.
    return captured ? capture->eye : nullptr;
}

void C308Operator::AbandonCapture(std::unique_ptr<Capture> capture) { EndCapture(*capture, false); }

void C308Operator::EndCapture(Capture& capture, bool captured) {
    MutexLock lock(m_mutex);
    m_stops.End();
    // Given up inside its enroll call, or past its wait, the capture's
    // enrollment may still complete: owed, it is an earlier one's for the
    // next capture.
    m_ledger.EndOwn();
    m_pRunning = nullptr;
    if (captured) {
        // Inside the busy hold: no later capture can start before this is
        // set, or be undone by it.
        m_pLatest = capture.eye;
    }
}

bool C308Operator::EnrollAndWait(sdk::Session& sdk, Capture& capture) {
    // Without the lock: the SDK may complete before the enroll call returns.
    if (!StartEnroll(sdk, capture)) {
        return false;
    }
    MutexLock lock(m_mutex);
    // Its handshake is read through m_pRunning, which is this capture until
    // its end, so the analysis sees the handshake's guard held.
    const bool done = WaitUntil(lock, capture.DeadlineFrom(Clock::now()), [this]() OCULANT_REQUIRES(m_mutex) {
        return m_pRunning->done || m_stops.Aborted();
    });
    // From here on, a completion of this enrollment changes nothing of it.
    m_pRunning->decided = true;
    if (!m_pRunning->done && m_stops.Aborted()) {
        Record(capture.call, IRIS_ERR_STOPPED);
        return false;
    }
    if (!done) {
        Record(capture.call, IRIS_ERR_TIMEOUT);
        return false;
    }
    return m_pRunning->captured;
}

bool C308Operator::StartEnroll(sdk::Session& sdk, Capture& capture) {
    const Clock::time_point start = Clock::now();
    if (!PushParams(sdk, capture.call)) {
        return false;
    }
    if (capture.eye == nullptr) {
        Record(capture.call, IRIS_ERR_EYE_MODE);
        return false;
    }
    // The time-out bounds this wait too, counted from the run's start.
    const Clock::time_point deadline = capture.DeadlineFrom(start);
    return AwaitOwedCompletions(sdk, capture, deadline) && Enroll(sdk, capture, deadline);
}

bool C308Operator::Enroll(sdk::Session& sdk, Capture& capture, Clock::time_point deadline) {
    // An accepted enrollment runs on the SDK's thread, in the SDK that this
    // library imports: both stay mapped, even for a capture without Init.
    platform::PinThisModule();
    {
        MutexLock lock(m_mutex);
        // A stop made before this call but not yet answered decides it.
        WaitUntil(lock, deadline, [this]() OCULANT_REQUIRES(m_mutex) { return m_stops.MayEnroll(); });
        if (!m_stops.EnterEnroll()) {
            // Stopped before any enrollment existed to stop.
            Record(capture.call, IRIS_ERR_STOPPED);
            return false;
        }
        m_ledger.BeginOwn();
    }
    // The id the SDK reads is the run's own: a call given up may go on
    // after this reader is gone.
    const std::string enrollId = m_strEnrollId;
    int result = 0;
    try {
        result = sdk.Enroll(capture.eye->enroll, enrollId);
    } catch (const sdk::NotMade&) {
        // Not made (the SDK stuck, the bound used up): nothing is owed.
        MutexLock lock(m_mutex);
        m_ledger.Refused();
        m_stops.EnrollReturned(false);
        throw;
    }
    bool stopAgain = false;
    {
        MutexLock lock(m_mutex);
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
    return Accepted(result, capture.call);
}

bool C308Operator::AwaitOwedCompletions(sdk::Session& sdk, Capture& capture, Clock::time_point deadline) {
    bool stopMade = false;
    MutexLock lock(m_mutex);
    for (;;) {
        if (m_stops.Stopped()) {
            // The host's stop, meant for this capture: what is owed still
            // comes.
            Record(capture.call, IRIS_ERR_STOPPED);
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
            WaitUntil(lock, m_closeWindowEnd, [this]() OCULANT_REQUIRES(m_mutex) {
                return !m_ledger.OwesOnlyClosed() || m_stops.Stopped();
            });
            continue;
        }
        if (!stopMade) {
            // A stop ends them with a failed completion. Its result is no
            // capture's business: what counts is whether the completions
            // come.
            stopMade = true;
            lock.Unlock();
            sdk.Stop();
            lock.Lock();
            continue;
        }
        // A close meanwhile makes them the close's: its window then bounds
        // the wait.
        if (!WaitUntil(lock, deadline, [this]() OCULANT_REQUIRES(m_mutex) {
                return !m_ledger.Owes() || m_stops.Stopped() || m_ledger.OwesOnlyClosed();
            })) {
            // Whatever has not come by now is lost: one bounded wait, then
            // the count starts afresh, so a camera that drops completions
            // costs no more.
            m_ledger.WriteOffLost();
            Record(capture.call, IRIS_ERR_TIMEOUT);
            return false;
        }
    }
}

template <class Done> bool C308Operator::WaitUntil(MutexLock& lock, Clock::time_point deadline, Done done) {
    // Waited for in slices, so no platform's timed wait sees a length it
    // mishandles.
    constexpr Clock::duration kSlice = std::chrono::hours(24);
    while (!done()) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            return false;
        }
        m_cond.wait_for(lock.ForWait(), std::min(deadline - now, kSlice));
    }
    return true;
}

} // namespace Oculant
