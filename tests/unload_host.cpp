// A host that loads a plug-in linking Oculant.dll, lets a capture time out,
// unloads the plug-in, and only then lets the camera deliver the completion
// it owed. The camera's thread then calls a handler of Oculant.dll: the host
// must go on and exit normally. Exit code 0 when it did.
#include "SyUIrisSim.h"

#include <windows.h>

#include <cstdio>

int main() {
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 300);
    HMODULE plugin = LoadLibraryW(L"oculant_plugin.dll");
    if (plugin == nullptr) {
        std::printf("the plug-in did not load\n");
        return 10;
    }
    // Through a function pointer of no type: FARPROC's own is not the export's.
    auto capture = reinterpret_cast<int (*)()>(
        reinterpret_cast<void (*)()>(GetProcAddress(plugin, "CaptureThatTimesOut")));
    const int captured = capture != nullptr ? capture() : 11;
    if (captured != 0) {
        std::printf("the capture did not time out as expected: %d\n", captured);
        return 12;
    }
    if (SySim_WaitIdle(0) != 0) {
        std::printf("the camera owes no completion: nothing to show\n");
        return 13;
    }
    FreeLibrary(plugin);
    std::printf("plug-in unloaded; Oculant.dll %s\n",
                GetModuleHandleW(L"Oculant.dll") != nullptr ? "still mapped" : "unmapped");
    if (SySim_WaitIdle(10000) != 1) {
        std::printf("the completion did not come\n");
        return 14;
    }
    std::printf("the completion came after the unload\n");
    return 0;
}
