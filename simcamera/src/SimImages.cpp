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

void SaveEnrollImages(Eyes eyes, SySimImages kind, const SaveOptions& options) {
    // Keeping touches nothing, not even the folder.
    if (kind == SYSIM_IMAGES_KEEP || !platform::PrepareImagesFolder(options.createImageDir) ||
        !options.saveEnrollImage) {
        return;
    }
    if (eyes != Eyes::Right) {
        SaveOne(true, kind);
    }
    if (eyes != Eyes::Left) {
        SaveOne(false, kind);
    }
}

} // namespace sim
