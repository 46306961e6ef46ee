// What the phases of an assessment share: the image, and what each phase
// has found for those after it, in their order. Assess keeps one on its
// stack; nothing in it allocates.
#ifndef OCULANT_QUALITY_WORKSPACE_H
#define OCULANT_QUALITY_WORKSPACE_H

#include "CircleSearch.h"
#include "CoarseImage.h"
#include "GreyImage.h"
#include "Histogram.h"
#include "IrisQuality.h"
#include "Sampling.h"

#include <array>

namespace Oculant {
namespace quality {
namespace detail {

constexpr int kPupilRays = 64;

// The coarse square darkest against the square ring around it.
struct Seed {
    double score = -1; // the contrast times the radius
    double contrast = -1;
    double inner = 0; // the inner square's mean
    double ring = 0;  // the ring's mean
    int x = 0;        // the centre, in blocks
    int y = 0;
    double radius = 0; // in blocks
};

// The medians of the bands around the circles; -1 for a band with no pixel.
struct Medians {
    int pupil = -1;
    int ring = -1; // just outside the pupil's circle
    int iris = -1;
    int sclera = -1;
};

struct Workspace {
    // Of an image of 1 to kMaxImageSide pixels a side, its pixels
    // width * height.
    explicit Workspace(const GreyImage& image);

    // The image, and what follows from its size alone.
    View v;
    std::array<Ray, kPupilRays> pupilRays{}; // at 2 pi a / kPupilRays, y down
    int maxPupilRadius = 0;
    int dr = 1; // the boundaries' radius step

    // ScanImage
    double entropy = 0; // the histogram's, in bits
    CoarseImage coarse;
    // FindSeed
    double darkest = 255; // the coarse image's darkest square of the smallest pupil's
    Seed seed;
    // FindStart: where the pupil's search starts
    Circle start;
    // FindPupil, FindLimbus
    Found pupil;
    Found iris;
    // MeasureBands
    Histogram pupilBand{};
    Medians medians;
    // The measures of a pass of their own
    double usableArea = 0;  // MeasureUsableArea
    double circularity = 0; // MeasureCircularity
    double sharpness = 0;   // MeasureSharpness
};

} // namespace detail
} // namespace quality
} // namespace Oculant

#endif
