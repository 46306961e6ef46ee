// Loading a library on POSIX systems, for the native builds of the probe and
// the recorder.
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace Oculant {
namespace platform {

void* LoadLibraryAt(const NativePath& path, std::string& error, std::string (*describe)(const LoadFailure&)) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        LoadFailure failure;
        if (const char* reason = dlerror()) {
            failure.reason = reason;
        }
        error = describe(failure);
    }
    return library;
}

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

} // namespace platform
} // namespace Oculant
