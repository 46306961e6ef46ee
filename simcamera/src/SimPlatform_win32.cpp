/*
 * Does the file work through the wide Win32 calls, turning UTF-8 or ASCII names into wide ones
 * first, so that paths do not depend on the ANSI code page. The image functions build on
 * ImagesFolder, both writers on WriteAll, and each opened handle is closed in the function that
 * opened it.
 */
#include "SimPlatform.h"

#include <windows.h>

#include <vector>

namespace sim::platform {
namespace {

using Oculant::platform::FromAscii;
using Oculant::platform::FromUtf8;

// The host executable's folder followed by \images\, from its wide path, so
// that no character of it is lost.
std::wstring ImagesFolder() {
    std::wstring path = Oculant::platform::ExecutablePath();
    const std::size_t slash = path.find_last_of(L'\\');
    path.resize(slash == std::wstring::npos ? path.size() : slash);
    return path + L"\\images\\";
}

// Writes all of `bytes` to an open file.
bool WriteAll(HANDLE file, const std::string& bytes) {
    DWORD written = 0;
    // An empty text succeeds without a write; a short write counts as a failure.
    return bytes.empty() ||
           (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size());
}

} // namespace

bool PrepareImagesFolder(bool create) {
    std::wstring folder = ImagesFolder();
    // Drops the trailing backslash, leaving the folder's own name.
    folder.pop_back();
    if (create) {
        // This also fails when the folder exists, so the attributes decide instead.
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too: without the first test a
    // missing folder would pass for one.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WriteImage(const char* fileName, const std::string& bytes) {
    const std::wstring path = ImagesFolder() + FromAscii(fileName);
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
    const std::wstring path = ImagesFolder() + FromAscii(fileName);
    DeleteFileW(path.c_str());
}

bool AppendToFile(const std::string& path, const std::string& text) {
    // With FILE_APPEND_DATA and no general write access, the system puts what is written at the
    // file's end, so no seek is needed. Sharing for writing lets another process keep the file
    // open for appending too.
    HANDLE file = CreateFileW(FromUtf8(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool ok = WriteAll(file, text);
    CloseHandle(file);
    return ok;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    // Without FILE_SHARE_WRITE the open would fail while another handle has the file open for
    // writing.
    HANDLE file = CreateFileW(FromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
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
        // A successful read of zero bytes is the end of the file.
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
