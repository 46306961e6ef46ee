// Test access to the operator's private steps and state.
#ifndef OCULANT_TESTS_OPERATOR_ACCESS_H
#define OCULANT_TESTS_OPERATOR_ACCESS_H

#include "common/ImageDir.h"
#include "operator/C308Operator.h"

#include <string>

namespace Oculant {

// Gives tests a way into the operator's private image folder, eye mode, result paths and steps.
// The accessors that read or write a field hold the operator's mutex while they do so, and the
// getters return copies, so a test keeps nothing that points into guarded state. Since std::mutex
// is not recursive, a test must not already hold the lock when it calls one of them.
struct C308OperatorAccess {
    static std::string ImageDir(C308Operator& op) {
        std::lock_guard<std::mutex> lock(op.m_mutex);
        return op.m_strImageDir;
    }
    // The folder as the host's text and as the native path.
    static void SetImageDir(C308Operator& op, const std::string& text, const platform::NativePath& native) {
        std::lock_guard<std::mutex> lock(op.m_mutex);
        // The text and both native paths change under one lock, so no other holder of it sees them
        // disagree. The names are appended with no separator, so native must already end in one.
        op.m_strImageDir = text;
        op.m_wstrLeftImage = native + platform::FromAscii(kLeftImageName);
        op.m_wstrRightImage = native + platform::FromAscii(kRightImageName);
    }
    static void SetImageDir(C308Operator& op, const std::string& ascii) {
        // Takes no lock here, because the overload it calls does.
        SetImageDir(op, ascii, platform::FromAscii(ascii.c_str()));
    }
    // The folder of the native left image path.
    static platform::NativePath NativeImageDir(C308Operator& op) {
        std::lock_guard<std::mutex> lock(op.m_mutex);
        const std::size_t name = std::char_traits<char>::length(kLeftImageName);
        const platform::NativePath& left = op.m_wstrLeftImage;
        // Cuts by length without comparing the name, so a path shorter than the name, such as an
        // unset one, gives an empty folder.
        return left.size() < name ? platform::NativePath() : left.substr(0, left.size() - name);
    }
    static void SetEyeMode(C308Operator& op, int mode) {
        std::lock_guard<std::mutex> lock(op.m_mutex);
        op.m_nEyeMode = mode;
    }
    static std::string LeftPath(C308Operator& op) {
        std::lock_guard<std::mutex> lock(op.m_mutex);
        return op.m_stResult.strLeftImagePath;
    }
    static std::string RightPath(C308Operator& op) {
        std::lock_guard<std::mutex> lock(op.m_mutex);
        return op.m_stResult.strRightImagePath;
    }
    // FillResultPaths as a completion handler calls it: under the lock, its
    // code recorded.
    static bool FillResultPaths(C308Operator& op, C308Operator::ImageCheck check = &ImageFileSaved) {
        std::lock_guard<std::mutex> lock(op.m_mutex);
        // Zero means success. Another code is recorded before the lock is released, so the paths
        // and the error change in one step.
        const int code = op.FillResultPaths(check);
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
