// The operator's part in the images: where they are for this host, and
// which of them a finished enrollment hands back.
#include "C308Operator.h"
#include "common/ImageDir.h"
#include "platform/platform.h"

namespace Oculant {

void C308Operator::InitImageDir() {
    // Found on the native path, which no code page has cut or lost.
    const platform::NativePath native =
        ImageDirForExecutable(platform::ExecutablePath(), platform::kPathSeparator);
    const std::string text = platform::HostText(native);
    const platform::NativePath left = native + platform::FromAscii(kLeftImageName);
    const platform::NativePath right = native + platform::FromAscii(kRightImageName);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strImageDir = text;
    m_wstrImageDir = native;
    m_wstrLeftImage = left;
    m_wstrRightImage = right;
}

int C308Operator::FillResultPaths(ImageCheck check) {
    // Written in place: the run emptied the paths and kept their storage.
    std::string& left = m_stResult.strLeftImagePath;
    std::string& right = m_stResult.strRightImagePath;
    bool imagesPresent = true;
    // The host gets the narrow text; the files are opened by their native
    // paths, which hold every character of the folder.
    switch (m_nEyeMode) {
    case EYE_LEFT:
        left.assign(m_strImageDir).append(kLeftImageName);
        imagesPresent = check(m_wstrLeftImage);
        break;
    case EYE_RIGHT:
        right.assign(m_strImageDir).append(kRightImageName);
        imagesPresent = check(m_wstrRightImage);
        break;
    case EYE_BOTH:
        left.assign(m_strImageDir).append(kLeftImageName);
        right.assign(m_strImageDir).append(kRightImageName);
        // The right image is not opened once the left one failed.
        imagesPresent = check(m_wstrLeftImage) && check(m_wstrRightImage);
        break;
    default:
        return IRIS_ERR_EYE_MODE;
    }
    return imagesPresent ? 0 : IRIS_ERR_IMAGE_FILE;
}

} // namespace Oculant
