// A minimal host of the simulated camera that calls no setter of the control
// API, so that the camera follows its environment variables. Steps come as
// arguments; the first argument names a file that receives one line per step.
//   handlers  register both completion handlers
//   iris      send an iris document that asks for the images to be saved
//   init      Sykean_InitIris(-1, "")
//   left | right | both   start an enrollment
//   wait      wait up to 30 s for a completion
//   stop      Sykean_Stop()
//   setenv:NAME=VALUE   set a variable of the process's environment, as a
//             C# or Python host does (on Windows SetEnvironmentVariableW)
//   putenv:NAME=VALUE   set it through the C runtime, as a C host does
//   thread:STEP   start STEP on a thread of its own, which writes nothing
//   held:N    wait up to 30 s until N calls are held (SySim_WaitHeld, which
//             switches nothing): 1 if they were, 0 if not
//   timed:STEP    run STEP: its result, then the whole milliseconds it took
//   exit=N    return N from main at once
// On Windows the arguments are taken from the wide command line, so that a
// value reaches SetEnvironmentVariableW with no character lost to the ANSI
// code page.
#include "SyUIrisSim.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Completion {
    std::mutex mutex;
    std::condition_variable cond;
    bool completed = false;
    int status = 0;
};

// Never destroyed: the camera's thread may still be calling the handler (a
// second time, for one fault) while the host returns from main.
Completion& g_completion = *new Completion;

int OnCompletion(void*, const unsigned char*, int, int, int status) {
    std::lock_guard<std::mutex> lock(g_completion.mutex);
    g_completion.completed = true;
    g_completion.status = status;
    g_completion.cond.notify_all();
    return 0;
}

std::string Wait() {
    std::unique_lock<std::mutex> lock(g_completion.mutex);
    if (!g_completion.cond.wait_for(lock, std::chrono::seconds(30), [] { return g_completion.completed; })) {
        return "none";
    }
    g_completion.completed = false;
    return std::to_string(g_completion.status);
}

#if defined(_WIN32)
std::wstring Wide(const std::string& utf8) {
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string Utf8(const wchar_t* wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return std::string();
    }
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), size, nullptr, nullptr);
    utf8.pop_back(); // the terminator
    return utf8;
}
#endif

// The arguments as UTF-8.
std::vector<std::string> Arguments(int argc, char** argv) {
#if defined(_WIN32)
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr && count == argc) {
        std::vector<std::string> args;
        args.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            args.push_back(Utf8(wide[i]));
        }
        LocalFree(wide);
        return args;
    }
    LocalFree(wide);
#endif
    return std::vector<std::string>(argv, argv + argc);
}

std::string SetEnv(const std::string& assignment) {
    const auto equals = assignment.find('=');
    if (equals == std::string::npos) {
        return "failed";
    }
    const std::string name = assignment.substr(0, equals);
    const std::string value = assignment.substr(equals + 1);
#if defined(_WIN32)
    return SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str()) ? "set" : "failed";
#else
    return setenv(name.c_str(), value.c_str(), 1) == 0 ? "set" : "failed";
#endif
}

std::string PutEnv(const std::string& assignment) {
#if defined(_WIN32)
    return _putenv(assignment.c_str()) == 0 ? "set" : "failed";
#else
    return SetEnv(assignment);
#endif
}

std::string Run(const std::string& step) {
    if (step.rfind("thread:", 0) == 0) {
        // Detached: the host may return from main while the step is held.
        std::thread([inner = step.substr(7)] { Run(inner); }).detach();
        return "started";
    }
    if (step.rfind("timed:", 0) == 0) {
        const auto began = std::chrono::steady_clock::now();
        const std::string result = Run(step.substr(6));
        const auto took = std::chrono::steady_clock::now() - began;
        return result + " " +
               std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
    }
    if (step.rfind("held:", 0) == 0) {
        return std::to_string(SySim_WaitHeld(std::atoi(step.c_str() + 5), 30000));
    }
    if (step.rfind("setenv:", 0) == 0) {
        return SetEnv(step.substr(7));
    }
    if (step.rfind("putenv:", 0) == 0) {
        return PutEnv(step.substr(7));
    }
    if (step == "handlers") {
        const int both = Sykean_SetEnrollBothCallBack(OnCompletion);
        const int single = Sykean_SetEnrollSingleCallBack(OnCompletion);
        return std::to_string(both) + " " + std::to_string(single);
    }
    if (step == "iris") {
        return std::to_string(Sykean_SetIrisParams("{\"create_image_dir\":\"1\",\"save_enroll_img\":\"1\"}"));
    }
    if (step == "init") {
        return std::to_string(Sykean_InitIris(-1, ""));
    }
    if (step == "left") {
        return std::to_string(Sykean_EnrollLeftIris("123"));
    }
    if (step == "right") {
        return std::to_string(Sykean_EnrollRightIris("123"));
    }
    if (step == "both") {
        return std::to_string(Sykean_EnrollBothIris("123"));
    }
    if (step == "stop") {
        return std::to_string(Sykean_Stop());
    }
    if (step == "wait") {
        return Wait();
    }
    return "unknown";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        return 2;
    }
    const std::vector<std::string> args = Arguments(argc, argv);
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& step = args[i];
        if (step.rfind("exit=", 0) == 0) {
            std::fclose(out);
            return std::atoi(step.c_str() + 5);
        }
        std::fprintf(out, "%s %s\n", step.c_str(), Run(step).c_str());
        std::fflush(out);
    }
    std::fclose(out);
    return 0;
}
