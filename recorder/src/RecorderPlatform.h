// What the recorder needs from the operating system. One implementation per
// platform; the rest of the recorder is portable C++.
#ifndef OCULANT_RECORDER_PLATFORM_H
#define OCULANT_RECORDER_PLATFORM_H

#include "platform/platform.h"

#include <memory>
#include <optional>
#include <string>

namespace oculant::recorder::platform {

using Oculant::platform::NativePath;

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

unsigned long long CurrentThreadId();

// An environment variable as a native path, its characters as the system
// holds them (on Windows from the wide environment); nothing when unset.
std::optional<NativePath> EnvironmentPath(const char* name);

// The folder of the module holding this code (the recorder DLL), ending in a
// separator; empty when the system cannot tell.
NativePath ThisModuleFolder();

// Whether `path` names a file without a folder to start from: on Windows a
// drive's root (C:\...), a share (\\server\...) or a device path
// (\\?\..., \\.\...); elsewhere a path from the root.
bool IsFullPath(const NativePath& path);

// Loads the shared library at the full path `path`, its own dependencies
// found beside it; null on failure, with the system's reason in `error`.
void* LoadLibraryAt(const NativePath& path, std::string& error);
// The address of an exported function; null when the library lacks it.
void* FindSymbol(void* library, const char* name);

} // namespace oculant::recorder::platform

#endif
