// The library's Win32 calls, all of them.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        // The library keeps no per-thread state.
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
