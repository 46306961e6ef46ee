// The POSIX counterpart of the Win32 platform file, for the native builds
// that run the sanitizers. Paths are kept as the system gives them.
#include "platform.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace Oculant {
namespace platform {

std::string ExecutablePath() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return std::string();
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

void OpenFile(std::ifstream& file, const std::string& text, std::ios::openmode mode) {
    file.open(text, mode);
}

std::optional<std::string> EnvironmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace platform
} // namespace Oculant
