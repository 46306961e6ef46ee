// How SDK results and completion statuses become error codes.
#ifndef OCULANT_OPERATOR_ERRORRULES_H
#define OCULANT_OPERATOR_ERRORRULES_H

#include <climits>

namespace Oculant {

// A failed SDK result r (below 1) is recorded as -r, or 0 when r is 0.
// INT_MIN has no positive counterpart and records INT_MAX.
constexpr int SdkFailureCode(int r) {
    if (r >= 0) {
        return 0;
    }
    return r == INT_MIN ? INT_MAX : -r;
}

// A failed completion status s (anything but 1) is recorded as -s when s is
// negative and 0 otherwise.
constexpr int CompletionFailureCode(int s) { return SdkFailureCode(s); }

} // namespace Oculant

#endif // OCULANT_OPERATOR_ERRORRULES_H
