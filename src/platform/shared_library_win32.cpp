// Loading a library: the probe's and the recorder's Win32 calls for it,
// apart from the DLL's platform file, which would otherwise import them.
#include "platform/shared_library.h"

#include <windows.h>

namespace Oculant {
namespace platform {

void* LoadLibraryAt(const NativePath& path, std::string& error, std::string (*describe)(const LoadFailure&)) {
    // A full path, its dependencies from its own folder.
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) {
        LoadFailure failure;
        failure.code = GetLastError();
        error = describe(failure);
    }
    return reinterpret_cast<void*>(library);
}

void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

} // namespace platform
} // namespace Oculant
