// Test access to the operator's private steps and state.
#ifndef OCULANT_TESTS_OPERATOR_ACCESS_H
#define OCULANT_TESTS_OPERATOR_ACCESS_H

#include "common/ImageDir.h"
#include "operator/C308Operator.h"

#include <string>

namespace Oculant {

struct C308OperatorAccess {
    // The folder as the host's text.
    static std::string ImageDir(C308Operator& op) {
        MutexLock lock(op.m_mutex);
        return platform::HostText(op.m_wstrImageDir);
    }
    static void SetNativeImageDir(C308Operator& op, const platform::NativePath& native) {
        MutexLock lock(op.m_mutex);
        op.m_wstrImageDir = native;
        op.m_wstrLeftImage = native + platform::FromAscii(kLeftImageName);
        op.m_wstrRightImage = native + platform::FromAscii(kRightImageName);
    }
    static void SetImageDir(C308Operator& op, const std::string& ascii) {
        SetNativeImageDir(op, platform::FromAscii(ascii.c_str()));
    }
    // The folder of the native left image path.
    static platform::NativePath NativeImageDir(C308Operator& op) {
        MutexLock lock(op.m_mutex);
        const std::size_t name = std::char_traits<char>::length(kLeftImageName);
        const platform::NativePath& left = op.m_wstrLeftImage;
        return left.size() < name ? platform::NativePath() : left.substr(0, left.size() - name);
    }
    // CheckImages as a completion handler calls it, for an eye mode: under
    // the lock, its code recorded; a mode that is no eye refused.
    static bool CheckImages(C308Operator& op, int mode, C308Operator::ImageCheck check = &ImageFileSaved) {
        MutexLock lock(op.m_mutex);
        const Eye* eye = EyeOf(mode);
        const int code = eye == nullptr ? IRIS_ERR_EYE_MODE : op.CheckImages(*eye, check);
        if (code != 0) {
            op.RecordError(code);
        }
        return code == 0;
    }
    static void InitImageDir(C308Operator& op) { op.InitImageDir(); }
    static void RecordError(C308Operator& op, int code) { op.RecordError(code); }
    static bool PushParams(C308Operator& op, sdk::Session& sdk, CallError& call) {
        return op.PushParams(sdk, call);
    }
};

} // namespace Oculant

#endif
