#include "C308Operator.h"
#include "sdk/SyUIris.h"

#include <algorithm>
#include <chrono>
#include <future>

namespace Oculant {

bool C308Operator::Collect(IrisDataInfo& info, int eyeMode, int timeoutSec) {
    {
        // A late completion of an earlier run may be reading it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nEyeMode = eyeMode;
    }
    m_nTimeoutSec = timeoutSec;

    std::future<bool> run = std::async(std::launch::async, &C308Operator::EnrollAndWait, this);
    const bool captured = run.get();
    if (captured) {
        std::lock_guard<std::mutex> lock(m_mutex);
        info.strLeftImagePath = m_stResult.strLeftImagePath;
        info.strRightImagePath = m_stResult.strRightImagePath;
    }
    return captured;
}

bool C308Operator::EnrollAndWait() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bDone = false;
        m_bCaptured = false;
        m_stResult.strLeftImagePath.clear();
        m_stResult.strRightImagePath.clear();
    }
    // Without the lock: the SDK may complete before the enroll call returns.
    if (!StartEnroll()) {
        return false;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!WaitForCompletion(lock, m_nTimeoutSec)) {
        RecordError(IRIS_ERR_TIMEOUT);
        return false;
    }
    return m_bCaptured;
}

bool C308Operator::StartEnroll() {
    if (!PushParams()) {
        return false;
    }
    int (*enroll)(const char*) = nullptr;
    switch (m_nEyeMode) {
    case EYE_LEFT:
        enroll = Sykean_EnrollLeftIris;
        break;
    case EYE_RIGHT:
        enroll = Sykean_EnrollRightIris;
        break;
    case EYE_BOTH:
        enroll = Sykean_EnrollBothIris;
        break;
    default:
        RecordError(IRIS_ERR_EYE_MODE);
        return false;
    }
    return Accepted(enroll(m_strEnrollId.c_str()));
}

bool C308Operator::WaitForCompletion(std::unique_lock<std::mutex>& lock, int timeoutSec) {
    if (timeoutSec <= 0) {
        return m_bDone;
    }
    // A 64-bit deadline: any int of seconds fits, none wraps. It is waited
    // for in slices, so no platform's timed wait sees a length it mishandles.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSec);
    constexpr Clock::duration kSlice = std::chrono::hours(24);
    while (!m_bDone) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            return false;
        }
        m_cond.wait_for(lock, std::min(deadline - now, kSlice));
    }
    return true;
}

} // namespace Oculant
