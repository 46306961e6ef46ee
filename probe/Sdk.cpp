#include "Sdk.h"

#include <filesystem>
#include <system_error>

namespace probe {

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
    loaded.missing = Oculant::sdk::FillTable(
        loaded.sdk, [library](const char* name) { return platform::FindSymbol(library, name); });
    loaded.loaded = loaded.missing.empty();
    if (!loaded.loaded) {
        loaded.error = "it lacks operations";
    }
    return loaded;
}

} // namespace probe
