// Where the SDK saves an enrollment's images.
#ifndef OCULANT_COMMON_IMAGEDIR_H
#define OCULANT_COMMON_IMAGEDIR_H

#include "platform/platform.h"

#include <string>

namespace Oculant {

constexpr const char* kLeftImageName = "enroll_left_irisimage_step0.bmp";
constexpr const char* kRightImageName = "enroll_right_irisimage_step0.bmp";

// The `images` folder beside the executable at `executablePath`, ending in
// `separator`: the text before the last separator, then "images" between two
// separators. A path without a separator is taken whole. On the wide path:
// in a double-byte code page the second byte of a character can be a
// backslash.
std::string ImageDirForExecutable(const std::string& executablePath, char separator);
std::wstring ImageDirForExecutable(const std::wstring& executablePath, wchar_t separator);

// True when the file that the native path names opens and is not empty.
bool ImageFileSaved(const platform::NativePath& path);

} // namespace Oculant

#endif // OCULANT_COMMON_IMAGEDIR_H
