// A plug-in of a host: a DLL that links Oculant.dll and is itself loaded and
// unloaded at run time, as C#, Python and plug-in hosts do.
#include "Oculant.h"

// Initialises a reader, makes a capture that times out at once while the
// camera owes its completion, and destroys the reader. 0 when all of that
// went as expected.
extern "C" __declspec(dllexport) int CaptureThatTimesOut() {
    Oculant::COculant reader;
    if (!reader.InitIris(0)) {
        return 1;
    }
    Oculant::IrisDataInfo info;
    if (reader.CollectIris(info, Oculant::EYE_BOTH, 0)) {
        return 2;
    }
    return reader.GetLastErrorCode() == Oculant::IRIS_ERR_TIMEOUT ? 0 : 3;
}
