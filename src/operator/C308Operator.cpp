#include "C308Operator.h"

#include "ErrorRules.h"
#include "sdk/SyUIris.h"

namespace Oculant {

std::atomic<C308Operator*> g_pActiveOperator{nullptr};
Registration<C308Operator> g_registration{g_pActiveOperator};

C308Operator::C308Operator() {
    // Last step, so that a registered operator is always fully constructed.
    // The SDK is the process's: what it owes a destroyed reader comes first,
    // and is no capture's of this one.
    g_registration.Register(this, [this](std::uint64_t owed) { m_ledger.TakeOver(owed); });
}

C308Operator::~C308Operator() {
    // A handler that found this operator finishes first; a later completion
    // finds no operator rather than a destroyed one, and a later reader may
    // register. The wait is the handler's own work: it calls no SDK.
    g_registration.Unregister(this, [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ledger.HandOver();
    });
}

bool C308Operator::Close() {
    const int result = Sykean_CloseIris();
    if (result >= 1) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A run waiting for the earlier enrollments is not woken here: the
        // close's own failed completions are still on their way, and one that
        // came after the run's enrollment started would be taken for its own.
        // Their arrival wakes it.
        m_ledger.SettleAfterClose();
    }
    return result == 1;
}

bool C308Operator::Accepted(int result) {
    if (result >= 1) {
        return true;
    }
    RecordError(SdkFailureCode(result));
    return false;
}

} // namespace Oculant
