// oculant-capture: captures one eye or both with Oculant and prints the
// paths of the images, each with its quality report.
//
//   oculant-capture [--eye left|right|both|N] [--timeout SECONDS]
//                   [--init VALUE] [--stop-after MS]
//   oculant-capture --help
// A usage error exits 2, a failed capture 1; each is one line on standard
// error. The camera's SDK calls are bounded by OCULANT_SDK_CALL_TIMEOUT_MS
// (the library's setting), which a failure that comes of it names.
#include "Oculant.h"
// The same DLL's C interface, for the call bound as the library reads it.
#include "oculant_c.h"

#include "image_quality.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <io.h>
#include <shellapi.h>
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

void PrintUsage() {
    std::printf("usage: oculant-capture [--eye left|right|both|N] [--timeout SECONDS] [--init VALUE] "
                "[--stop-after MS]\n"
                "  --eye         which eyes to capture (default both)\n"
                "  --timeout     longest wait for the camera, in seconds (default 20)\n"
                "  --init        the value passed to InitIris (default 0)\n"
                "  --stop-after  call StopCollect from a second thread this many ms into the capture\n"
                "  --help, -h    print this and exit\n");
}

// An argument as a usage error shows it: between quotes, so that an empty
// one is seen, and with control characters as '?', which would break the
// error's one line.
std::string Shown(const char* text) {
    std::string shown = std::string("\"") + text + "\"";
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return shown;
}

void UsageError(const std::string& what) {
    std::fprintf(stderr, "oculant-capture: %s (try --help)\n", what.c_str());
}

bool IsOption(const std::string& name) {
    return name == "--eye" || name == "--timeout" || name == "--init" || name == "--stop-after";
}

// False when `value` is not one the option takes.
bool SetOption(const std::string& name, const char* value, Options& options) {
    if (name == "--eye") {
        const auto eye = ParseEye(value);
        options.eye = eye.value_or(options.eye);
        return eye.has_value();
    }
    if (name == "--timeout") {
        const auto seconds = ParseInteger(value, INT_MIN, INT_MAX);
        options.timeoutSec = static_cast<int>(seconds.value_or(options.timeoutSec));
        return seconds.has_value();
    }
    if (name == "--init") {
        // InitIris takes a 32-bit value, whatever the width of long here.
        const auto init = ParseInteger(value, INT_MIN, INT_MAX);
        options.init = static_cast<long>(init.value_or(options.init));
        return init.has_value();
    }
    const auto ms = ParseInteger(value, 0, INT_MAX);
    if (ms) {
        options.stopAfterMs = static_cast<int>(*ms);
    }
    return ms.has_value();
}

enum class Request { Capture, Help, UsageError };

// What the command line asks for, options read in order; a usage error is
// reported as it is met.
Request ParseOptions(const std::vector<std::string>& arguments, Options& options) {
    const std::size_t count = arguments.size();
    for (std::size_t i = 1; i < count; ++i) {
        const std::string& name = arguments[i];
        if (name == "--help" || name == "-h") {
            return Request::Help;
        }
        if (!IsOption(name)) {
            UsageError("unknown option " + Shown(name.c_str()));
            return Request::UsageError;
        }
        if (i + 1 == count) {
            UsageError(name + " needs a value");
            return Request::UsageError;
        }
        const char* value = arguments[++i].c_str();
        if (!SetOption(name, value, options)) {
            UsageError("cannot use " + name + " " + Shown(value));
            return Request::UsageError;
        }
    }
    return Request::Capture;
}

// A code as the reader recorded it: an SDK number can equal one of the
// library's, and then means none of what the library's would.
struct Recorded {
    int code = 0;
    bool fromSdk = false;
    const char* hungCall = nullptr; // the SDK call named with IRIS_ERR_SDK_HUNG, if any
};

// Read at once after the failed call, before another thread's call records
// its own.
Recorded ReadRecorded(const Oculant::COculant& reader) {
    Recorded recorded;
    recorded.code = reader.GetLastErrorCode();
    recorded.fromSdk = reader.IsLastErrorFromSdk();
    recorded.hungCall = reader.GetHungSdkCall();
    return recorded;
}

// What came of the stop request, if one was made.
struct StopOutcome {
    bool accepted = false;
    std::optional<Recorded> refusal; // StopCollect returned false; what it recorded
};

