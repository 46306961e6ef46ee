/*
 * Derives the images folder from the executable's path, then fills in the active operator's result
 * paths for its eye mode and checks those files. InitImageDir has to come first: the paths start
 * with the folder it stores.
 */
#include "ImageFiles.h"

#include "C308Operator.h"
#include "platform/platform.h"

#include <fstream>

namespace Oculant {

std::string ImageDirForExecutable(const std::string& executablePath, char separator) {
    const std::size_t last = executablePath.rfind(separator);
    // With '/', "/opt/app/run" gives "/opt/app/images/"; a path without a separator is itself
    // taken as the folder, so "run" gives "run/images/".
    const std::string folder = last == std::string::npos ? executablePath : executablePath.substr(0, last);
    return folder + separator + "images" + separator;
}

void C308Operator::InitImageDir() {
    const std::string dir = ImageDirForExecutable(platform::ExecutablePath(), platform::kPathSeparator);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strImageDir = dir;
}

bool C308Operator::FillResultPaths() { return FillResultPaths(&CheckImageFile); }

bool C308Operator::FillResultPaths(ImageCheck check) {
    C308Operator* op = g_pActiveOperator.load();
    // With no operator to record on, this failure leaves no error code.
    if (op == nullptr) {
        return false;
    }
    const std::string left = op->m_strImageDir + kLeftImageName;
    const std::string right = op->m_strImageDir + kRightImageName;
    bool imagesPresent = true;
    // Paths are stored before the check, so they stay set when it fails; a single-eye mode leaves
    // the other path as it was.
    switch (op->m_nEyeMode) {
    case EYE_LEFT:
        op->m_stResult.strLeftImagePath = left;
        imagesPresent = check(left);
        break;
    case EYE_RIGHT:
        op->m_stResult.strRightImagePath = right;
        imagesPresent = check(right);
        break;
    case EYE_BOTH:
        op->m_stResult.strLeftImagePath = left;
        op->m_stResult.strRightImagePath = right;
        // The right image is not opened once the left one failed.
        imagesPresent = check(left) && check(right);
        break;
    default:
        op->RecordError(IRIS_ERR_EYE_MODE);
        return false;
    }
    if (!imagesPresent) {
        op->RecordError(IRIS_ERR_IMAGE_FILE);
    }
    return imagesPresent;
}

bool C308Operator::CheckImageFile(const std::string& path) {
    std::ifstream file(platform::PathFromText(path), std::ios::in | std::ios::binary | std::ios::ate);
    if (!file.is_open()) {
        return false;
    }
    // The whole 64-bit length: a file of 4 GiB is not empty.
    const std::streamoff size = file.tellg();
    // Opened at its end, the file's position is its length; a failed tellg gives -1, refused like
    // an empty file.
    return size > 0;
}

} // namespace Oculant
