// A minimal host of the simulated camera that uses no control API, so that
// the camera follows its environment variables. Steps come as arguments; the
// first argument names a file that receives one line per step.
//   handlers  register both completion handlers
//   iris      send an iris document that asks for the images to be saved
//   init      Sykean_InitIris(-1, "")
//   left | right | both   start an enrollment
//   wait      wait up to 30 s for a completion
//   stop      Sykean_Stop()
//   setenv:NAME=VALUE   set an environment variable of the process
//   exit=N    return N from main at once
#include "SyUIris.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex g_mutex;
std::condition_variable g_cond;
bool g_completed = false;
int g_status = 0;

int OnCompletion(void*, const unsigned char*, int, int, int status) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_completed = true;
    g_status = status;
    g_cond.notify_all();
    return 0;
}

std::string Wait() {
    std::unique_lock<std::mutex> lock(g_mutex);
    if (!g_cond.wait_for(lock, std::chrono::seconds(30), [] { return g_completed; })) {
        return "none";
    }
    g_completed = false;
    return std::to_string(g_status);
}

// Through the C runtime, whose environment the camera's getenv reads.
std::string SetEnv(const std::string& assignment) {
#if defined(_WIN32)
    return _putenv(assignment.c_str()) == 0 ? "set" : "failed";
#else
    const auto equals = assignment.find('=');
    if (equals == std::string::npos) {
        return "failed";
    }
    const std::string name = assignment.substr(0, equals);
    return setenv(name.c_str(), assignment.c_str() + equals + 1, 1) == 0 ? "set" : "failed";
#endif
}

std::string Run(const std::string& step) {
    if (step.rfind("setenv:", 0) == 0) {
        return SetEnv(step.substr(7));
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
    for (int i = 2; i < argc; ++i) {
        const std::string step = argv[i];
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
