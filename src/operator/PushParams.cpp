#include "C308Operator.h"
#include "params/ParamDocuments.h"

namespace Oculant {

bool C308Operator::PushParams(sdk::Session& sdk, CallError& call) {
    // Both texts exist before the first call, so running out of memory
    // sends nothing. They live on the thread that makes the calls, so a call
    // the host gave up on still reads them.
    const std::string camera = BuildCameraParams();
    const std::string iris = BuildIrisParams();

    // The iris document is not sent once the camera document was refused.
    return Accepted(sdk.SetCameraParams(camera), call) && Accepted(sdk.SetIrisParams(iris), call);
}

} // namespace Oculant
