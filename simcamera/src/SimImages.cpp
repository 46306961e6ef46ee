#include "SimImages.h"

#include "SimEyeBitmap.h"
#include "SimPlatform.h"

namespace sim {
namespace {

void SaveOne(bool leftEye, SySimImages kind) {
    const char* name = leftEye ? kLeftImageName : kRightImageName;
    switch (kind) {
    case SYSIM_IMAGES_BMP: {
        // The same two pictures every time: drawn once.
        static const std::string left = EyeBitmap(true);
        static const std::string right = EyeBitmap(false);
        platform::WriteImage(name, leftEye ? left : right);
        break;
    }
    case SYSIM_IMAGES_EMPTY:
        platform::WriteImage(name, std::string());
        break;
    case SYSIM_IMAGES_NONE:
        platform::RemoveImage(name);
        break;
    case SYSIM_IMAGES_KEEP:
        break;
    }
}

} // namespace

void SaveEnrollImages(Eyes eyes, SySimImages left, SySimImages right, const SaveOptions& options) {
    const bool withLeft = eyes != Eyes::Right && left != SYSIM_IMAGES_KEEP;
    const bool withRight = eyes != Eyes::Left && right != SYSIM_IMAGES_KEEP;
    // Keeping touches nothing, not even the folder.
    if ((!withLeft && !withRight) || !platform::PrepareImagesFolder(options.createImageDir) ||
        !options.saveEnrollImage) {
        return;
    }
    if (withLeft) {
        SaveOne(true, left);
    }
    if (withRight) {
        SaveOne(false, right);
    }
}

} // namespace sim
