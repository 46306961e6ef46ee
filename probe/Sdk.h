// The SDK's ten operations, found at run time in the library the probe
// loads, typed by the declarations the library itself imports.
#ifndef OCULANT_PROBE_SDK_H
#define OCULANT_PROBE_SDK_H

#include "ProbePlatform.h"
#include "SyUIris.h"

#include <string>
#include <vector>

namespace probe {

struct Sdk {
    decltype(&Sykean_InitIris) InitIris = nullptr;
    decltype(&Sykean_CloseIris) CloseIris = nullptr;
    decltype(&Sykean_SetCameraParams) SetCameraParams = nullptr;
    decltype(&Sykean_SetIrisParams) SetIrisParams = nullptr;
    decltype(&Sykean_EnrollLeftIris) EnrollLeftIris = nullptr;
    decltype(&Sykean_EnrollRightIris) EnrollRightIris = nullptr;
    decltype(&Sykean_EnrollBothIris) EnrollBothIris = nullptr;
    decltype(&Sykean_SetEnrollBothCallBack) SetEnrollBothCallBack = nullptr;
    decltype(&Sykean_SetEnrollSingleCallBack) SetEnrollSingleCallBack = nullptr;
    decltype(&Sykean_Stop) Stop = nullptr;
};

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
