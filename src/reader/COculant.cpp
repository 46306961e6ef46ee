#include "Oculant.h"

#include "operator/C308Operator.h"

#include <utility>

namespace Oculant {

COculant::COculant() : m_pOperator(std::make_unique<C308Operator>()) {}

COculant::~COculant() { m_pOperator.reset(); }

// The class keeps one code per reader: a call's own is not kept apart.
bool COculant::InitIris(long value) {
    CallError call;
    return m_pOperator->Init(value, call);
}

bool COculant::CollectIris(IrisDataInfo& info, int eyeMode, int timeoutSec) {
    IrisDataInfo result;
    CallError call;
    const bool ok = m_pOperator->Collect(result, eyeMode, timeoutSec, call);
    if (ok) {
        // Moved: the paths are the run's own copies.
        info.strLeftImagePath = std::move(result.strLeftImagePath);
        info.strRightImagePath = std::move(result.strRightImagePath);
    }
    return ok;
}

bool COculant::StopCollect() {
    CallError call;
    return m_pOperator->Stop(call);
}

bool COculant::CleanUp() {
    CallError call;
    return m_pOperator->Close(call);
}

int COculant::GetLastErrorCode() const { return m_pOperator->ErrorCode(); }

bool COculant::IsLastErrorFromSdk() const { return m_pOperator->ErrorFromSdk(); }

const char* COculant::GetHungSdkCall() const { return m_pOperator->HungCall(); }

} // namespace Oculant
