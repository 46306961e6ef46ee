// The library's Win32 calls, all of them but the DLL entry point's
// (DllMain_win32.cpp).
#include "platform.h"

#include <windows.h>

#include <cwchar>
#include <vector>

namespace Oculant {

std::unique_ptr<char[]> WideToMultiByte(const wchar_t* text) {
    // No best fit: it would turn a character the code page lacks into a
    // look-alike (Ł into L), and the path into that of another file.
    constexpr DWORD kFlags = WC_NO_BEST_FIT_CHARS;
    const int length = static_cast<int>(std::wcslen(text));
    int n =
        length == 0 ? 0 : WideCharToMultiByte(CP_OEMCP, kFlags, text, length, nullptr, 0, nullptr, nullptr);
    auto narrow = std::make_unique<char[]>(static_cast<std::size_t>(n) + 1);
    if (n > 0) {
        n = WideCharToMultiByte(CP_OEMCP, kFlags, text, length, narrow.get(), n, nullptr, nullptr);
    }
    narrow[static_cast<std::size_t>(n)] = '\0';
    return narrow;
}

namespace platform {

namespace {

// The path of `module`'s file (null: the executable's), whatever its length:
// MAX_PATH first; a path that fills the buffer may have been cut, so ask
// again with a larger one until the whole path fits. `whole` is false when
// not even 64 Ki units held it, and the path is cut there.
std::wstring ModuleFileName(HMODULE module, bool& whole) {
    std::vector<wchar_t> buffer(MAX_PATH + 1, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size() - 1);
        const DWORD length = GetModuleFileNameW(module, buffer.data(), size);
        whole = length < size;
        if (whole || size >= 0x10000) {
            return std::wstring(buffer.data(), whole ? length : size);
        }
        buffer.assign(buffer.size() * 2, L'\0');
    }
}

} // namespace

NativePath ExecutablePath() {
    bool whole = false;
    return ModuleFileName(nullptr, whole);
}

NativePath ThisModuleFolder() {
    HMODULE self = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&ThisModuleFolder), &self) == 0) {
        return NativePath();
    }
    // A long path's folder is as good as any; a cut one names another.
    bool whole = false;
    const NativePath path = ModuleFileName(self, whole);
    const std::size_t last = path.find_last_of(L"\\/");
    return !whole || last == NativePath::npos ? NativePath() : path.substr(0, last + 1);
}

bool IsFullPath(const NativePath& path) {
    const auto separator = [&](std::size_t i) {
        return i < path.size() && (path[i] == L'\\' || path[i] == L'/');
    };
    const bool drive = path.size() >= 3 &&
                       ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                       path[1] == L':' && separator(2);
    return drive || (separator(0) && separator(1));
}

std::string HostText(const NativePath& path) { return std::string(WideToMultiByte(path.c_str()).get()); }

std::string Utf8Of(const NativePath& path) {
    if (path.empty()) {
        return std::string();
    }
    const int length = static_cast<int>(path.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, path.data(), length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, path.data(), length, text.data(), n, nullptr, nullptr);
    }
    return text;
}

std::u16string Utf16Of(const NativePath& path) { return std::u16string(path.begin(), path.end()); }

std::optional<NativePath> PathFromUtf8(const std::string& text) {
    if (text.empty()) {
        return NativePath();
    }
    const int length = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (n <= 0) {
        return std::nullopt;
    }
    NativePath wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), n);
    return wide;
}

std::optional<NativePath> PathFromUtf16(const std::u16string& text) {
    return NativePath(text.begin(), text.end());
}

NativePath FromUtf8(const std::string& utf8) {
    const int length = static_cast<int>(utf8.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    NativePath wide(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), needed);
    return wide;
}

NativePath FromAscii(const char* ascii) {
    std::wstring wide;
    for (; *ascii != '\0'; ++ascii) {
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*ascii)));
    }
    return wide;
}

bool MakeWritableFolder(const NativePath& folder) {
    if (CreateDirectoryW(folder.c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
    }
    // A name of this process's own, so that two stations beside one
    // executable never take each other's; the system removes the file at
    // its close.
    const std::wstring probe = folder + L".oculant-write-check-" + std::to_wstring(GetCurrentProcessId()) +
                               L"-" + std::to_wstring(GetCurrentThreadId()) + L".tmp";
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

void PinThisModule() {
    // Once: a pin is for the process's life, and captures call this too.
    static const bool pinned = [] {
        HMODULE module = nullptr;
        return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                  reinterpret_cast<LPCWSTR>(&PinThisModule), &module) != 0;
    }();
    (void)pinned;
}

std::optional<std::string> EnvironmentVariable(const char* name) {
    SetLastError(ERROR_SUCCESS);
    DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
    for (;;) {
        if (needed == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        std::string value(needed, '\0');
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableA(name, value.data(), needed);
        if (length < needed) {
            if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            value.resize(length);
            return value;
        }
        needed = length; // it grew in between
    }
}

namespace {

// What `take` makes of the wide value of the variable `name` (its units and
// their count); nothing when it is unset. Read at every call that reaches
// the SDK: a short name and value cost no allocation.
template <class Take>
auto ReadWideVariable(const char* name, Take take) -> std::optional<decltype(take(nullptr, 0))> {
    wchar_t wideName[64] = {};
    for (std::size_t i = 0; i + 1 < sizeof wideName / sizeof wideName[0] && name[i] != '\0'; ++i) {
        wideName[i] = static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
    }
    wchar_t shortValue[64];
    std::vector<wchar_t> longValue;
    wchar_t* value = shortValue;
    DWORD size = static_cast<DWORD>(sizeof shortValue / sizeof shortValue[0]);
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wideName, value, size);
        if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        if (length < size) {
            return take(value, length);
        }
        // Too small: `length` is what it needs, and it may grow meanwhile.
        longValue.assign(length, L'\0');
        value = longValue.data();
        size = length;
    }
}

} // namespace

std::optional<std::string> EnvironmentUtf8(const char* name) {
    return ReadWideVariable(
        name, [](const wchar_t* value, DWORD length) { return Utf8Of(std::wstring(value, length)); });
}

std::optional<NativePath> EnvironmentPath(const char* name) {
    return ReadWideVariable(name,
                            [](const wchar_t* value, DWORD length) { return NativePath(value, length); });
}

unsigned long long CurrentThreadId() { return GetCurrentThreadId(); }

} // namespace platform
} // namespace Oculant
