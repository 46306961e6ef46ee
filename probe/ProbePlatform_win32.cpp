// The probe's own Win32 calls: the console, the command line, the reading
// of a path, the system's texts and the exit.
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

namespace {

std::string SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring message(text != nullptr ? text : L"", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    // The system's texts name the file as %1; the report names it itself.
    for (std::size_t at = message.find(L"%1"); at != std::wstring::npos; at = message.find(L"%1")) {
        message.replace(at, 2, L"the file");
    }
    return Oculant::platform::Utf8Of(message);
}

} // namespace

std::string LoadFailureText(const Oculant::platform::LoadFailure& failure) {
    const DWORD code = failure.code;
    std::string text =
        "LoadLibraryEx failed: \"" + SystemMessage(code) + "\" (system error " + std::to_string(code) + ")";
    if (code == ERROR_MOD_NOT_FOUND) {
        text += "; the file is there, so a DLL it needs is missing";
    }
    return text;
}

void Write(std::FILE* stream, const std::string& utf8) {
    std::fflush(stream);
    HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode) == 0) {
        std::fwrite(utf8.data(), 1, utf8.size(), stream);
        std::fflush(stream);
        return;
    }
    const NativePath wide = FromUtf8(utf8);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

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

NativePath NameOpened(const NativePath& path) {
    // GetFullPathNameW reads a path as CreateFileW does, without touching
    // the disk.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return NativePath();
    }
    NativePath full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return NativePath();
    }
    full.resize(length);
    const std::size_t separator = full.find_last_of(L"\\/");
    NativePath name = separator == NativePath::npos ? full : full.substr(separator + 1);
    return name.substr(0, name.find(L':'));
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
