// A read of a field that the operator's mutex guards, made without the lock:
// the thread-safety analysis must refuse it (scripts/lint compiles this, and
// expects the refusal), and must accept it with OCULANT_HOLD_THE_LOCK. Not
// part of any build.
#include "operator/C308Operator.h"

namespace Oculant {

struct C308OperatorAccess {
    static bool Owes(C308Operator& op) {
#if defined(OCULANT_HOLD_THE_LOCK)
        const MutexLock lock(op.m_mutex);
#endif
        return op.m_ledger.Owes();
    }
};

} // namespace Oculant
