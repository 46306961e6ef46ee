#include "BusyScope.h"
#include "C308Operator.h"
#include "CompletionHandlers.h"
#include "platform/platform.h"

namespace Oculant {

bool C308Operator::Init(long value) {
    const BusyScope busy(m_bBusy);
    if (!busy.Held()) {
        RecordError(IRIS_ERR_BUSY);
        return false;
    }
    const std::optional<std::chrono::milliseconds> bound = BoundFor(sdk::Operation::CloseIris);
    if (!bound) {
        return false;
    }
    return RunSdk(*bound, [this, value](sdk::Session& sdk) {
        CloseDevice(sdk); // a device that was not open is no failure
        if (!PushParams(sdk) || !Accepted(sdk.InitIris(value))) {
            return false;
        }
        // The images folder is in place before any completion can arrive.
        InitImageDir();
        // The SDK's thread may call the handlers for the rest of the process,
        // also after the host has unloaded this library: it stays mapped.
        platform::PinThisModule();
        sdk.SetEnrollBothCallBack(OnEnrollBothDone);
        sdk.SetEnrollSingleCallBack(OnEnrollSingleDone);
        return true;
    });
}

} // namespace Oculant
