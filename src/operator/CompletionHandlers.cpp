#include "CompletionHandlers.h"

#include "C308Operator.h"
#include "ErrorRules.h"

namespace Oculant {

void C308Operator::Complete(int status) {
    // The registered operator is not destroyed until the handler is done
    // with it; owed to a reader that is gone, no later reader waits for it.
    g_registration.Settle([status](C308Operator& op) { op.CountCompletion(status); });
}

void C308Operator::CountCompletion(int status) {
    MutexLock lock(m_mutex);
    // Owed to nobody (an enrollment taken as lost, or one a close ended) it
    // changes nothing, but a run waiting after that close may go on now.
    const bool own = m_ledger.Arrive() == EnrollmentLedger::Arrival::Own;
    // Its own enrollment began inside the running capture's enroll call, so
    // that capture is there, with its eye; once it stopped waiting, nothing
    // of it changes.
    if (own && m_pRunning != nullptr && !m_pRunning->decided) {
        Capture& capture = *m_pRunning;
        // A failed enrollment ends the run at once, as a failure.
        const RecordedError failure = status == 1
                                          ? RecordedError{CheckImages(*capture.eye), false}
                                          : RecordedError{CompletionFailureCode(status), IsSdksCode(status)};
        capture.captured = failure.code == 0;
        if (!capture.captured) {
            m_error.store(failure);
            capture.call.Store(failure);
        }
        capture.done = true;
    }
    // An earlier enrollment's completion changes nothing of the run, but a
    // run may be waiting for it before it starts its own. Notified under the
    // lock: once the run can see the change it may return, and its reader
    // may be destroyed, so nothing here may touch this operator later.
    m_cond.notify_all();
}

int OnEnrollBothDone(void*, const unsigned char*, int, int, int status) {
    C308Operator::Complete(status);
    return 0;
}

int OnEnrollSingleDone(void*, const unsigned char*, int, int, int status) {
    C308Operator::Complete(status);
    return 0;
}

} // namespace Oculant
