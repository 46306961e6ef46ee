// The quality of an image the camera saved, measured with the library's own
// code, so that a station learns before its first enrollment whether its
// camera saves images an enrollment can use.
#ifndef OCULANT_PROBE_IMAGEQUALITY_H
#define OCULANT_PROBE_IMAGEQUALITY_H

#include "quality/IrisQuality.h"

#include <filesystem>

namespace probe {

// The overall score from which an image counts as usable: the score below
// which registration clients commonly ask for the eye again.
constexpr double kUsableScore = 60;

struct ImageQuality {
    Oculant::quality::Outcome outcome = Oculant::quality::Outcome::ImageFormat;
    Oculant::quality::Report report; // when outcome is Ok
};

ImageQuality MeasureImage(const std::filesystem::path& path);

} // namespace probe

#endif
