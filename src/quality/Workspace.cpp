// What every phase derives from the image's size alone.
#include "Workspace.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Oculant {
namespace quality {
namespace detail {

Workspace::Workspace(const GreyImage& image)
    : v{image.pixels.data(), image.width, image.height}, maxPupilRadius(std::min(v.w, v.h) / 4),
      dr(std::max(1, (std::max(v.w, v.h) + kRadiusStepSide - 1) / kRadiusStepSide)) {
    for (int a = 0; a < kPupilRays; ++a) {
        const double t = 2 * kPi * a / kPupilRays;
        pupilRays[static_cast<std::size_t>(a)] = {std::cos(t), std::sin(t)};
    }
}

} // namespace detail
} // namespace quality
} // namespace Oculant
