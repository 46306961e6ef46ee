// A station's session through the C interface, step by step as its
// arguments name them, one reader throughout, on whatever SDK sits beside
// it: the recorder over the simulated camera when a session is recorded, the
// recorder over the camera's replay when it is played back. Each step prints
// one line of what the host saw, so that two runs compare line by line;
// image paths are printed from the host's own folder on.
//   init                  oculant_init(0)
//   collect:EYE:SECONDS   a capture (EYE left, right or both)
//   start:EYE:SECONDS     the same capture on a thread of the host's own
//   join                  waits for that capture and prints its line
//   stop                  oculant_stop
//   cleanup               oculant_cleanup
//   await:WHAT:COUNT      waits (at most 20 s) until the trace that
//                         OCULANT_RECORD_TRACE names holds COUNT lines of
//                         WHAT: an operation's name (its calls' enter and
//                         call lines) or "completion"
// Exit code 0 when every step ran (whatever it returned), 2 on a bad
// argument or an await that timed out.
#include "oculant_c.h"
#include "test_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

int EyeMode(const std::string& name) {
    if (name == "left") {
        return OCULANT_EYE_LEFT;
    }
    if (name == "right") {
        return OCULANT_EYE_RIGHT;
    }
    return name == "both" ? OCULANT_EYE_BOTH : -1;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, ':');) {
        parts.push_back(part);
    }
    return parts;
}

// A path from the host's folder on, so that two folders' runs compare.
std::string FromFolder(const std::string& path, const std::string& folder) {
    return path.rfind(folder, 0) == 0 ? "<folder>" + path.substr(folder.size()) : path;
}

std::string Path(const oculant_reader* reader, int eye, const std::string& folder) {
    std::string text(oculant_image_path_utf8(reader, eye, nullptr, 0) + 1, '\0');
    text.resize(oculant_image_path_utf8(reader, eye, text.data(), text.size()));
    return text.empty() ? "-" : FromFolder(text, folder);
}

std::string CollectLine(oculant_reader* reader, int mode, int seconds, const std::string& folder) {
    const int result = oculant_collect(reader, mode, seconds);
    const int code = oculant_last_error(reader);
    return "collect " + std::to_string(result) + " " + std::to_string(code) + " " +
           Path(reader, OCULANT_EYE_LEFT, folder) + " " + Path(reader, OCULANT_EYE_RIGHT, folder);
}

// The trace's lines naming `what` as their operation or event.
int CountLines(const std::string& what) {
#if defined(_WIN32)
    // The path in any characters, not the ANSI code page's copy.
    const wchar_t* path = _wgetenv(L"OCULANT_RECORD_TRACE");
#else
    const char* path = std::getenv("OCULANT_RECORD_TRACE");
#endif
    if (path == nullptr) {
        return 0;
    }
    std::ifstream trace{std::filesystem::path(path)};
    const std::string field = what == "completion" ? "\"event\":\"completion\"" : "\"op\":\"" + what + "\"";
    int count = 0;
    for (std::string line; std::getline(trace, line);) {
        count += line.find(field) != std::string::npos ? 1 : 0;
    }
    return count;
}

bool Await(const std::string& what, int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (CountLines(what) < count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // A poll of a file another module writes: it has nothing to wait on.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    oculant_reader* reader = oculant_reader_create();
    const std::string folder = ExecutableFolder().u8string();
    std::thread capture;
    std::string captureLine;
    for (int i = 1; i < argc; ++i) {
        const std::vector<std::string> step = Split(argv[i]);
        const std::string& name = step.empty() ? std::string() : step[0];
        if (name == "init") {
            const int result = oculant_init(reader, 0);
            std::printf("init %d %d\n", result, oculant_last_error(reader));
        } else if ((name == "collect" || name == "start") && step.size() == 3 && EyeMode(step[1]) >= 0) {
            const int mode = EyeMode(step[1]);
            const int seconds = std::atoi(step[2].c_str());
            if (name == "collect") {
                std::printf("%s\n", CollectLine(reader, mode, seconds, folder).c_str());
            } else {
                capture = std::thread(
                    [&, mode, seconds] { captureLine = CollectLine(reader, mode, seconds, folder); });
            }
        } else if (name == "join" && capture.joinable()) {
            capture.join();
            std::printf("%s\n", captureLine.c_str());
        } else if (name == "stop") {
            const int result = oculant_stop(reader);
            std::printf("stop %d %d\n", result, oculant_last_error(reader));
        } else if (name == "cleanup") {
            const int result = oculant_cleanup(reader);
            std::printf("cleanup %d %d\n", result, oculant_last_error(reader));
        } else if (name == "await" && step.size() == 3) {
            if (!Await(step[1], std::atoi(step[2].c_str()))) {
                std::fprintf(stderr, "session_host: no %s line %s in the trace within 20 s\n",
                             step[1].c_str(), step[2].c_str());
                std::_Exit(2);
            }
        } else {
            std::fprintf(stderr, "session_host: bad step %s\n", argv[i]);
            return 2;
        }
        std::fflush(stdout);
    }
    if (capture.joinable()) {
        capture.join();
    }
    oculant_reader_destroy(reader);
    return 0;
}
