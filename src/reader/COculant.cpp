#include "Oculant.h"

#include "operator/C308Operator.h"
#include "platform/platform.h"

#include <string>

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
    CallError call;
    const Eye* const captured = m_pOperator->Collect(eyeMode, timeoutSec, call);
    if (captured == nullptr) {
        return false;
    }
    // The host's narrow text of the capture's images, made here from the
    // operator's one record: the eye it took, the native paths.
    const auto text = [this](bool taken, bool left) {
        return taken ? platform::HostText(m_pOperator->ImagePath(left)) : std::string();
    };
    std::string left = text(captured->left, true);
    std::string right = text(captured->right, false);
    info.strLeftImagePath = std::move(left);
    info.strRightImagePath = std::move(right);
    return true;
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
