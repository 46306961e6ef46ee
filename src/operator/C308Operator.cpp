#include "C308Operator.h"

#include "ErrorRules.h"

namespace Oculant {

std::atomic<C308Operator*> g_pActiveOperator{nullptr};

C308Operator::C308Operator() {
    // Last step, so that a registered operator is always fully constructed.
    C308Operator* expected = nullptr;
    g_pActiveOperator.compare_exchange_strong(expected, this);
}

C308Operator::~C308Operator() {
    // A late completion must find no operator rather than a destroyed one,
    // and a later reader may register.
    C308Operator* expected = this;
    g_pActiveOperator.compare_exchange_strong(expected, nullptr);
}

bool C308Operator::Accepted(int result) {
    if (result >= 1) {
        return true;
    }
    RecordError(SdkFailureCode(result));
    return false;
}

} // namespace Oculant
