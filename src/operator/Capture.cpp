/*
 * Maps an eye mode to its row in a constant table, whose static storage keeps the returned pointer
 * valid after a capture ends.
 */
#include "Capture.h"

#include "Oculant.h"

namespace Oculant {

const Eye* EyeOf(int mode) {
    static constexpr Eye kEyes[] = {
        {EYE_LEFT, sdk::Operation::EnrollLeftIris, true, false},
        {EYE_RIGHT, sdk::Operation::EnrollRightIris, false, true},
        {EYE_BOTH, sdk::Operation::EnrollBothIris, true, true},
    };
    for (const Eye& eye : kEyes) {
        if (eye.mode == mode) {
            return &eye;
        }
    }
    return nullptr;
}

} // namespace Oculant
