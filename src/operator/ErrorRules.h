// How SDK results and completion statuses become error codes.
#ifndef OCULANT_OPERATOR_ERRORRULES_H
#define OCULANT_OPERATOR_ERRORRULES_H

#include "Oculant.h"

#include <climits>

namespace Oculant {

// A failed SDK result r (below 1) is recorded as -r. A failure without a
// code (0) records IRIS_ERR_SDK_FAILED: a failed call never reads as "no
// error". INT_MIN has no positive counterpart and records INT_MAX.
constexpr int SdkFailureCode(int r) {
    if (r >= 0) {
        return IRIS_ERR_SDK_FAILED;
    }
    return r == INT_MIN ? INT_MAX : -r;
}

// A failed completion status s (anything but 1) is recorded as -s when s is
// negative, and as IRIS_ERR_SDK_FAILED otherwise.
constexpr int CompletionFailureCode(int s) { return SdkFailureCode(s); }

// Whether the code a failed result or status records is the SDK's own
// number rather than one of the library's.
constexpr bool IsSdksCode(int r) { return r < 0; }

} // namespace Oculant

#endif // OCULANT_OPERATOR_ERRORRULES_H
