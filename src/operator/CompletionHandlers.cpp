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
    std::lock_guard<std::mutex> lock(op->m_mutex);
    // Owed to nobody (an enrollment taken as lost, or one a close ended) it
    // changes nothing, but a run waiting after that close may go on now.
    const bool owed = op->m_nCompletionsCounted != op->m_nEnrollsStarted;
    const std::uint64_t enrollment = owed ? ++op->m_nCompletionsCounted : 0;
    if (owed && enrollment == op->m_nOwnEnroll) {
        if (status == 1) {
            op->m_bCaptured = FillResultPaths();
        } else {
            // A failed enrollment ends the run at once, as a failure.
            op->RecordError(CompletionFailureCode(status));
            op->m_bCaptured = false;
        }
        op->m_bDone = true;
    }
    // An earlier enrollment's completion changes nothing of the run, but a
    // run may be waiting for it before it starts its own. Notified under the
    // lock: once the run can see the change it may return, and its reader
    // may be destroyed, so nothing here may touch op later.
    op->m_cond.notify_all();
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
