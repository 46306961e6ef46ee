// What the recorder needs from the operating system, beyond what it shares
// with the library (platform/). One implementation per platform; the rest of
// the recorder is portable C++.
#ifndef OCULANT_RECORDER_PLATFORM_H
#define OCULANT_RECORDER_PLATFORM_H

#include "platform/platform.h"
#include "platform/shared_library.h"

#include <memory>
#include <string>

namespace oculant::recorder::platform {

using Oculant::platform::CurrentThreadId;
using Oculant::platform::EnvironmentPath;
using Oculant::platform::FindSymbol;
using Oculant::platform::IsFullPath;
using Oculant::platform::NativePath;
using Oculant::platform::ThisModuleFolder;

// A file opened for writing, readable by others while it is open; closed
// when destroyed.
class TraceFile {
  public:
    TraceFile() = default;
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;
    virtual ~TraceFile() = default;
    // Writes all of `bytes` straight to the system (no buffer of its own),
    // so a line written is in the file whenever the process ends. False on
    // failure.
    virtual bool Write(const std::string& bytes) = 0;
};

// The file at `path`, created or truncated. Null on failure, with the
// system's reason in `error`.
std::unique_ptr<TraceFile> CreateTraceFile(const NativePath& path, std::string& error);

// Why the real SDK did not load, in the recorder's words: the call that
// failed and the system's reason.
std::string LoadFailureText(const Oculant::platform::LoadFailure& failure);

// Loads the shared library at the full path `path`, its own dependencies
// found beside it; null on failure, with the system's reason in `error`.
inline void* LoadLibraryAt(const NativePath& path, std::string& error) {
    return Oculant::platform::LoadLibraryAt(path, error, &LoadFailureText);
}

} // namespace oculant::recorder::platform

#endif
