// oculant-capture: captures one eye or both with Oculant and prints the
// paths of the images.
//
//   oculant-capture [--eye left|right|both|N] [--timeout SECONDS]
//                   [--init VALUE] [--stop-after MS]
#include "Oculant.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <io.h>
#define OCULANT_ISATTY _isatty
#define OCULANT_FILENO _fileno
#else
#include <unistd.h>
#define OCULANT_ISATTY isatty
#define OCULANT_FILENO fileno
#endif

namespace {

constexpr int kUsageExit = 2;

struct Options {
    int eye = Oculant::EYE_BOTH;
    int timeoutSec = 20;
    long init = 0;
    std::optional<int> stopAfterMs;
};

std::optional<long long> ParseInteger(const char* text, long long low, long long high) {
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> ParseEye(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    if (std::strcmp(text, "left") == 0) {
        return Oculant::EYE_LEFT;
    }
    if (std::strcmp(text, "right") == 0) {
        return Oculant::EYE_RIGHT;
    }
    if (std::strcmp(text, "both") == 0) {
        return Oculant::EYE_BOTH;
    }
    if (auto number = ParseInteger(text, INT_MIN, INT_MAX)) {
        return static_cast<int>(*number);
    }
    return std::nullopt;
}

void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: oculant-capture [--eye left|right|both|N] [--timeout SECONDS] [--init VALUE] "
                 "[--stop-after MS]\n"
                 "  --eye         which eyes to capture (default both)\n"
                 "  --timeout     longest wait for the camera, in seconds (default 20)\n"
                 "  --init        the value passed to InitIris (default 0)\n"
                 "  --stop-after  call StopCollect from a second thread this many ms into the capture\n");
}

// False (with a message) when the command line is not understood.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            PrintUsage(stdout);
            std::exit(0);
        }
        const char* value = i + 1 < argc ? argv[++i] : nullptr;
        bool understood = false;
        if (name == "--eye") {
            const auto eye = ParseEye(value);
            understood = eye.has_value();
            options.eye = eye.value_or(options.eye);
        } else if (name == "--timeout") {
            const auto seconds = ParseInteger(value, INT_MIN, INT_MAX);
            understood = seconds.has_value();
            options.timeoutSec = static_cast<int>(seconds.value_or(options.timeoutSec));
        } else if (name == "--init") {
            // InitIris takes a 32-bit value, whatever the width of long here.
            const auto init = ParseInteger(value, INT_MIN, INT_MAX);
            understood = init.has_value();
            options.init = static_cast<long>(init.value_or(options.init));
        } else if (name == "--stop-after") {
            const auto ms = ParseInteger(value, 0, INT_MAX);
            understood = ms.has_value();
            if (ms) {
                options.stopAfterMs = static_cast<int>(*ms);
            }
        }
        if (!understood) {
            std::fprintf(stderr, "oculant-capture: cannot use %s%s%s\n", name.c_str(), value ? " " : "",
                         value ? value : "");
            PrintUsage(stderr);
            return false;
        }
    }
    return true;
}

std::string Failure(int code, const Options& options, bool stopRequested) {
    switch (code) {
    case Oculant::IRIS_ERR_EYE_MODE:
        return "eye mode " + std::to_string(options.eye) + " is not 1 (left), 2 (right) or 3 (both)";
    case Oculant::IRIS_ERR_IMAGE_FILE:
        return "the camera reported success but an image is missing or empty";
    case Oculant::IRIS_ERR_TIMEOUT:
        return "no completion from the camera within " + std::to_string(options.timeoutSec) + " s";
    case Oculant::IRIS_ERR_BUSY:
        return "the reader was already busy with a capture or an initialisation";
    default:
        return stopRequested ? "the capture was stopped: the camera ended it with a failure"
                             : "the camera refused the capture or reported a failure";
    }
}

// The threads beside the capture: the countdown and the stop request. Both
// end as soon as the capture does.
class Companions {
  public:
    Companions(Oculant::COculant& reader, const Options& options) {
        const auto start = std::chrono::steady_clock::now();
        if (options.stopAfterMs) {
            m_stopper = std::thread([this, &reader, start, ms = *options.stopAfterMs] {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (!m_cond.wait_until(lock, start + std::chrono::milliseconds(ms),
                                       [this] { return m_done; })) {
                    m_stopRequested = true;
                    lock.unlock();
                    reader.StopCollect();
                }
            });
        }
        if (OCULANT_ISATTY(OCULANT_FILENO(stderr)) && options.timeoutSec > 0) {
            m_countdown = std::thread([this, start, seconds = options.timeoutSec] {
                std::unique_lock<std::mutex> lock(m_mutex);
                for (long long left = seconds; left > 0 && !m_done; --left) {
                    std::fprintf(stderr, "\rwaiting for the camera: %lld s left   ", left);
                    std::fflush(stderr);
                    m_cond.wait_until(lock, start + std::chrono::seconds(seconds - left + 1),
                                      [this] { return m_done; });
                }
                std::fprintf(stderr, "\r%40s\r", "");
                std::fflush(stderr);
            });
        }
    }

    ~Companions() { Finish(); }
    Companions(const Companions&) = delete;
    Companions& operator=(const Companions&) = delete;

    // Ends both threads; true when a stop was requested.
    bool Finish() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cond.notify_all();
        if (m_stopper.joinable()) {
            m_stopper.join();
        }
        if (m_countdown.joinable()) {
            m_countdown.join();
        }
        return m_stopRequested;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_done = false;
    bool m_stopRequested = false;
    std::thread m_stopper;
    std::thread m_countdown;
};

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        return kUsageExit;
    }

    Oculant::COculant reader;
    if (!reader.InitIris(options.init)) {
        const int code = reader.GetLastErrorCode();
        std::fprintf(stderr, "oculant-capture: the camera could not be initialised (error %d)\n", code);
        reader.CleanUp();
        return 1;
    }

    Oculant::IrisDataInfo info;
    bool captured = false;
    bool stopRequested = false;
    {
        Companions companions(reader, options);
        captured = reader.CollectIris(info, options.eye, options.timeoutSec);
        stopRequested = companions.Finish();
    }
    const int code = reader.GetLastErrorCode();
    reader.CleanUp();

    if (!captured) {
        std::fprintf(stderr, "oculant-capture: %s (error %d)\n",
                     Failure(code, options, stopRequested).c_str(), code);
        return 1;
    }
    if (options.eye != Oculant::EYE_RIGHT) {
        std::printf("left: %s\n", info.strLeftImagePath.c_str());
    }
    if (options.eye != Oculant::EYE_LEFT) {
        std::printf("right: %s\n", info.strRightImagePath.c_str());
    }
    return 0;
}
