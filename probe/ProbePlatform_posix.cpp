// The probe on POSIX systems, where its tests run under the sanitizers.
#include "ProbePlatform.h"

#include <unistd.h>

#include <cstdio>

namespace probe {
namespace platform {

NativePath SdkFileName() { return "SyUIris.so"; }

std::string LoadFailureText(const Oculant::platform::LoadFailure& failure) {
    return failure.reason.value_or("dlopen failed");
}

bool StandardInputIsTerminal() { return isatty(fileno(stdin)) != 0; }

void Write(std::FILE* stream, const std::string& utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

// A path without a slash is its own name; "/tmp/out.json" gives "out.json", and a path ending in a
// slash gives an empty name.
NativePath NameOpened(const NativePath& path) {
    const std::size_t separator = path.rfind('/');
    return separator == NativePath::npos ? path : path.substr(separator + 1);
}

void ExitNow(int code) {
    // _exit() runs no atexit handlers or static destructors and leaves stdio buffers unflushed, so
    // output still buffered would be lost without this flush.
    std::fflush(nullptr);
    _exit(code);
}

} // namespace platform
} // namespace probe
