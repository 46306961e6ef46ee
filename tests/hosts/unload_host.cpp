// A host that loads a plug-in linking Oculant.dll, lets a capture time out,
// unloads the plug-in, and only then lets the camera deliver the completion
// it owed. The host holds no reference of its own to either DLL: what keeps
// them mapped is the library's. The camera's thread then runs in SyUIris.dll
// and, after an InitIris, calls a handler of Oculant.dll: the host must go on
// and exit normally. With --without-init the plug-in's capture makes no
// InitIris first, is refused and starts no enrollment: the camera owes
// nothing, and the plug-in unloads like any. Exit code 0 when all went as
// it should.
#include "SyUIrisSim.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// An export of a module, as a function pointer of its own type: FARPROC's
// type is not the export's.
template <class Function> Function Export(HMODULE module, const char* name) {
    return module == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

int main(int argc, char** argv) {
    const bool withoutInit = argc > 1 && std::strcmp(argv[1], "--without-init") == 0;
    HMODULE plugin = LoadLibraryW(L"oculant_plugin.dll");
    if (plugin == nullptr) {
        std::printf("the plug-in did not load\n");
        return 10;
    }
    // The camera came in with the plug-in, as Oculant.dll's import.
    HMODULE camera = GetModuleHandleW(L"SyUIris.dll");
    const auto setCompletion = Export<void (*)(SySimCompletion, int)>(camera, "SySim_SetCompletion");
    const auto waitIdle = Export<int (*)(int)>(camera, "SySim_WaitIdle");
    const auto capture =
        Export<int (*)()>(plugin, withoutInit ? "CaptureWithoutInitThatTimesOut" : "CaptureThatTimesOut");
    if (setCompletion == nullptr || waitIdle == nullptr || capture == nullptr) {
        std::printf("an export is missing\n");
        return 11;
    }
    setCompletion(SYSIM_COMPLETION_ASYNC, 300);
    const int captured = capture();
    if (captured != 0) {
        std::printf("the capture did not end as expected: %d\n", captured);
        return 12;
    }
    if (withoutInit) {
        if (waitIdle(0) != 1) {
            std::printf("a capture refused for want of an InitIris started an enrollment\n");
            return 16;
        }
        FreeLibrary(plugin);
        std::printf("refused at once, nothing owed; plug-in unloaded\n");
        return 0;
    }
    if (waitIdle(0) != 0) {
        std::printf("the camera owes no completion: nothing to show\n");
        return 13;
    }
    FreeLibrary(plugin);
    // Unmapped, the camera's thread would run on in freed code.
    if (GetModuleHandleW(L"Oculant.dll") == nullptr || GetModuleHandleW(L"SyUIris.dll") == nullptr) {
        std::printf("unloaded while the camera owed a completion\n");
        return 15;
    }
    std::printf("plug-in unloaded; Oculant.dll and SyUIris.dll still mapped\n");
    if (waitIdle(10000) != 1) {
        std::printf("the completion did not come\n");
        return 14;
    }
    std::printf("the completion came after the unload\n");
    return 0;
}
