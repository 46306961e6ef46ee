// The recorder's own Win32 calls, for its trace file, and its words for a
// library that did not load.
#include "RecorderPlatform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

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

std::string LoadFailureText(const Oculant::platform::LoadFailure& failure) {
    return SystemError("LoadLibraryExW", failure.code);
}

} // namespace oculant::recorder::platform
