// What the library needs from the operating system. One implementation per
// platform; everything else in the library is portable C++.
#ifndef OCULANT_PLATFORM_PLATFORM_H
#define OCULANT_PLATFORM_PLATFORM_H

#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace Oculant {
namespace platform {

#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// The full path of the host executable (not of this library), whatever its
// length, as narrow text: on Windows in the OEM code page. Empty when the
// system cannot tell.
std::string ExecutablePath();

// Opens the file that narrow text in the encoding of ExecutablePath() names.
void OpenFile(std::ifstream& file, const std::string& text, std::ios::openmode mode);

// Keeps the module that holds this library's code mapped until the process
// ends, whatever the host unloads.
void PinThisModule();

// The value of an environment variable; nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const char* name);

} // namespace platform

#if defined(_WIN32)
// NUL-terminated wide text converted to the OEM code page, NUL-terminated. A
// character the code page lacks becomes its default character; empty text,
// or a failed conversion, gives the empty text.
std::unique_ptr<char[]> WideToMultiByte(const wchar_t* text);
#endif

} // namespace Oculant

#endif // OCULANT_PLATFORM_PLATFORM_H
