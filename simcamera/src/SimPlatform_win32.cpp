#include "SimPlatform.h"

#include <windows.h>

#include <vector>

namespace sim::platform {
namespace {

// The host executable's folder followed by \images\, found with the wide API
// so that no character of the path is lost; grows its buffer for long paths.
std::wstring ImagesFolder() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0) {
            return L"\\images\\";
        }
        if (length < size) {
            std::wstring path(buffer.data(), length);
            const std::size_t slash = path.find_last_of(L'\\');
            path.resize(slash == std::wstring::npos ? path.size() : slash);
            return path + L"\\images\\";
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring Widen(const char* ascii) {
    std::wstring wide;
    for (; *ascii != '\0'; ++ascii) {
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*ascii)));
    }
    return wide;
}

// UTF-8 as UTF-16; an invalid byte becomes U+FFFD.
std::wstring WideFromUtf8(const std::string& utf8) {
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(const wchar_t* wide, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// Writes all of `bytes` to an open file.
bool WriteAll(HANDLE file, const std::string& bytes) {
    DWORD written = 0;
    return bytes.empty() ||
           (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size());
}

} // namespace

bool PrepareImagesFolder(bool create) {
    std::wstring folder = ImagesFolder();
    folder.pop_back();
    if (create) {
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WriteImage(const char* fileName, const std::string& bytes) {
    const std::wstring path = ImagesFolder() + Widen(fileName);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool ok = WriteAll(file, bytes);
    CloseHandle(file);
    return ok;
}

void RemoveImage(const char* fileName) {
    const std::wstring path = ImagesFolder() + Widen(fileName);
    DeleteFileW(path.c_str());
}

unsigned long long CurrentThreadId() { return GetCurrentThreadId(); }

// The buffer grows until the value fits: another thread may lengthen it
// between two calls.
std::string EnvironmentText(const char* name) {
    const std::wstring wideName = Widen(name);
    std::vector<wchar_t> buffer(256);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetEnvironmentVariableW(wideName.c_str(), buffer.data(), size);
        if (length == 0) {
            return std::string();
        }
        if (length < size) {
            return Utf8FromWide(buffer.data(), static_cast<int>(length));
        }
        buffer.resize(length);
    }
}

bool AppendToFile(const std::string& path, const std::string& text) {
    HANDLE file =
        CreateFileW(WideFromUtf8(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool ok = WriteAll(file, text);
    CloseHandle(file);
    return ok;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bytes.clear();
    std::vector<char> buffer(65536);
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer.data(), got);
    }
    CloseHandle(file);
    return ok;
}

// Either separator: Windows takes both.
std::string Beside(const std::string& path, const std::string& name) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

} // namespace sim::platform
