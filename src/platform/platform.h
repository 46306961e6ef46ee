// What the library needs from the operating system, and what the simulated
// camera, the probe and the recorder need of the same: one implementation
// per platform, linked into each of them; everything else is portable C++.
#ifndef OCULANT_PLATFORM_PLATFORM_H
#define OCULANT_PLATFORM_PLATFORM_H

#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace Oculant {
namespace platform {

// A path as the system's file functions take it without loss: wide text on
// Windows, the bytes themselves elsewhere.
#if defined(_WIN32)
using NativePath = std::wstring;
constexpr wchar_t kPathSeparator = L'\\';
#else
using NativePath = std::string;
constexpr char kPathSeparator = '/';
#endif

// The full path of the host executable (not of this library), whatever its
// length. Empty when the system cannot tell.
NativePath ExecutablePath();

// The folder of the module that holds this code (the executable or shared
// library it is linked into), ending in a separator; empty when the system
// cannot tell.
NativePath ThisModuleFolder();

// Whether `path` names a file without a folder to start from: on Windows a
// drive's root (C:\...), a share (\\server\...) or a device path
// (\\?\..., \\.\...); elsewhere a path from the root.
bool IsFullPath(const NativePath& path);

// The narrow text a host receives for a path: on Windows the OEM code page,
// with its default character for one it lacks; elsewhere the path itself.
std::string HostText(const NativePath& path);

// A native path as UTF-8 and as UTF-16. On Windows a unit that encodes no
// character (a lone surrogate) becomes U+FFFD in UTF-8; elsewhere the UTF-8
// is the path's bytes, and a byte sequence that is not UTF-8 becomes U+FFFD
// in UTF-16.
std::string Utf8Of(const NativePath& path);
std::u16string Utf16Of(const NativePath& path);

// A path the host gave in UTF-8 or in UTF-16, as a native path: nothing when
// the text cannot name a file here (UTF-8 that is not well-formed on
// Windows, a lone surrogate elsewhere). Each keeps what the system's own
// encoding can name: bytes elsewhere, UTF-16 units on Windows.
std::optional<NativePath> PathFromUtf8(const std::string& text);
std::optional<NativePath> PathFromUtf16(const std::u16string& text);

// UTF-8 text as a native path, whatever it holds: on Windows a byte that
// starts no well-formed sequence becomes U+FFFD (where PathFromUtf8 gives
// nothing); elsewhere the bytes themselves.
NativePath FromUtf8(const std::string& utf8);

// ASCII text as a native path.
NativePath FromAscii(const char* ascii);

// Opens the file that a native path names.
void OpenFile(std::ifstream& file, const NativePath& path, std::ios::openmode mode);

// Makes sure the folder that a native path names (ending in a separator)
// exists, making it if need be, and that a file can be created in it: one
// is created there and removed again. False when either fails, also when a
// file of that name is in its place.
bool MakeWritableFolder(const NativePath& folder);

// Keeps the module that holds this library's code mapped until the process
// ends, whatever the host unloads. The first call does it; later ones cost
// nothing.
void PinThisModule();

// The process's environment, read afresh at every call, so that a change the
// host makes while it runs counts.
//
// The value of an environment variable; nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const char* name);
// The same as UTF-8, from the characters themselves: on Windows from the
// wide environment, so that no code page's best fit turns a character into
// another (a fullwidth digit into a digit). The name is one of the project's
// own: ASCII, and shorter than 64 characters.
std::optional<std::string> EnvironmentUtf8(const char* name);
// The same as a native path, its characters as the system holds them (on
// Windows from the wide environment); the name as for EnvironmentUtf8.
std::optional<NativePath> EnvironmentPath(const char* name);

// The calling thread's number as the system gives it, which its own tools
// and a debugger show.
unsigned long long CurrentThreadId();

} // namespace platform

#if defined(_WIN32)
// NUL-terminated wide text converted to the OEM code page, NUL-terminated. A
// character the code page lacks becomes its default character; empty text,
// or a failed conversion, gives the empty text.
std::unique_ptr<char[]> WideToMultiByte(const wchar_t* text);
#endif

} // namespace Oculant

#endif // OCULANT_PLATFORM_PLATFORM_H
