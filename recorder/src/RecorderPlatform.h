// What the recorder needs from the operating system. One implementation per
// platform; the rest of the recorder is portable C++.
#ifndef OCULANT_RECORDER_PLATFORM_H
#define OCULANT_RECORDER_PLATFORM_H

#include "platform/platform.h"

#include <optional>
#include <string>

namespace oculant::recorder::platform {

using Oculant::platform::NativePath;

// A file opened for writing, created or truncated; readable by others while
// it is open. Null on failure, with the system's reason in `error`.
void* CreateTraceFile(const NativePath& path, std::string& error);
// Writes all of `bytes` straight to the system (no buffer of its own), so a
// line written is in the file whenever the process ends. False on failure.
bool WriteTraceFile(void* file, const std::string& bytes);
void CloseTraceFile(void* file);

unsigned long long CurrentThreadId();

// An environment variable as a native path, its characters as the system
// holds them (on Windows from the wide environment); nothing when unset.
std::optional<NativePath> EnvironmentPath(const char* name);

// The folder of the module holding this code (the recorder DLL), ending in a
// separator; empty when the system cannot tell.
NativePath ThisModuleFolder();

// Loads the shared library at the full path `path`, its own dependencies
// found beside it; null on failure, with the system's reason in `error`.
void* LoadLibraryAt(const NativePath& path, std::string& error);
// The address of an exported function; null when the library lacks it.
void* FindSymbol(void* library, const char* name);

} // namespace oculant::recorder::platform

#endif
