// The recorder's POSIX calls, all of them.
#include "RecorderPlatform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace oculant::recorder::platform {

void* CreateTraceFile(const NativePath& path, std::string& error) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::string("open failed: ") + std::strerror(errno);
        return nullptr;
    }
    // The descriptor plus one, so that descriptor 0 is not a null handle.
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(fd) + 1);
}

namespace {
int Descriptor(void* file) { return static_cast<int>(reinterpret_cast<std::intptr_t>(file) - 1); }
} // namespace

bool WriteTraceFile(void* file, const std::string& bytes) {
    const char* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = write(Descriptor(file), next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

void CloseTraceFile(void* file) { close(Descriptor(file)); }

unsigned long long CurrentThreadId() { return static_cast<unsigned long long>(gettid()); }

std::optional<NativePath> EnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return NativePath(value);
}

NativePath ThisModuleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ThisModuleFolder), &info) == 0 || info.dli_fname == nullptr) {
        return NativePath();
    }
    const NativePath path(info.dli_fname);
    const std::size_t last = path.rfind('/');
    return last == NativePath::npos ? NativePath() : path.substr(0, last + 1);
}

void* LoadLibraryAt(const NativePath& path, std::string& error) {
    // Its symbols kept to itself: they must not stand in for the recorder's.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = std::string("dlopen failed: ") + (reason != nullptr ? reason : "unknown");
    }
    return library;
}

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

} // namespace oculant::recorder::platform
