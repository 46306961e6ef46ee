// The SDK's ten operations as a table of function pointers, for the
// programs that find them at run time (the probe, the recorder) rather than
// import them as the library does.
#ifndef OCULANT_SDK_SDKTABLE_H
#define OCULANT_SDK_SDKTABLE_H

#include "SyUIris.h"

namespace Oculant::sdk {

struct SdkTable {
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

} // namespace Oculant::sdk

#endif // OCULANT_SDK_SDKTABLE_H
