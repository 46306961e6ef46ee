// Test support: the test executable's folder and the images folder beside
// it, the text the library uses for a path, the environment, and running a
// child process.
#ifndef OCULANT_TESTS_TEST_SUPPORT_H
#define OCULANT_TESTS_TEST_SUPPORT_H

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#if defined(_WIN32)
constexpr char kSeparator = '\\';
constexpr const char* kExeSuffix = ".exe";
#else
constexpr char kSeparator = '/';
constexpr const char* kExeSuffix = "";
#endif

std::filesystem::path ExecutableFolder();

// An integer from the environment, or `fallback` when it is unset or empty.
inline int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

// The narrow text of a path as the library writes it (the OEM code page on
// Windows), converted by the test itself.
std::string PathText(const std::filesystem::path& path);

// The `images` folder beside the test executable, where the simulated camera
// saves its images and the library looks for them.
inline std::filesystem::path ImagesFolder() { return ExecutableFolder() / "images"; }

// That folder as the library writes it, separator last: what every image path
// it reports begins with.
inline std::string ImagesFolderText() {
    return PathText(ExecutableFolder()) + kSeparator + "images" + kSeparator;
}

// Sets an environment variable of this process; nullptr removes it.
void SetEnv(const char* name, const char* value);
// The same with a value of any characters, given as UTF-8 (on Windows set
// as those characters, not as bytes of a code page).
void SetEnvUtf8(const char* name, const char* value);

struct ProcessOutcome {
    bool exited = false; // false: did not start, or still running at the deadline and killed
    int exitCode = 0;
};

// Runs `program` with `arguments`, the current environment plus `env`, and
// waits at most timeoutMs for it to exit.
ProcessOutcome RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& env, int timeoutMs);

#endif
