/*
 * Finds the test executable, converts paths to OEM text, sets environment variables and runs child
 * processes through the Win32 API. RunProgram builds a quoted command line and a wide environment
 * block, starts the child and waits once for it. The block starts from this process's environment
 * as it is at the call, so variables set before it through SetEnv or SetEnvUtf8 are passed on.
 */
#include "test_support.h"

#include <windows.h>

#include <cstring>
#include <vector>

std::filesystem::path ExecutableFolder() {
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
}

std::string PathText(const std::filesystem::path& path) {
    const std::wstring wide = path.wstring();
    const int size = static_cast<int>(wide.size());
    // As the library writes it: a character the code page lacks becomes its
    // default character, with no best fit.
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    // The first call only measures. The size is given without a terminator, so n counts none and
    // the text holds exactly the converted bytes; an empty path gives 0 and an empty text.
    const int n = WideCharToMultiByte(CP_OEMCP, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_OEMCP, flags, wide.data(), size, text.data(), n, nullptr, nullptr);
    return text;
}

void SetEnv(const char* name, const char* value) { SetEnvironmentVariableA(name, value); }

void SetEnvUtf8(const char* name, const char* value) {
    const std::wstring wideName(name, name + std::strlen(name));
    if (value == nullptr) {
        SetEnvironmentVariableW(wideName.c_str(), nullptr);
        return;
    }
    const int length = MultiByteToWideChar(CP_UTF8, 0, value, -1, nullptr, 0);
    // The length counts the terminating null, as -1 was passed: "ab" gives 3. A failed conversion
    // gives 0, and the one null kept here then sets an empty value.
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, value, -1, wide.data(), length);
    SetEnvironmentVariableW(wideName.c_str(), wide.c_str());
}

namespace {

// Widens char by char with no code page, so it is meant for ASCII text only.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The current environment block with `env` set on top of it.
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& env) {
    std::wstring block;
    wchar_t* current = GetEnvironmentStringsW();
    // The block is a run of null-terminated strings closed by an empty one, hence the step of
    // length plus one.
    for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring text(entry);
        bool overridden = false;
        for (const auto& pair : env) {
            // The equals sign belongs to the prefix, so that overriding PATH does not also drop
            // PATHEXT.
            overridden = overridden || text.rfind(Wide(pair.first) + L"=", 0) == 0;
        }
        if (!overridden) {
            block += text;
            block.push_back(L'\0');
        }
    }
    FreeEnvironmentStringsW(current);
    for (const auto& pair : env) {
        block += Wide(pair.first) + L"=" + Wide(pair.second);
        block.push_back(L'\0');
    }
    // A second null after the last entry's own ends the block.
    block.push_back(L'\0');
    return block;
}

} // namespace

ProcessOutcome RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& env, int timeoutMs) {
    const std::wstring path = program.wstring();
    std::wstring commandLine = L"\"" + path + L"\"";
    for (const std::string& argument : arguments) {
        // Quotes keep an argument with spaces whole: a b arrives as one argument, not two.
        commandLine += L" \"" + Wide(argument) + L"\"";
    }
    std::wstring environment = EnvironmentBlock(env);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ProcessOutcome outcome;
    // CreateProcessW may write into the command line, so it gets a mutable buffer. Without the
    // Unicode flag the wide block would be read as narrow text.
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), nullptr, &startup, &process)) {
        return outcome;
    }
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0) {
        outcome.exited = true;
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        outcome.exitCode = static_cast<int>(code);
    } else {
        TerminateProcess(process.hProcess, 1);
    }
    // The caller owns both handles, and closing them does not end the process.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return outcome;
}
