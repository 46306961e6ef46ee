// Test support: the test executable's folder, and running a child process of
// the suite with extra environment variables.
#ifndef OCULANT_TESTS_TEST_PROCESS_H
#define OCULANT_TESTS_TEST_PROCESS_H

#include <filesystem>
#include <map>
#include <string>

std::filesystem::path ExecutableFolder();

struct ProcessOutcome {
    bool exited = false; // false: still running at the deadline, and killed
    unsigned long exitCode = 0;
};

// Runs `program` with `arguments`, the current environment plus `env`, and
// waits at most timeoutMs for it to exit.
ProcessOutcome RunProgram(const std::filesystem::path& program, const std::string& arguments,
                          const std::map<std::string, std::string>& env, int timeoutMs);

#endif
