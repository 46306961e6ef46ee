#include "CompletionHandlers.h"

#include "C308Operator.h"
#include "ErrorRules.h"

namespace Oculant {

void C308Operator::Complete(int status) {
    C308Operator* op = g_pActiveOperator.load();
    if (op == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(op->m_mutex);
    if (status == 1) {
        op->m_bCaptured = FillResultPaths();
    } else {
        // A failed enrollment ends the run at once, as a failure.
        op->RecordError(CompletionFailureCode(status));
        op->m_bCaptured = false;
    }
    op->m_bDone = true;
    // Notified under the lock: once the run can see m_bDone it may return,
    // and its reader may be destroyed, so nothing here may touch op later.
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
