#include "Oculant.h"

#include "operator/C308Operator.h"

#include <utility>

namespace Oculant {

COculant::COculant() : m_pOperator(std::make_unique<C308Operator>()) {}

COculant::~COculant() { m_pOperator.reset(); }

bool COculant::InitIris(long value) { return m_pOperator->Init(value); }

bool COculant::CollectIris(IrisDataInfo& info, int eyeMode, int timeoutSec) {
    IrisDataInfo result;
    const bool ok = m_pOperator->Collect(result, eyeMode, timeoutSec);
    if (ok) {
        // Moved: the paths are the run's own copies.
        info.strLeftImagePath = std::move(result.strLeftImagePath);
        info.strRightImagePath = std::move(result.strRightImagePath);
    }
    return ok;
}

bool COculant::StopCollect() { return m_pOperator->Stop(); }

bool COculant::CleanUp() { return m_pOperator->Close(); }

int COculant::GetLastErrorCode() const { return m_pOperator->ErrorCode(); }

const char* COculant::GetHungSdkCall() const { return m_pOperator->HungCall(); }

} // namespace Oculant