// The call bound as a person reads it: whole seconds as seconds, any other
// length in milliseconds, so that no figure is rounded.
std::string BoundText(int ms) {
    if (ms < 0) {
        // The setting was readable when the call was made, and is no longer.
        return "the call bound";
    }
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// The failures of the library's that any call can meet: those of the call
// bound, which name the SDK call that did not return or the setting to mend,
// and those of the station's set-up, which say what to change.
std::optional<std::string> LibraryFailure(const Recorded& recorded) {
    if (recorded.fromSdk) {
        return std::nullopt;
    }
    switch (recorded.code) {
    case Oculant::IRIS_ERR_SDK_HUNG:
        return std::string("the camera's SDK did not return from ") +
               (recorded.hungCall != nullptr ? recorded.hungCall : "a call") + " within " +
               BoundText(oculant_sdk_call_timeout_ms());
    case Oculant::IRIS_ERR_SETTING:
        return std::string(
            "OCULANT_SDK_CALL_TIMEOUT_MS must be a whole number of milliseconds from 100 to 3600000");
    case Oculant::IRIS_ERR_IMAGE_FOLDER:
        // The camera saves its images beside the executable, wherever it was started from.
        return std::string("the images folder beside oculant-capture.exe cannot be made or written: put "
                           "oculant-capture.exe in a folder the station's user can write, where it can make "
                           "that folder");
    case Oculant::IRIS_ERR_NOT_ACTIVE:
        return std::string("another reader in this program receives the camera's completions");
    case Oculant::IRIS_ERR_NOT_INITIALISED:
        return std::string("the camera was not initialised, so it could not complete a capture");
    default:
        return std::nullopt;
    }
}

std::string Failure(const Recorded& recorded, const Options& options, const StopOutcome& stop) {
    if (auto library = LibraryFailure(recorded)) {
        return *library;
    }
    // The SDK's own number means what the SDK says, even one that equals a
    // library code here.
    if (!recorded.fromSdk) {
        switch (recorded.code) {
        case Oculant::IRIS_ERR_EYE_MODE:
            return "eye mode " + std::to_string(options.eye) + " is not 1 (left), 2 (right) or 3 (both)";
        case Oculant::IRIS_ERR_IMAGE_FILE:
            return "the camera reported success but an image is missing or empty";
        case Oculant::IRIS_ERR_TIMEOUT:
            return "no completion from the camera within " + std::to_string(options.timeoutSec) + " s";
        case Oculant::IRIS_ERR_BUSY:
            return "the reader was already busy with a capture or an initialisation";
        case Oculant::IRIS_ERR_STOPPED:
            return "the capture was stopped before its enrollment began, or its reader was destroyed during "
                   "it";
        case Oculant::IRIS_ERR_SDK_FAILED:
            return "the camera reported a failure without saying why";
        default:
            break;
        }
    }
    // An accepted stop may have come before the enrollment started, so the
    // failure need not be the stop's.
    return stop.accepted ? "the camera ended the capture with a failure after StopCollect was accepted"
                         : "the camera refused the capture or reported a failure";
}

std::string Refusal(const StopOutcome& stop) {
    const Recorded& refusal = *stop.refusal;
    const std::string error = " (error " + std::to_string(refusal.code) + ")";
    if (auto library = LibraryFailure(refusal)) {
        return "StopCollect failed: " + *library + error;
    }
    if (!refusal.fromSdk && refusal.code == Oculant::IRIS_ERR_SDK_FAILED) {
        return "StopCollect was refused without a reason" + error;
    }
    return "StopCollect was refused" + error;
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
                    lock.unlock();
                    Stop(reader);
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

    // Ends both threads; what came of the stop request.
    StopOutcome Finish() {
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
        return m_stop;
    }

  private:
    // The code is read at once: the capture records its own when it ends.
    void Stop(Oculant::COculant& reader) {
        const bool accepted = reader.StopCollect();
        const Recorded recorded = ReadRecorded(reader);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop.accepted = accepted;
        if (!accepted) {
            m_stop.refusal = recorded;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_done = false;
    StopOutcome m_stop;
    std::thread m_stopper;
    std::thread m_countdown;
};

// Initialises the camera, captures and prints the paths: the exit code.
int Capture(const Options& options) {
    Oculant::COculant reader;
    if (!reader.InitIris(options.init)) {
        const Recorded recorded = ReadRecorded(reader);
        std::string failure = LibraryFailure(recorded).value_or("the camera could not be initialised");
        if (!recorded.fromSdk && recorded.code == Oculant::IRIS_ERR_SDK_FAILED) {
            failure += " and its SDK gave no reason";
        }
        std::fprintf(stderr, "oculant-capture: %s (error %d)\n", failure.c_str(), recorded.code);
        reader.CleanUp();
        return 1;
    }

    Oculant::IrisDataInfo info;
    bool captured = false;
    StopOutcome stop;
    Recorded recorded;
    {
        Companions companions(reader, options);
        captured = reader.CollectIris(info, options.eye, options.timeoutSec);
        // The capture's own, before a stop that is still under way records its.
        recorded = ReadRecorded(reader);
        stop = companions.Finish();
    }
    // After a call given up this fails at once; the device is closed at the
    // next run's InitIris in any case.
    reader.CleanUp();

    // One line on standard error, whatever went wrong.
    if (!captured) {
        const std::string refusal = stop.refusal ? "; " + Refusal(stop) : "";
        std::fprintf(stderr, "oculant-capture: %s (error %d)%s\n", Failure(recorded, options, stop).c_str(),
                     recorded.code, refusal.c_str());
        return 1;
    }
    if (stop.refusal) {
        std::fprintf(stderr, "oculant-capture: %s\n", Refusal(stop).c_str());
    }
    if (options.eye != Oculant::EYE_RIGHT) {
        std::printf("left: %s\n", info.strLeftImagePath.c_str());
        PrintImageQuality(info.strLeftImagePath);
    }
    if (options.eye != Oculant::EYE_LEFT) {
        std::printf("right: %s\n", info.strRightImagePath.c_str());
        PrintImageQuality(info.strRightImagePath);
    }
    return 0;
}

// The command line as UTF-8. On Windows the narrow argv is in the ANSI code
// page, whose best fit would read an l with a stroke as "l" and fullwidth
// digits as digits; the wide command line has the characters as typed.
std::vector<std::string> Arguments(int argc, char** argv) {
#if defined(_WIN32)
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr) {
        std::vector<std::string> arguments;
        for (int i = 0; i < count; ++i) {
            const int length = static_cast<int>(std::wcslen(wide[i]));
            const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], length, nullptr, 0, nullptr, nullptr);
            std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
            WideCharToMultiByte(CP_UTF8, 0, wide[i], length, utf8.data(), size, nullptr, nullptr);
            arguments.push_back(utf8);
        }
        LocalFree(wide);
        return arguments;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    switch (ParseOptions(Arguments(argc, argv), options)) {
    case Request::Help:
        PrintUsage();
        return 0;
    case Request::UsageError:
        return kUsageExit;
    case Request::Capture:
        break;
    }
    return Capture(options);
}
