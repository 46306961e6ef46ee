// Loading a shared library by its full path and finding its functions: how
// the probe and the recorder reach an SDK at run time. The DLL imports the
// SDK instead and links none of this, so loading is none of its imports.
#ifndef OCULANT_PLATFORM_SHARED_LIBRARY_H
#define OCULANT_PLATFORM_SHARED_LIBRARY_H

#include "platform/platform.h"

#include <optional>
#include <string>

namespace Oculant {
namespace platform {

// Why a library did not load, as the system tells it: on Windows its error
// code; elsewhere the loader's text, when it gives one.
struct LoadFailure {
    unsigned long code = 0;
    std::optional<std::string> reason;
};

// Loads the shared library at the full path `path`, its own dependencies
// found beside it and nothing looked for on the search path, where another
// SyUIris.dll could stand in; its symbols stay its own, never standing in
// for the caller's. Null on failure, with `error` in the caller's words:
// what `describe` makes of the failure.
void* LoadLibraryAt(const NativePath& path, std::string& error, std::string (*describe)(const LoadFailure&));

// The address of an exported function; null when the library lacks it.
void* FindSymbol(void* library, const char* name);

} // namespace platform
} // namespace Oculant

#endif // OCULANT_PLATFORM_SHARED_LIBRARY_H
