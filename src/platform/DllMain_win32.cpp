// The DLL's entry point, apart from the platform calls that the probe, the
// simulated camera and the recorder link too: an executable that carried it
// would never call it, and another DLL would take it for its own.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        // The library keeps no per-thread state.
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
