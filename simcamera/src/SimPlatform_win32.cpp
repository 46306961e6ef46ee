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
    DWORD written = 0;
    const bool ok = bytes.empty() ||
                    (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                     written == bytes.size());
    CloseHandle(file);
    return ok;
}

void RemoveImage(const char* fileName) {
    const std::wstring path = ImagesFolder() + Widen(fileName);
    DeleteFileW(path.c_str());
}

unsigned long long CurrentThreadId() { return GetCurrentThreadId(); }

} // namespace sim::platform
