#include "Sdk.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace probe {
namespace {

template <class Function>
void Find(void* library, const char* name, Function& function, std::vector<std::string>& missing) {
    void* address = platform::FindSymbol(library, name);
    if (address == nullptr) {
        missing.emplace_back(name);
        return;
    }
    // The usual way from a symbol's address to its function: both are the
    // same size on every system the probe runs on.
    static_assert(sizeof(function) == sizeof(address), "a function pointer is an address");
    std::memcpy(&function, &address, sizeof function);
}

} // namespace

LoadedSdk LoadSdk(const platform::NativePath& path) {
    LoadedSdk loaded;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::path(path), error)) {
        loaded.error = "no such file";
        return loaded;
    }
    void* library = platform::LoadLibraryAt(path, loaded.error);
    if (library == nullptr) {
        return loaded;
    }
    Sdk& sdk = loaded.sdk;
    std::vector<std::string>& missing = loaded.missing;
    Find(library, "Sykean_InitIris", sdk.InitIris, missing);
    Find(library, "Sykean_CloseIris", sdk.CloseIris, missing);
    Find(library, "Sykean_SetCameraParams", sdk.SetCameraParams, missing);
    Find(library, "Sykean_SetIrisParams", sdk.SetIrisParams, missing);
    Find(library, "Sykean_EnrollLeftIris", sdk.EnrollLeftIris, missing);
    Find(library, "Sykean_EnrollRightIris", sdk.EnrollRightIris, missing);
    Find(library, "Sykean_EnrollBothIris", sdk.EnrollBothIris, missing);
    Find(library, "Sykean_SetEnrollBothCallBack", sdk.SetEnrollBothCallBack, missing);
    Find(library, "Sykean_SetEnrollSingleCallBack", sdk.SetEnrollSingleCallBack, missing);
    Find(library, "Sykean_Stop", sdk.Stop, missing);
    loaded.loaded = missing.empty();
    if (!loaded.loaded) {
        loaded.error = "it lacks operations";
    }
    return loaded;
}

} // namespace probe
