// The POSIX counterpart of the Win32 platform file, for the native builds
// that run the sanitizers. Paths are kept as the system gives them.
#include "platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <cstdlib>
#include <vector>

namespace Oculant {
namespace platform {

NativePath ExecutablePath() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return std::string();
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

NativePath ThisModuleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ThisModuleFolder), &info) == 0 || info.dli_fname == nullptr) {
        return NativePath();
    }
    const NativePath path(info.dli_fname);
    const std::size_t last = path.rfind('/');
    return last == NativePath::npos ? NativePath() : path.substr(0, last + 1);
}

bool IsFullPath(const NativePath& path) { return !path.empty() && path[0] == '/'; }

std::string HostText(const NativePath& path) { return path; }

std::string Utf8Of(const NativePath& path) { return path; }

namespace {

// The code point of the UTF-8 sequence at `at`, which it passes; U+FFFD for
// a byte that starts no well-formed sequence, which passes that byte alone.
char32_t DecodeOne(const std::string& text, std::size_t& at) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t point = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2, point = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07, least = 0x10000;
    }
    if (length == 0 || at + length > text.size()) {
        ++at;
        return 0xFFFD;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    if (point < least || point > 0x10FFFF || surrogate) {
        ++at;
        return 0xFFFD;
    }
    at += length;
    return point;
}

} // namespace

std::u16string Utf16Of(const NativePath& path) {
    std::u16string wide;
    wide.reserve(path.size());
    for (std::size_t at = 0; at < path.size();) {
        const char32_t point = DecodeOne(path, at);
        if (point < 0x10000) {
            wide.push_back(static_cast<char16_t>(point));
        } else {
            wide.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
        }
    }
    return wide;
}

std::optional<NativePath> PathFromUtf8(const std::string& text) { return text; }

std::optional<NativePath> PathFromUtf16(const std::u16string& text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t point = text[at];
        if (point >= 0xD800 && point <= 0xDFFF) {
            const bool paired =
                point < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
            if (!paired) {
                return std::nullopt;
            }
            point = 0x10000 + ((point - 0xD800) << 10) + (text[++at] - 0xDC00);
        }
        if (point < 0x80) {
            bytes.push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (point >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            bytes.push_back(static_cast<char>(0xE0 | (point >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xF0 | (point >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    }
    return bytes;
}

NativePath FromUtf8(const std::string& utf8) { return utf8; }

NativePath FromAscii(const char* ascii) { return ascii; }

bool MakeWritableFolder(const NativePath& folder) {
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        return false;
    }
    // A name of this process's own, so that two stations beside one
    // executable never take each other's.
    const std::string probe = folder + ".oculant-write-check-" + std::to_string(getpid()) + ".tmp";
    int file = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0 && errno == EEXIST) {
        // Left by a process of the same number that was killed meanwhile.
        unlink(probe.c_str());
        file = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (file < 0) {
        return false;
    }
    close(file);
    unlink(probe.c_str());
    return true;
}

void PinThisModule() {
    // Once: a pin is for the process's life, and captures call this too.
    static const bool pinned = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&PinThisModule), &info) == 0 || info.dli_fname == nullptr) {
            return false;
        }
        // Takes a reference that is never dropped; the object is not unloaded.
        return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    (void)pinned;
}

std::optional<std::string> EnvironmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::string> EnvironmentUtf8(const char* name) { return EnvironmentVariable(name); }

std::optional<NativePath> EnvironmentPath(const char* name) { return EnvironmentVariable(name); }

unsigned long long CurrentThreadId() { return static_cast<unsigned long long>(gettid()); }

} // namespace platform
} // namespace Oculant
