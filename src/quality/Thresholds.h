// The limits of what the segmentation looks for, and the evidence that
// there is an eye: below any of the latter, Outcome::NoEye. docs/quality.md
// tables both.
#ifndef OCULANT_QUALITY_THRESHOLDS_H
#define OCULANT_QUALITY_THRESHOLDS_H

namespace Oculant {
namespace quality {
namespace detail {

// The smallest pupil radius looked for, and the smallest image side.
constexpr int kMinPupilRadius = 12;
constexpr int kMinImageSide = 48;
// The limbus is looked for between these multiples of the pupil's radius:
// pupil-iris ratios of 17 to 74 percent.
constexpr double kMinIrisToPupil = 1.35;
constexpr double kMaxIrisToPupil = 6.0;
// The limbus's rise lost per pixel of its centre's distance from the
// pupil's.
constexpr double kOffCentre = 0.25;

// The coarse dark disc against the square ring around it, in grey levels.
constexpr double kMinSeedContrast = 30;
// The seed's inner square no brighter than the darkest square of the
// smallest pupil's plus this share of the way to the coarse image's median.
constexpr double kSeedDarkness = 0.15;
// Median of the ring just outside the pupil's circle against the median
// inside it.
constexpr double kMinPupilContrast = 30;
// ... and the pupil's median no more than this share of the ring's: in the
// near infrared a pupil is black beside any iris.
constexpr double kMaxPupilToRing = 0.6;
// The mean grey's rise across the pupil's circle, 2 px in to 2 px out.
constexpr double kMinPupilStep = 10;
// Of the rays within 45 degrees of horizontal, left and right each, the
// share that rises by kMinRayStep across the pupil's circle.
constexpr double kMinLateralSupport = 0.5;
constexpr double kMinRayStep = 10;
// The mean grey's rise across the limbus on the lateral arcs.
constexpr double kMinLimbusStep = 6;
// The sclera's median above the iris's, where the frame holds the band
// beside the limbus.
constexpr double kMinIrisToSclera = 6;
// The pupil's boundary ray by ray no further than this share of its radius
// from a circle (root mean square): a dark patch of lashes or skin is not
// round.
constexpr double kMaxPupilDeparture = 0.1;

} // namespace detail
} // namespace quality
} // namespace Oculant

#endif
