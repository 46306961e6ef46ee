#include "IrisQuality.h"

namespace Oculant {
namespace quality {

Outcome Assess(const GreyImage& /*image*/, Report& /*report*/) { return Outcome::NoEye; }

} // namespace quality
} // namespace Oculant
