// Saving an enrollment's images the way the camera does.
#ifndef SYUIRIS_SIM_IMAGES_H
#define SYUIRIS_SIM_IMAGES_H

#include "SyUIrisSim.h"

namespace sim {

enum class Eyes { Left, Right, Both };

constexpr const char* kLeftImageName = "enroll_left_irisimage_step0.bmp";
constexpr const char* kRightImageName = "enroll_right_irisimage_step0.bmp";

// What the last accepted iris document asked for.
struct SaveOptions {
    bool createImageDir = false;
    bool saveEnrollImage = false;
};

// Saves the images of the enrolled eyes, each as its kind says; a BMP shows
// that side's eye.
void SaveEnrollImages(Eyes eyes, SySimImages left, SySimImages right, const SySimEye& leftEye,
                      const SySimEye& rightEye, const SaveOptions& options);

} // namespace sim

#endif
