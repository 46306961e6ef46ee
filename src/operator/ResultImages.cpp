// The operator's part in the images: where they are for this host, whether
// a finished enrollment saved them, and which the latest capture has.
#include "C308Operator.h"
#include "common/ImageDir.h"
#include "platform/platform.h"

namespace Oculant {

void C308Operator::InitImageDir() {
    // Found on the native path, which no code page has cut or lost.
    const platform::NativePath native =
        ImageDirForExecutable(platform::ExecutablePath(), platform::kPathSeparator);
    const platform::NativePath left = native + platform::FromAscii(kLeftImageName);
    const platform::NativePath right = native + platform::FromAscii(kRightImageName);
    MutexLock lock(m_mutex);
    m_wstrImageDir = native;
    m_wstrLeftImage = left;
    m_wstrRightImage = right;
}

int C308Operator::CheckImages(const Eye& eye, ImageCheck check) const {
    // The right image is not opened once the left one failed.
    const bool imagesPresent =
        (!eye.left || check(m_wstrLeftImage)) && (!eye.right || check(m_wstrRightImage));
    return imagesPresent ? 0 : IRIS_ERR_IMAGE_FILE;
}

platform::NativePath C308Operator::CapturedPath(bool left) const {
    MutexLock lock(m_mutex);
    // The folder is the executable's, the same at every Init.
    if (m_pLatest == nullptr || !(left ? m_pLatest->left : m_pLatest->right)) {
        return platform::NativePath();
    }
    return left ? m_wstrLeftImage : m_wstrRightImage;
}

platform::NativePath C308Operator::ImagePath(bool left) const {
    MutexLock lock(m_mutex);
    return left ? m_wstrLeftImage : m_wstrRightImage;
}

} // namespace Oculant
