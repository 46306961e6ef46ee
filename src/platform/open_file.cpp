// Opening a file by its native path: apart from the other platform calls,
// so that what links those alone (the simulated camera) takes none of the
// C++ file streams' code.
#include "platform.h"

#include <filesystem>

namespace Oculant {
namespace platform {

void OpenFile(std::ifstream& file, const NativePath& path, std::ios::openmode mode) {
    // The native path itself, wide on Windows: no code page can lose a
    // character of it.
    file.open(std::filesystem::path(path), mode);
}

} // namespace platform
} // namespace Oculant
