// The images folder beside an executable, and whether an image saved there
// is present: shared by the library and the probe, which predicts the same
// paths.
#include "common/ImageDir.h"

#include <fstream>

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

bool ImageFileSaved(const platform::NativePath& path) {
    // Only the length is read: a small buffer of the stream's own spares the
    // allocation of a full one. Declared first, so it outlives the stream.
    char buffer[16];
    std::ifstream file;
    file.rdbuf()->pubsetbuf(buffer, sizeof buffer);
    platform::OpenFile(file, path, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        return false;
    }
    // The offset of the end is the whole 64-bit length: a file of 4 GiB is
    // not empty. A stream that cannot seek gives -1.
    const std::streamoff size = file.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in);
    return size > 0;
}

} // namespace Oculant
