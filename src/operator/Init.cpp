#include "BusyScope.h"
#include "C308Operator.h"
#include "CompletionHandlers.h"
#include "platform/platform.h"

namespace Oculant {

bool C308Operator::Init(long value, CallError& call) {
    if (!SdkAdmits(sdk::Operation::CloseIris, call)) {
        return false;
    }
    const BusyScope busy(m_bBusy);
    const std::optional<std::chrono::milliseconds> bound = AdmitBusyCall(busy, call);
    if (!bound) {
        return false;
    }
    platform::NativePath folder;
    {
        MutexLock lock(m_mutex);
        folder = m_wstrImageDir;
    }
    return RunSdk(*bound, call, [this, value, &call, folder](sdk::Session& sdk) {
        CloseDevice(sdk); // a device that was not open is no failure
        if (!PushParams(sdk, call) || !Accepted(sdk.InitIris(value), call)) {
            return false;
        }
        // Found now rather than by every capture an enrollment later: a
        // station installed where its user cannot write.
        if (!platform::MakeWritableFolder(folder)) {
            Record(call, IRIS_ERR_IMAGE_FOLDER);
            return false;
        }
        // The SDK's thread may call the handlers for the rest of the process,
        // also after the host has unloaded this library: it stays mapped.
        platform::PinThisModule();
        sdk.SetEnrollBothCallBack(OnEnrollBothDone);
        sdk.SetEnrollSingleCallBack(OnEnrollSingleDone);
        g_bHandlersRegistered.store(true);
        return true;
    });
}

} // namespace Oculant
