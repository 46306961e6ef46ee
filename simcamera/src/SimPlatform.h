// The simulated camera's few operating-system calls.
#ifndef SYUIRIS_SIM_PLATFORM_H
#define SYUIRIS_SIM_PLATFORM_H

#include <string>

namespace sim::platform {

// The `images` folder beside the host executable, created when `create` is
// set. False when it does not exist afterwards.
bool PrepareImagesFolder(bool create);
// Writes `bytes` as images/<fileName>, replacing an older file.
bool WriteImage(const char* fileName, const std::string& bytes);
// Removes images/<fileName> if it is there.
void RemoveImage(const char* fileName);

unsigned long long CurrentThreadId();

} // namespace sim::platform

#endif
