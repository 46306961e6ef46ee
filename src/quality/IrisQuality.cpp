// An assessment as its phases, in order; docs/quality.md describes each, and
// Phases.h names what each finds. Every buffer is a fixed-size array on the
// stack: the workspace here, and each phase's own.
#include "IrisQuality.h"

#include "BmpReader.h"
#include "Phases.h"
#include "Thresholds.h"

#include <algorithm>
#include <cstddef>

namespace Oculant {
namespace quality {

Outcome Assess(const GreyImage& image, Report& report) {
    if (image.width < 1 || image.height < 1 || image.width > kMaxImageSide || image.height > kMaxImageSide ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        return Outcome::ImageFormat;
    }
    if (std::min(image.width, image.height) < detail::kMinImageSide) {
        return Outcome::NoEye;
    }
    detail::Workspace w(image);
    // Segmentation: the pupil, then the limbus.
    detail::ScanImage(w);
    if (!detail::FindSeed(w)) {
        return Outcome::NoEye;
    }
    detail::FindStart(w);
    if (!detail::FindPupil(w) || !detail::FindLimbus(w) || !detail::PupilRisesLeftAndRight(w)) {
        return Outcome::NoEye;
    }
    // The measures; the bands and the pupil's roundness are evidence too.
    if (!detail::MeasureBands(w)) {
        return Outcome::NoEye;
    }
    detail::MeasureUsableArea(w);
    if (!detail::MeasureCircularity(w)) {
        return Outcome::NoEye;
    }
    detail::MeasureSharpness(w);
    report = detail::Score(w);
    return Outcome::Ok;
}

} // namespace quality
} // namespace Oculant
