// The simulated camera's few operating-system calls, beyond what it shares
// with the library (platform/).
#ifndef SYUIRIS_SIM_PLATFORM_H
#define SYUIRIS_SIM_PLATFORM_H

#include "platform/platform.h"

#include <string>

namespace sim::platform {

using Oculant::platform::CurrentThreadId;

// The `images` folder beside the host executable, created when `create` is
// set. False when it does not exist afterwards.
bool PrepareImagesFolder(bool create);
// Writes `bytes` as images/<fileName>, replacing an older file.
bool WriteImage(const char* fileName, const std::string& bytes);
// Removes images/<fileName> if it is there.
void RemoveImage(const char* fileName);

// The process's environment variable `name` as UTF-8, read afresh at each
// call, so that a change the host makes while it runs counts; empty when it
// is unset or empty. On Windows it is the process's own environment, not the
// C runtime's copy in the ANSI code page, which misses the host's later
// changes and whose best-fit mapping turns a fullwidth digit into a digit.
inline std::string EnvironmentText(const char* name) {
    return Oculant::platform::EnvironmentUtf8(name).value_or(std::string());
}
// Appends `text` to the file at `path` (UTF-8), creating it. False when it
// cannot.
bool AppendToFile(const std::string& path, const std::string& text);
// The whole file at `path` (UTF-8, any characters). False when it cannot be
// read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// The path of the file `name` in the folder of the file at `path`.
std::string Beside(const std::string& path, const std::string& name);

} // namespace sim::platform

#endif
