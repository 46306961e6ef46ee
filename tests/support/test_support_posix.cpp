/*
 * Finds the test executable through /proc, sets environment variables and runs child processes
 * with POSIX calls. RunProgram merges the current environment with the caller's variables, spawns
 * the child and polls it until it exits or the deadline passes. A variable set earlier through
 * SetEnv therefore reaches the child too, unless the caller overrides it.
 */
#include "test_support.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

std::filesystem::path ExecutableFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

std::string PathText(const std::filesystem::path& path) { return path.string(); }

void SetEnv(const char* name, const char* value) {
    if (value == nullptr) {
        unsetenv(name);
    } else {
        setenv(name, value, 1);
    }
}

void SetEnvUtf8(const char* name, const char* value) { SetEnv(name, value); }

ProcessOutcome RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& env, int timeoutMs) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // An inherited variable that env also names is left out: listed twice, it would be up to
        // the child which value it finds.
        if (env.count(name) == 0) {
            environment.push_back(text);
        }
    }
    for (const auto& pair : env) {
        environment.push_back(pair.first + "=" + pair.second);
    }
    std::vector<std::string> args{program.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The list points into the strings themselves, so neither vector may change until posix_spawn
    // returns. The closing null ends argv and envp.
    auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> list;
        list.reserve(texts.size() + 1);
        for (std::string& text : texts) {
            list.push_back(text.data());
        }
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(environment);

    ProcessOutcome outcome;
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return outcome;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends; it also reaps the child, which
            // would otherwise stay a zombie.
            waitpid(pid, &status, 0);
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // polling the child, not synchronising
    }
    outcome.exited = WIFEXITED(status);
    // A child ended by a signal has no exit code and reports exited false with -1.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}
