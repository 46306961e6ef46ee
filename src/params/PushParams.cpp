#include "operator/C308Operator.h"
#include "operator/ErrorRules.h"
#include "params/ParamDocuments.h"
#include "sdk/SyUIris.h"

namespace Oculant {

bool C308Operator::PushParams() {
    // Both texts exist before the first call, so running out of memory
    // sends nothing.
    const std::string camera = BuildCameraParams();
    const std::string iris = BuildIrisParams();

    const int cameraResult = Sykean_SetCameraParams(0, camera.c_str());
    if (cameraResult < 1) {
        RecordError(SdkFailureCode(cameraResult));
        return false;
    }
    const int irisResult = Sykean_SetIrisParams(iris.c_str());
    if (irisResult < 1) {
        RecordError(SdkFailureCode(irisResult));
        return false;
    }
    return true;
}

} // namespace Oculant
