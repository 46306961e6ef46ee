// The recorder's Win32 calls, all of them.
#include "RecorderPlatform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

namespace oculant::recorder::platform {

namespace {

std::string SystemError(const char* what, DWORD code) {
    return std::string(what) + " failed (system error " + std::to_string(code) + ")";
}

} // namespace

namespace {

class WindowsTraceFile final : public TraceFile {
  public:
    explicit WindowsTraceFile(HANDLE file) : m_file(file) {}
    ~WindowsTraceFile() override { CloseHandle(m_file); }

    bool Write(const std::string& bytes) override {
        const char* next = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            DWORD written = 0;
            const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
            if (WriteFile(m_file, next, chunk, &written, nullptr) == 0 || written == 0) {
                return false;
            }
            next += written;
            left -= written;
        }
        return true;
    }

  private:
    HANDLE m_file;
};

} // namespace

std::unique_ptr<TraceFile> CreateTraceFile(const NativePath& path, std::string& error) {
    // Shared for reading and deleting: a tool (or a host's handler) may read
    // the trace while the host runs. Not for writing: a second recording of
    // the same file (another host of the station) fails here, before it
    // truncates it, rather than interleave its lines with this one's.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = SystemError("CreateFileW", GetLastError());
        return nullptr;
    }
    return std::make_unique<WindowsTraceFile>(file);
}

unsigned long long CurrentThreadId() { return GetCurrentThreadId(); }

std::optional<NativePath> EnvironmentPath(const char* name) {
    const NativePath wideName(name, name + std::char_traits<char>::length(name));
    SetLastError(ERROR_SUCCESS);
    DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (needed == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        return NativePath();
    }
    // The variable may change between the two calls: ask until it fits.
    for (;;) {
        NativePath value(needed, L'\0');
        const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
        if (length == 0) {
            return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                            : std::optional<NativePath>(NativePath());
        }
        if (length < needed) {
            value.resize(length);
            return value;
        }
        needed = length;
    }
}

NativePath ThisModuleFolder() {
    HMODULE self = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&ThisModuleFolder), &self) == 0) {
        return NativePath();
    }
    // MAX_PATH first, then larger until the whole path fits: a long path's
    // folder is as good as any.
    std::vector<wchar_t> buffer(MAX_PATH + 1, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size() - 1);
        const DWORD length = GetModuleFileNameW(self, buffer.data(), size);
        if (length == 0) {
            return NativePath();
        }
        if (length < size) {
            const NativePath path(buffer.data(), length);
            const std::size_t last = path.find_last_of(L"\\/");
            return last == NativePath::npos ? NativePath() : path.substr(0, last + 1);
        }
        if (size >= 0x10000) {
            return NativePath();
        }
        buffer.assign(buffer.size() * 2, L'\0');
    }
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

void* LoadLibraryAt(const NativePath& path, std::string& error) {
    // A full path, its dependencies from its own folder: nothing is looked
    // for on the search path, where another SyUIris.dll could stand in.
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) {
        error = SystemError("LoadLibraryExW", GetLastError());
    }
    return reinterpret_cast<void*>(library);
}

void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

} // namespace oculant::recorder::platform
