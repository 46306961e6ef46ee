#include "C308Operator.h"
#include "CompletionHandlers.h"
#include "sdk/SyUIris.h"

namespace Oculant {

bool C308Operator::Init(long value) {
    Sykean_CloseIris(); // a device that was not open is no failure
    if (!PushParams()) {
        return false;
    }
    if (!Accepted(Sykean_InitIris(value, ""))) {
        return false;
    }
    // The images folder is in place before any completion can arrive.
    InitImageDir();
    Sykean_SetEnrollBothCallBack(OnEnrollBothDone);
    Sykean_SetEnrollSingleCallBack(OnEnrollSingleDone);
    return true;
}

} // namespace Oculant
