// Test support: the test executable's folder, text in the OEM code page, and
// running a child process with extra environment variables.
#ifndef OCULANT_TESTS_TEST_SUPPORT_H
#define OCULANT_TESTS_TEST_SUPPORT_H

#include <filesystem>
#include <map>
#include <string>

std::filesystem::path ExecutableFolder();

// Wide text in the OEM code page, converted by the test itself.
std::string OemText(const std::wstring& wide);

struct ProcessOutcome {
    bool exited = false; // false: still running at the deadline, and killed
    unsigned long exitCode = 0;
};

// Runs `program` with `arguments`, the current environment plus `env`, and
// waits at most timeoutMs for it to exit.
ProcessOutcome RunProgram(const std::filesystem::path& program, const std::string& arguments,
                          const std::map<std::string, std::string>& env, int timeoutMs);

#endif
