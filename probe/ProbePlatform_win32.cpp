// The probe's Win32 calls, all of them.
#include "ProbePlatform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include <cstdio>

namespace probe {
namespace platform {

NativePath SdkFileName() { return L"SyUIris.dll"; }

void* LoadLibraryAt(const NativePath& path, std::string& error) {
    // A full path, its dependencies from its own folder: no other
    // SyUIris.dll on the search path can stand in for it.
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) {
        error = "LoadLibraryEx failed with system error " + std::to_string(GetLastError());
    }
    return reinterpret_cast<void*>(library);
}

void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

unsigned long long CurrentThreadId() { return GetCurrentThreadId(); }

// A console, not just any character device: _isatty() is true for NUL too.
bool StandardInputIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    (void)argc;
    (void)argv;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; wide != nullptr && i < count; ++i) {
        arguments.push_back(Oculant::platform::Utf8Of(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

NativePath FromUtf8(const std::string& utf8) {
    const int length = static_cast<int>(utf8.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    NativePath wide(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), needed);
    return wide;
}

void ExitNow(int code) {
    std::fflush(nullptr);
    // Not ExitProcess: the SDK's DLL would be told to detach while one of
    // its calls is still running.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    for (;;) {
    }
}

} // namespace platform
} // namespace probe
