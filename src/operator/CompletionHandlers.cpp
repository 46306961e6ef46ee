#include "CompletionHandlers.h"

#include "C308Operator.h"
#include "ErrorRules.h"

namespace Oculant {

void C308Operator::Complete(int status) {
    // Held for the whole handler: the registered operator is not destroyed
    // until the handler is done with it.
    std::lock_guard<std::mutex> registration(g_registrationMutex);
    C308Operator* op = g_pActiveOperator.load();
    if (op == nullptr) {
        // Owed to a reader that is gone: no later reader waits for it.
        g_nOrphanedEnrollments -= g_nOrphanedEnrollments > 0 ? 1 : 0;
        return;
    }
    op->CountCompletion(status);
}

void C308Operator::CountCompletion(int status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Owed to nobody (an enrollment taken as lost, or one a close ended) it
    // changes nothing, but a run waiting after that close may go on now.
    const bool owed = m_nCompletionsCounted != m_nEnrollsStarted;
    const std::uint64_t enrollment = owed ? ++m_nCompletionsCounted : 0;
    if (owed && enrollment == m_nOwnEnroll) {
        if (status == 1) {
            m_bCaptured = FillResultPaths();
        } else {
            // A failed enrollment ends the run at once, as a failure.
            RecordError(CompletionFailureCode(status));
            m_bCaptured = false;
        }
        m_bDone = true;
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
