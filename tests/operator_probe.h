// Test access to the operator's private state.
#ifndef OCULANT_TESTS_OPERATOR_PROBE_H
#define OCULANT_TESTS_OPERATOR_PROBE_H

#include "operator/C308Operator.h"

#include <string>

namespace Oculant {

// Lets tests read and set the operator's image folder and eye mode, and read the image paths held
// in its result. Each accessor takes the operator's non-recursive mutex itself, so the caller must
// not hold it, and strings come back as copies made under the lock.
struct C308OperatorProbe {
    static std::string ImageDir(C308Operator& op) {
        std::lock_guard<std::mutex> lock(op.m_mutex);
        return op.m_strImageDir;
    }
    // Changes the folder's text alone; the operator's other fields, its result paths among them,
    // stay as they were.
    static void SetImageDir(C308Operator& op, const std::string& dir) {
        std::lock_guard<std::mutex> lock(op.m_mutex);
        op.m_strImageDir = dir;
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
    // FillResultPaths as a completion handler calls it: under the lock.
    static bool FillResultPaths(C308Operator& op, C308Operator::ImageCheck check) {
        std::lock_guard<std::mutex> lock(op.m_mutex);
        return C308Operator::FillResultPaths(check);
    }
    static bool FillResultPaths(C308Operator& op) {
        std::lock_guard<std::mutex> lock(op.m_mutex);
        return C308Operator::FillResultPaths();
    }
};

} // namespace Oculant

#endif
