// The quality of one eye's image: where the pupil and the iris are, and the
// measures that say whether the image can be used for enrollment.
#ifndef OCULANT_QUALITY_IRISQUALITY_H
#define OCULANT_QUALITY_IRISQUALITY_H

#include "GreyImage.h"

namespace Oculant {
namespace quality {

// In pixels from the image's top-left corner as shown: x to the right, y down.
struct Circle {
    double x = 0;
    double y = 0;
    double radius = 0;
};

struct Report {
    double overall = 0; // 0 to 100
    double usableIrisArea = 0;
    double irisScleraContrast = 0;
    double irisPupilContrast = 0;
    double pupilBoundaryCircularity = 0;
    double greyScaleUtilisation = 0; // bits
    double irisDiameter = 0;         // pixels
    double pupilIrisRatio = 0;
    double irisPupilConcentricity = 0;
    double marginAdequacy = 0;
    double sharpness = 0;
    Circle pupil;
    Circle iris;
};

// Segments the eye and measures it. Outcome::NoEye, and `report` left as it
// was, when the image holds no pupil or no iris. Allocates nothing.
Outcome Assess(const GreyImage& image, Report& report);

} // namespace quality
} // namespace Oculant

#endif
