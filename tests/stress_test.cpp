// Many captures through the exported class, with the simulated camera
// completing at random moments, with random statuses and images, while other
// threads call StopCollect and GetLastErrorCode throughout.
//
//   OCULANT_STRESS_CAPTURES  how many captures (default 4000)
//   OCULANT_STRESS_SEED      the random seed (default 1; printed)
#include "Oculant.h"
#include "SyUIrisSim.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

// How the camera answers one capture.
enum class Moment {
    InsideEnroll,     // inline completion
    DuringWait,       // a few milliseconds into a long wait
    AroundTheTimeOut, // with a time-out of 0: just before or just after it ends
    AtTheSecond,      // a time-out of 1 s and a completion about then
    Never,
};

struct Scenario {
    Moment moment;
    int eyeMode;
    int status;
    SySimImages images;
    int delayMs;
    int timeoutSec;
};

constexpr int kStatuses[] = {1, 1, 1, 1, 1, 1, -12, 0, 2, INT_MIN};
constexpr SySimImages kImages[] = {SYSIM_IMAGES_BMP, SYSIM_IMAGES_BMP,   SYSIM_IMAGES_BMP,
                                   SYSIM_IMAGES_BMP, SYSIM_IMAGES_EMPTY, SYSIM_IMAGES_NONE};

int CompletionCode(int status) { return status == INT_MIN ? INT_MAX : status < 0 ? -status : 0; }

// Every code a completion can leave, early or late.
std::set<int> CompletionCodes() {
    std::set<int> codes{Oculant::IRIS_ERR_EYE_MODE, Oculant::IRIS_ERR_IMAGE_FILE, -SYSIM_STATUS_STOPPED};
    for (int status : kStatuses) {
        if (status != 1) {
            codes.insert(CompletionCode(status));
        }
    }
    return codes;
}

class Stress : public ::testing::Test {
  protected:
    void SetUp() override {
        SySim_Reset();
        fs::remove_all(ExecutableFolder() / "images");
    }
    void TearDown() override {
        EXPECT_EQ(SySim_WaitIdle(30000), 1);
        SySim_Reset();
    }
};

