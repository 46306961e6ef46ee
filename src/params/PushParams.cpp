#include "operator/C308Operator.h"
#include "params/ParamDocuments.h"
#include "sdk/SyUIris.h"

namespace Oculant {

bool C308Operator::PushParams() {
    // Both texts exist before the first call, so running out of memory
    // sends nothing.
    const std::string camera = BuildCameraParams();
    const std::string iris = BuildIrisParams();

    // The iris document is not sent once the camera document was refused.
    return Accepted(Sykean_SetCameraParams(0, camera.c_str())) &&
           Accepted(Sykean_SetIrisParams(iris.c_str()));
}

} // namespace Oculant
