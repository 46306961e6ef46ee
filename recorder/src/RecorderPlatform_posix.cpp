// The recorder's own POSIX calls, for its trace file, and its words for a
// library that did not load.
#include "RecorderPlatform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace oculant::recorder::platform {

namespace {

class PosixTraceFile final : public TraceFile {
  public:
    explicit PosixTraceFile(int fd) : m_fd(fd) {}
    ~PosixTraceFile() override { close(m_fd); }

    bool Write(const std::string& bytes) override {
        const char* next = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t written = write(m_fd, next, left);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            next += written;
            left -= static_cast<std::size_t>(written);
        }
        return true;
    }

  private:
    int m_fd;
};

} // namespace

std::unique_ptr<TraceFile> CreateTraceFile(const NativePath& path, std::string& error) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::string("open failed: ") + std::strerror(errno);
        return nullptr;
    }
    auto file = std::make_unique<PosixTraceFile>(fd);
    // Truncated only once it is this recording's alone: a second recording
    // of the same file fails, as on Windows, rather than interleave lines.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = "another recording writes it";
        return nullptr;
    }
    if (ftruncate(fd, 0) != 0) {
        error = std::string("ftruncate failed: ") + std::strerror(errno);
        return nullptr;
    }
    return file;
}

std::string LoadFailureText(const Oculant::platform::LoadFailure& failure) {
    return "dlopen failed: " + failure.reason.value_or("unknown");
}

} // namespace oculant::recorder::platform