template <class T, std::size_t N> T Pick(std::mt19937& random, const T (&choices)[N]) {
    return choices[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

Scenario Draw(std::mt19937& random, bool allowSlow) {
    std::uniform_int_distribution<int> percent(0, 99);
    Scenario s{};
    const int roll = percent(random);
    s.moment = roll < 35   ? Moment::InsideEnroll
               : roll < 65 ? Moment::DuringWait
               : roll < 85 ? Moment::AroundTheTimeOut
               : roll < 95 ? Moment::Never
                           : (allowSlow ? Moment::AtTheSecond : Moment::DuringWait);
    s.eyeMode =
        percent(random) < 3 ? Pick(random, {0, 4, -1}) : std::uniform_int_distribution<int>(1, 3)(random);
    s.status = Pick(random, kStatuses);
    s.images = Pick(random, kImages);
    switch (s.moment) {
    case Moment::InsideEnroll:
        s.timeoutSec = 5;
        break;
    case Moment::DuringWait:
        s.delayMs = std::uniform_int_distribution<int>(0, 3)(random);
        s.timeoutSec = 5;
        break;
    case Moment::AroundTheTimeOut:
        s.delayMs = std::uniform_int_distribution<int>(0, 2)(random);
        s.timeoutSec = 0;
        break;
    case Moment::AtTheSecond:
        s.delayMs = std::uniform_int_distribution<int>(970, 1030)(random);
        s.timeoutSec = 1;
        break;
    case Moment::Never:
        s.timeoutSec = percent(random) < 50 ? 0 : -1;
        break;
    }
    return s;
}

void Script(const Scenario& s) {
    const SySimCompletion how = s.moment == Moment::InsideEnroll ? SYSIM_COMPLETION_INLINE
                                : s.moment == Moment::Never      ? SYSIM_COMPLETION_NEVER
                                                                 : SYSIM_COMPLETION_ASYNC;
    SySim_SetCompletion(how, s.delayMs);
    SySim_SetStatus(s.status);
    SySim_SetImages(s.images);
}

bool ImagePresent(const char* name) {
    std::error_code error;
    return fs::file_size(ExecutableFolder() / "images" / name, error) > 0 && !error;
}

TEST_F(Stress, CapturesAtRandomMomentsWithStopsAndReadsOnOtherThreads) {
    const int captures = EnvInt("OCULANT_STRESS_CAPTURES", 4000);
    const int seed = EnvInt("OCULANT_STRESS_SEED", 1);
    std::printf("stress: %d captures, seed %d\n", captures, seed);
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));

    Oculant::COculant reader;
    ASSERT_TRUE(reader.InitIris(0));
    const std::string folder = PathText(ExecutableFolder()) + kSeparator + "images" + kSeparator;
    const std::string leftPath = folder + "enroll_left_irisimage_step0.bmp";
    const std::string rightPath = folder + "enroll_right_irisimage_step0.bmp";
    std::set<int> universe = CompletionCodes();
    universe.insert({0, Oculant::IRIS_ERR_TIMEOUT});

    // The camera draws its pictures on first use, slowly under valgrind;
    // that belongs to no capture's bound.
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    Oculant::IrisDataInfo warmUp;
    ASSERT_TRUE(reader.CollectIris(warmUp, Oculant::EYE_BOTH, 60));

    std::atomic<bool> running{true};
    std::atomic<long long> stops{0};
    std::atomic<long long> reads{0};
    std::atomic<int> strangeCode{-1};
    std::thread stopper([&] {
        std::mt19937 pace(static_cast<std::mt19937::result_type>(seed) + 1);
        while (running.load()) {
            if (!reader.StopCollect()) {
                strangeCode = -2; // the camera accepts every stop here
            }
            ++stops;
            std::this_thread::sleep_for(
                std::chrono::microseconds(pace() % 12000)); // pacing a load, not syncing
        }
    });
    std::thread watcher([&] {
        while (running.load()) {
            const int code = reader.GetLastErrorCode();
            if (universe.count(code) == 0) {
                strangeCode = code;
            }
            ++reads;
            std::this_thread::yield();
        }
    });

    // However the loop ends, the helpers stop before they are destroyed.
    struct Helpers {
        std::atomic<bool>& running;
        std::thread& stopper;
        std::thread& watcher;
        ~Helpers() {
            running = false;
            stopper.join();
            watcher.join();
        }
    } helpers{running, stopper, watcher};

    int slowLeft = std::max(1, captures / 300); // captures of about a second each
    int succeeded = 0;
    int relaxed = 0;
    for (int i = 0; i < captures && !HasFailure(); ++i) {
        const Scenario s = Draw(random, slowLeft > 0);
        slowLeft -= s.moment == Moment::AtTheSecond;
        // A completion still owed by an earlier capture may end or mark this one.
        const bool owed = SySim_WaitIdle(0) == 0;
        relaxed += owed;
        Script(s);
        const int before = reader.GetLastErrorCode();

        Oculant::IrisDataInfo info;
        info.strLeftImagePath = "untouched-left";
        info.strRightImagePath = "untouched-right";
        const Clock::time_point start = Clock::now();
        const bool ok = reader.CollectIris(info, s.eyeMode, s.timeoutSec);
        const Clock::duration elapsed = Clock::now() - start;
        const int code = reader.GetLastErrorCode();
        const std::string where = "capture " + std::to_string(i) + " (seed " + std::to_string(seed) + ")";

        const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        ASSERT_LT(elapsedMs, std::max(s.timeoutSec, 0) * 1000 + 10000) << where;
        if (ok) {
            ++succeeded;
            const bool left = s.eyeMode != Oculant::EYE_RIGHT;
            const bool right = s.eyeMode != Oculant::EYE_LEFT;
            ASSERT_TRUE(s.eyeMode >= 1 && s.eyeMode <= 3) << where;
            ASSERT_EQ(info.strLeftImagePath, left ? leftPath : "") << where;
            ASSERT_EQ(info.strRightImagePath, right ? rightPath : "") << where;
            if (!owed) {
                // Nothing else can have touched the images since the completion.
                ASSERT_TRUE(!left || ImagePresent("enroll_left_irisimage_step0.bmp")) << where;
                ASSERT_TRUE(!right || ImagePresent("enroll_right_irisimage_step0.bmp")) << where;
            }
        } else {
            ASSERT_EQ(info.strLeftImagePath, "untouched-left") << where;
            ASSERT_EQ(info.strRightImagePath, "untouched-right") << where;
        }

        // What this capture's own script can leave, then what a stop or a
        // late completion can.
        std::set<int> allowed;
        if (s.eyeMode < 1 || s.eyeMode > 3) {
            allowed.insert(Oculant::IRIS_ERR_EYE_MODE);
        } else if (s.moment == Moment::Never) {
            allowed.insert(Oculant::IRIS_ERR_TIMEOUT);
        } else {
            const bool scriptedSuccess = s.status == 1 && s.images == SYSIM_IMAGES_BMP;
            allowed.insert(scriptedSuccess ? before
                           : s.status != 1 ? CompletionCode(s.status)
                                           : Oculant::IRIS_ERR_IMAGE_FILE);
            if (s.moment != Moment::InsideEnroll) {
                allowed.insert(-SYSIM_STATUS_STOPPED);
            }
            if (s.moment == Moment::AroundTheTimeOut || s.moment == Moment::AtTheSecond) {
                allowed.insert(Oculant::IRIS_ERR_TIMEOUT);
            }
        }
        if (owed) {
            const std::set<int> late = CompletionCodes();
            allowed.insert(late.begin(), late.end());
            allowed.insert(before);
        }
        ASSERT_EQ(allowed.count(code), 1u) << where << ": code " << code << ", result " << ok;

        // With nothing owed, the result itself follows from the script.
        const bool validMode = s.eyeMode >= 1 && s.eyeMode <= 3;
        const bool capturable =
            validMode && s.status == 1 && s.images == SYSIM_IMAGES_BMP && s.moment != Moment::Never;
        if (!owed) {
            if (!capturable) {
                ASSERT_FALSE(ok) << where;
            } else if (s.moment == Moment::InsideEnroll) {
                ASSERT_TRUE(ok) << where;
            } else if (s.moment == Moment::DuringWait) {
                ASSERT_TRUE(ok || code == -SYSIM_STATUS_STOPPED) << where << ": code " << code;
            }
            if (ok) {
                ASSERT_EQ(code, before) << where << ": a success records nothing";
            }
        }

        // Mostly let owed completions arrive before the next capture, so
        // that most captures are judged strictly.
        if (std::uniform_int_distribution<int>(0, 99)(random) < 70) {
            ASSERT_EQ(SySim_WaitIdle(30000), 1) << where;
        }
    }
    running = false;
    EXPECT_EQ(strangeCode.load(), -1)
        << "GetLastErrorCode or StopCollect gave something no capture can produce";
    std::printf(
        "stress: %d captures, %d succeeded, %d judged with an owed completion, %lld stops, %lld reads\n",
        captures, succeeded, relaxed, stops.load(), reads.load());
    EXPECT_GT(succeeded, 0);
}

} // namespace
