#include "BusyScope.h"
#include "C308Operator.h"
#include "CompletionHandlers.h"
#include "platform/platform.h"
#include "sdk/SyUIris.h"

namespace Oculant {

bool C308Operator::Init(long value) {
    const BusyScope busy(m_bBusy);
    if (!busy.Held()) {
        RecordError(IRIS_ERR_BUSY);
        return false;
    }
    Close(); // a device that was not open is no failure
    if (!PushParams()) {
        return false;
    }
    if (!Accepted(Sykean_InitIris(value, ""))) {
        return false;
    }
    // The images folder is in place before any completion can arrive.
    InitImageDir();
    // The SDK's thread may call the handlers for the rest of the process,
    // also after the host has unloaded this library: it stays mapped.
    platform::PinThisModule();
    Sykean_SetEnrollBothCallBack(OnEnrollBothDone);
    Sykean_SetEnrollSingleCallBack(OnEnrollSingleDone);
    return true;
}

} // namespace Oculant
