#include "C308Operator.h"

#include "ErrorRules.h"
#include "sdk/SyUIris.h"

#include <algorithm>
#include <utility>

namespace Oculant {

std::atomic<C308Operator*> g_pActiveOperator{nullptr};
std::mutex g_registrationMutex;
std::uint64_t g_nOrphanedEnrollments = 0;

C308Operator::C308Operator() {
    // Last step, so that a registered operator is always fully constructed.
    std::lock_guard<std::mutex> registration(g_registrationMutex);
    C308Operator* expected = nullptr;
    if (g_pActiveOperator.compare_exchange_strong(expected, this)) {
        // The SDK is the process's: what it owes a destroyed reader comes
        // first, and is no capture's of this one.
        m_nEnrollsStarted = std::exchange(g_nOrphanedEnrollments, 0);
    }
}

C308Operator::~C308Operator() {
    // A handler that found this operator finishes first; a later completion
    // finds no operator rather than a destroyed one, and a later reader may
    // register. The wait is the handler's own work: it calls no SDK.
    std::lock_guard<std::mutex> registration(g_registrationMutex);
    C308Operator* expected = this;
    if (g_pActiveOperator.compare_exchange_strong(expected, nullptr)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        g_nOrphanedEnrollments = m_nEnrollsStarted - m_nCompletionsCounted;
    }
}

bool C308Operator::Close() {
    const int result = Sykean_CloseIris();
    if (result >= 1) {
        std::lock_guard<std::mutex> lock(m_mutex);
        SettleAfterClose();
    }
    return result == 1;
}

void C308Operator::SettleAfterClose() {
    // A running capture's own enrollment still ends by its completion (the
    // close fails it); the earlier ones are owed to nobody from now on.
    const std::uint64_t earlier = m_nOwnEnroll != 0 ? m_nOwnEnroll - 1 : m_nEnrollsStarted;
    m_nCompletionsCounted = std::max(m_nCompletionsCounted, earlier);
    // A run waiting for them is not woken here: the close's own failed
    // completions are still on their way, and one that came after the run's
    // enrollment started would be taken for its own. Their arrival wakes it.
}

bool C308Operator::Accepted(int result) {
    if (result >= 1) {
        return true;
    }
    RecordError(SdkFailureCode(result));
    return false;
}

} // namespace Oculant
