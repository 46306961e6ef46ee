// What the probe needs from the operating system, beyond what it shares
// with the library (platform/). One implementation per platform.
#ifndef OCULANT_PROBE_PLATFORM_H
#define OCULANT_PROBE_PLATFORM_H

#include "platform/platform.h"
#include "platform/shared_library.h"

#include <cstdio>
#include <string>
#include <vector>

namespace probe {
namespace platform {

using Oculant::platform::CurrentThreadId;
using Oculant::platform::FindSymbol;
using Oculant::platform::FromUtf8;
using Oculant::platform::NativePath;

// The SDK's file name: SyUIris.dll, or SyUIris.so in a native build.
NativePath SdkFileName();

// Why the SDK did not load, in the report's words: the system's own text
// and code, and what they mean for a station.
std::string LoadFailureText(const Oculant::platform::LoadFailure& failure);

// Loads the shared library at `path`, its own dependencies looked for beside
// it; null on failure, with the system's reason in `error`.
inline void* LoadLibraryAt(const NativePath& path, std::string& error) {
    return Oculant::platform::LoadLibraryAt(path, error, &LoadFailureText);
}

bool StandardInputIsTerminal();

// Writes UTF-8 text to standard output or standard error: to a Windows
// console as the characters themselves, whatever its code page; elsewhere
// as the bytes.
void Write(std::FILE* stream, const std::string& utf8);

// The command line as typed, each argument in UTF-8 (on Windows from the
// wide command line, not through the ANSI code page).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The last component of the path the system's file functions would open for
// `path`: on Windows after its own reading of it (either separator, "." and
// ".." resolved, trailing dots and spaces dropped) and without a stream's
// ":name", which is written into that file. Empty when it cannot tell.
NativePath NameOpened(const NativePath& path);

// Ends the process at once with `code`, running nothing more: for an SDK
// call that never returns, whose thread no one can stop.
[[noreturn]] void ExitNow(int code);

} // namespace platform
} // namespace probe

#endif
