// Saving an enrollment's images the way the camera does.
#ifndef SYUIRIS_SIM_IMAGES_H
#define SYUIRIS_SIM_IMAGES_H

#include "SyUIrisSim.h"

#include <memory>
#include <string>
#include <vector>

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

// One image file as a replayed completion leaves it in the images folder.
struct ReplayImage {
    std::string file;
    bool present = false;
    long long size = 0;
    std::shared_ptr<const std::string> copy; // the recorded bytes; null: any bytes of that size
};

// Writes the images as recorded into the images folder, created if need be:
// a copy's bytes, else a picture of that side's default eye cut or padded
// with zeros to the recorded size; an absent one removed.
void SaveReplayedImages(const std::vector<ReplayImage>& images);

} // namespace sim

#endif
