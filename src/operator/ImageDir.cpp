// The images folder beside an executable: shared by the library and the
// probe, which predicts the same paths.
#include "ImageFiles.h"

namespace Oculant {

namespace {

template <class String>
String ImageDirOf(const String& executablePath, typename String::value_type separator) {
    using Char = typename String::value_type;
    const Char images[] = {'i', 'm', 'a', 'g', 'e', 's', '\0'};
    const std::size_t last = executablePath.rfind(separator);
    const String folder = last == String::npos ? executablePath : executablePath.substr(0, last);
    return folder + separator + images + separator;
}

} // namespace

std::string ImageDirForExecutable(const std::string& executablePath, char separator) {
    return ImageDirOf(executablePath, separator);
}

std::wstring ImageDirForExecutable(const std::wstring& executablePath, wchar_t separator) {
    return ImageDirOf(executablePath, separator);
}

} // namespace Oculant
