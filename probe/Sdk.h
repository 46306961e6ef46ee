// The SDK's ten operations, found at run time in the library the probe
// loads, typed by the declarations the library itself imports.
#ifndef OCULANT_PROBE_SDK_H
#define OCULANT_PROBE_SDK_H

#include "ProbePlatform.h"
#include "SdkTable.h"

#include <string>
#include <vector>

namespace probe {

using Sdk = Oculant::sdk::SdkTable;

struct LoadedSdk {
    Sdk sdk;
    bool loaded = false;              // the file loaded and has every operation
    std::string error;                // why it did not load
    std::vector<std::string> missing; // the operations it lacks
};

// Loads the SDK at `path` for the rest of the process.
LoadedSdk LoadSdk(const platform::NativePath& path);

} // namespace probe

#endif
