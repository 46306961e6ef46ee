// The POSIX counterpart of the Win32 platform file, for the native builds
// that run the sanitizers. Paths are kept as the system gives them.
#include "platform.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace Oculant {
namespace platform {

NativePath ExecutablePath() {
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

std::string HostText(const NativePath& path) { return path; }

NativePath FromAscii(const char* ascii) { return ascii; }

void OpenFile(std::ifstream& file, const NativePath& path, std::ios::openmode mode) { file.open(path, mode); }

void PinThisModule() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&PinThisModule), &info) != 0 && info.dli_fname != nullptr) {
        // Takes a reference that is never dropped; the object is not unloaded.
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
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
