// The phases of an assessment, in the order Assess runs them; docs/quality.md
// describes each. Each reads what the phases before it left in the
// workspace and adds its own; those that return false found no eye
// (Outcome::NoEye).
#ifndef OCULANT_QUALITY_PHASES_H
#define OCULANT_QUALITY_PHASES_H

#include "IrisQuality.h"
#include "Workspace.h"

namespace Oculant {
namespace quality {
namespace detail {

// The histogram of the whole image (its entropy) and the coarse image, in
// one pass over the pixels.
void ScanImage(Workspace& w);
// The pupil's seed on the coarse image.
bool FindSeed(Workspace& w);
// The centre and radius the pupil's search starts from: the dark pixels
// around the seed.
void FindStart(Workspace& w);
// The pupil's boundary.
bool FindPupil(Workspace& w);
// The limbus, concentric or nearly with the pupil.
bool FindLimbus(Workspace& w);
// Whether the pupil's circle rises on enough rays left and right of it.
bool PupilRisesLeftAndRight(const Workspace& w);
// The pupil's, the ring's, the iris's and the sclera's medians, and the
// evidence they give.
bool MeasureBands(Workspace& w);
// The share of the iris's annulus that shows the iris.
void MeasureUsableArea(Workspace& w);
// How round the pupil's boundary is, ray by ray.
bool MeasureCircularity(Workspace& w);
// The image's focus, less its noise.
void MeasureSharpness(Workspace& w);
// The report: every measure, and the overall score.
Report Score(const Workspace& w);

} // namespace detail
} // namespace quality
} // namespace Oculant

#endif
