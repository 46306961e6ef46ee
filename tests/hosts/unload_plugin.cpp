// A plug-in of a host: a DLL that links Oculant.dll and is itself loaded and
// unloaded at run time, as C#, Python and plug-in hosts do.
#include "Oculant.h"

namespace {

// After an InitIris: a capture that times out at once while the camera owes
// its completion, then the reader destroyed. Without one: a capture refused
// at once, which starts no enrollment. 0 when that went as expected.
int TimeOut(bool init) {
    Oculant::COculant reader;
    if (init && !reader.InitIris(0)) {
        return 1;
    }
    Oculant::IrisDataInfo info;
    if (reader.CollectIris(info, Oculant::EYE_BOTH, 0)) {
        return 2;
    }
    const int expected = init ? Oculant::IRIS_ERR_TIMEOUT : Oculant::IRIS_ERR_NOT_INITIALISED;
    return reader.GetLastErrorCode() == expected ? 0 : 3;
}

} // namespace

// After a successful InitIris, which registers the handlers.
extern "C" __declspec(dllexport) int CaptureThatTimesOut() { return TimeOut(true); }

// With no InitIris at all: no handler could end an enrollment, so none is
// started.
extern "C" __declspec(dllexport) int CaptureWithoutInitThatTimesOut() { return TimeOut(false); }
