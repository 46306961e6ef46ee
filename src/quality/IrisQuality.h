// The quality of one eye's image: where the pupil and the iris are, and the
// measures that say whether the image can be used for enrollment.
// docs/quality.md defines each measure and the overall score.
#ifndef OCULANT_QUALITY_IRISQUALITY_H
#define OCULANT_QUALITY_IRISQUALITY_H

#include "GreyImage.h"

namespace Oculant {
namespace quality {

// In pixels from the image's top-left corner as shown: x to the right, y down;
// the pixel in column x and row y has its centre at (x, y).
struct Circle {
    double x = 0;
    double y = 0;
    double radius = 0;
};

struct Report {
    double overall = 0;                  // 0 to 100
    double usableIrisArea = 0;           // percent of the annulus in the frame
    double irisScleraContrast = 0;       // percent
    double irisPupilContrast = 0;        // percent
    double pupilBoundaryCircularity = 0; // 0 to 100
    double greyScaleUtilisation = 0;     // bits, 0 to 8
    double irisDiameter = 0;             // pixels
    double pupilIrisRatio = 0;           // percent
    double irisPupilConcentricity = 0;   // 0 to 100
    double marginAdequacy = 0;           // percent
    double sharpness = 0;                // 0 to 100
    Circle pupil;
    Circle iris;
};

// Segments the eye and measures it. Outcome::NoEye, and `report` left as it
// was, when the image holds no pupil or no iris by the evidence
// docs/quality.md lists (a blank, noise, skin or a closed eye among them);
// Outcome::ImageFormat, `report` left as it was, for an image whose size is
// not 1 to kMaxImageSide a side or whose pixels are not width * height.
// Allocates nothing and throws nothing: every buffer is on the stack (about
// 160 KB of it); any thread, any number at once.
Outcome Assess(const GreyImage& image, Report& report);

} // namespace quality
} // namespace Oculant

#endif
