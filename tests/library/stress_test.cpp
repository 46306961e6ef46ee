// Many captures through the exported class, with the simulated camera
// completing at random moments, with random statuses and images for each
// eye, while other threads call StopCollect and GetLastErrorCode throughout.
// A completion owed to an earlier capture never ends the current one, so
// every capture's result, code and duration follow from its own script and
// from what earlier captures left owed.
//
//   OCULANT_STRESS_CAPTURES  how many captures (default 4000)
//   OCULANT_STRESS_SEED      the random seed (default 1; printed)
#include "Oculant.h"
#include "SyUIrisSim.h"
#include "camera_fixture.h"
#include "error_codes.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// How the camera answers one capture.
enum class Moment {
    InsideEnroll,     // inline completion
    DuringWait,       // a few milliseconds into a long wait
    AroundTheTimeOut, // with a time-out of 0: just before or just after it ends
    AtTheSecond,      // a time-out of 1 s and a completion about then
    Unanswered,       // ten minutes: only a stop or a close ends it
    Dropped,          // never, not even when stopped
};

const char* Name(Moment moment) {
    static const char* const kNames[] = {"inside the enroll call", "during the wait", "around the time-out",
                                         "at the second",          "unanswered",      "dropped"};
    return kNames[static_cast<int>(moment)];
}

struct Scenario {
    Moment moment = Moment::InsideEnroll;
    // A short hang of the enroll call or of the next stop, well within the
    // call bound: the other thread's stops then also land inside the call.
    const char* hung = nullptr;
    int hangMs = 0;
    int eyeMode = Oculant::EYE_BOTH;
    int status = 1;
    SySimImages left = SYSIM_IMAGES_BMP;
    SySimImages right = SYSIM_IMAGES_BMP;
    int delayMs = 0;
    int timeoutSec = 5;
    // How long after a stop or a close this enrollment's completion comes:
    // then it is still on its way when the next capture starts.
    int stopDelayMs = 0;
};

// What earlier captures left for this one, as the library counts it.
struct Owed {
    bool pending = false; // the camera still owes a completion it will give when stopped
    bool lost = false;    // an enrollment whose completion will never come
    bool closed = false;  // a close ended what is owed: the capture waits for it, then enrolls
    bool Any() const { return pending || lost; }
};

struct Result {
    bool ok = false;
    int code = 0;
    int before = 0; // the code before the capture
    bool enrolled = false;
    Clock::duration elapsed{};
    std::string left;
    std::string right;
};

using Outcome = std::pair<bool, int>; // the result and the code after it

// The slack above a capture's own bound: thread start, documents, a stop.
constexpr auto kSlack = 3s;

constexpr int kStatuses[] = {1, 1, 1, 1, 1, 1, -12, 0, 2, INT_MIN};
constexpr SySimImages kImages[] = {SYSIM_IMAGES_BMP, SYSIM_IMAGES_BMP,   SYSIM_IMAGES_BMP,
                                   SYSIM_IMAGES_BMP, SYSIM_IMAGES_EMPTY, SYSIM_IMAGES_NONE};

bool ValidMode(int eyeMode) { return eyeMode >= Oculant::EYE_LEFT && eyeMode <= Oculant::EYE_BOTH; }
bool WantsLeft(int eyeMode) { return eyeMode != Oculant::EYE_RIGHT; }
bool WantsRight(int eyeMode) { return eyeMode != Oculant::EYE_LEFT; }

template <class T, std::size_t N> T Pick(std::mt19937& random, const T (&choices)[N]) {
    return choices[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

const char* EnrollCall(int eyeMode) {
    return eyeMode == Oculant::EYE_LEFT    ? "Sykean_EnrollLeftIris"
           : eyeMode == Oculant::EYE_RIGHT ? "Sykean_EnrollRightIris"
                                           : "Sykean_EnrollBothIris";
}

// --- Step 1: draw a scenario ------------------------------------------------

// Slow moments are budgeted: a capture at the second takes about a second,
// and the capture after a dropped completion waits its whole time-out.
struct Budget {
    int slow;
    int dropped;
};

Moment DrawMoment(std::mt19937& random, Budget& budget) {
    const int roll = std::uniform_int_distribution<int>(0, 999)(random);
    if (roll < 350) {
        return Moment::InsideEnroll;
    }
    if (roll < 650) {
        return Moment::DuringWait;
    }
    if (roll < 850) {
        return Moment::AroundTheTimeOut;
    }
    if (roll < 940) {
        return Moment::Unanswered;
    }
    if (roll < 945 && budget.dropped > 0) {
        --budget.dropped;
        return Moment::Dropped;
    }
    if (budget.slow > 0) {
        --budget.slow;
        return Moment::AtTheSecond;
    }
    return Moment::DuringWait;
}

struct Timing {
    int delayMs;
    int timeoutSec;
};

// The camera's delay and the capture's time-out that make each moment.
Timing DrawTiming(Moment moment, std::mt19937& random) {
    const auto within = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    switch (moment) {
    case Moment::InsideEnroll:
        return {0, 5};
    case Moment::DuringWait:
        return {within(0, 3), 5};
    case Moment::AroundTheTimeOut:
        return {within(0, 2), 0};
    case Moment::AtTheSecond:
        return {within(970, 1030), 1};
    case Moment::Unanswered:
        return {600000, within(0, 99) < 50 ? 0 : -1};
    case Moment::Dropped:
        return {0, 0};
    }
    return {0, 5};
}

Scenario Draw(std::mt19937& random, Budget& budget) {
    std::uniform_int_distribution<int> percent(0, 99);
    Scenario s;
    s.moment = DrawMoment(random, budget);
    s.eyeMode =
        percent(random) < 3 ? Pick(random, {0, 4, -1}) : std::uniform_int_distribution<int>(1, 3)(random);
    s.status = Pick(random, kStatuses);
    s.left = Pick(random, kImages);
    s.right = Pick(random, kImages);
    const Timing timing = DrawTiming(s.moment, random);
    s.delayMs = timing.delayMs;
    s.timeoutSec = timing.timeoutSec;
    if (percent(random) < 10) {
        s.stopDelayMs = std::uniform_int_distribution<int>(1, 40)(random);
    }
    const int hang = percent(random);
    if (hang < 8) {
        s.hung = hang < 5 ? EnrollCall(s.eyeMode) : "Sykean_Stop";
        s.hangMs = std::uniform_int_distribution<int>(5, 40)(random);
    }
    return s;
}

// Now and then a close: after about one capture in fifty, and one in eight
// of those that leave an enrollment owed, whose completion the close causes.
bool DrawAClose(std::mt19937& random, bool owing) {
    return std::uniform_int_distribution<int>(0, 99)(random) < (owing ? 12 : 2);
}

// The capture, as a failed check reports it, with the seed that draws it again.
std::string Describe(int index, const Scenario& s, const Owed& owed, const Result& r, int seed) {
    std::ostringstream text;
    text << "capture " << index << ": " << Name(s.moment) << ", eye mode " << s.eyeMode << ", status "
         << s.status << ", images " << s.left << "/" << s.right << ", delay " << s.delayMs << " ms, time-out "
         << s.timeoutSec << " s" << (s.hung != nullptr ? "; " : "") << (s.hung != nullptr ? s.hung : "")
         << (s.hung != nullptr ? " held " + std::to_string(s.hangMs) + " ms" : "") << ", stop delay "
         << s.stopDelayMs << " ms; owed " << (owed.pending ? "pending " : "") << (owed.lost ? "lost " : "")
         << (owed.closed ? "closed" : "") << "; got " << r.ok << " with code " << r.code << " (before "
         << r.before << "), " << (r.enrolled ? "enrolled" : "no enrollment") << ", "
         << std::chrono::duration_cast<std::chrono::milliseconds>(r.elapsed).count()
         << " ms (OCULANT_STRESS_SEED=" << seed << ")";
    return text.str();
}

// --- Step 2: run it -----------------------------------------------------------

void Script(const Scenario& s) {
    const SySimCompletion how = s.moment == Moment::InsideEnroll ? SYSIM_COMPLETION_INLINE
                                : s.moment == Moment::Dropped    ? SYSIM_COMPLETION_NEVER
                                                                 : SYSIM_COMPLETION_ASYNC;
    SySim_SetCompletion(how, s.delayMs);
    SySim_SetStatus(s.status);
    SySim_SetEyeImages(s.left, s.right);
    SySim_SetStopDelay(s.stopDelayMs);
    if (s.hung != nullptr) {
        SySim_SetHang(s.hung, s.hangMs, 1);
    } else {
        SySim_ReleaseHang();
    }
}

Result RunCapture(Oculant::COculant& reader, const Scenario& s) {
    Script(s);
    Result r;
    r.before = reader.GetLastErrorCode();
    const int enrollments = SySim_EnrollCount();
    Oculant::IrisDataInfo info;
    info.strLeftImagePath = "untouched-left";
    info.strRightImagePath = "untouched-right";
    const Clock::time_point start = Clock::now();
    r.ok = reader.CollectIris(info, s.eyeMode, s.timeoutSec);
    r.elapsed = Clock::now() - start;
    r.code = reader.GetLastErrorCode();
    r.enrolled = SySim_EnrollCount() != enrollments;
    r.left = info.strLeftImagePath;
    r.right = info.strRightImagePath;
    return r;
}

// --- Step 3: the outcomes it allows ---------------------------------------------

// The outcome of the capture's own completion, as the camera scripted it.
Outcome OwnCompletion(const Scenario& s, int before) {
    if (s.status != 1) {
        return {false, ExpectedFailureCode(s.status)};
    }
    const bool leftThere = !WantsLeft(s.eyeMode) || s.left == SYSIM_IMAGES_BMP;
    const bool rightThere = !WantsRight(s.eyeMode) || s.right == SYSIM_IMAGES_BMP;
    return leftThere && rightThere ? Outcome{true, before} : Outcome{false, Oculant::IRIS_ERR_IMAGE_FILE};
}

// Whether the capture may, or must, start its own enrollment.
enum class Enrolls { Never, Maybe, Always };

Enrolls ExpectedEnrollment(const Scenario& s, const Owed& owed) {
    if (!ValidMode(s.eyeMode)) {
        return Enrolls::Never; // the bad mode is found first
    }
    if (owed.closed) {
        return Enrolls::Always; // what the close ended comes, or is lost once its window ends
    }
    if (owed.lost) {
        return Enrolls::Never; // a lost completion never comes
    }
    if (owed.pending && s.timeoutSec <= 0) {
        return Enrolls::Maybe; // the stopped enrollment may or may not have ended at the one look
    }
    return Enrolls::Always; // a stop ends a pending enrollment at once
}

std::set<Outcome> Allowed(const Scenario& s, const Result& r) {
    const Outcome timedOut{false, Oculant::IRIS_ERR_TIMEOUT};
    const Outcome stopped{false, -SYSIM_STATUS_STOPPED};
    if (!ValidMode(s.eyeMode)) {
        return {{false, Oculant::IRIS_ERR_EYE_MODE}};
    }
    if (!r.enrolled) {
        // Gave up on an earlier enrollment's completion, or the other
        // thread's stop came before the enroll call.
        return {timedOut, {false, Oculant::IRIS_ERR_STOPPED}};
    }
    const Outcome own = OwnCompletion(s, r.before);
    switch (s.moment) {
    case Moment::InsideEnroll:
        return {own}; // ended inside the enroll call, before a stop can reach it
    case Moment::DuringWait:
        return {own, stopped}; // or the other thread's stop came first
    case Moment::AroundTheTimeOut:
    case Moment::AtTheSecond:
        return {own, stopped, timedOut}; // or the time-out came first
    case Moment::Unanswered:
        return {stopped, timedOut}; // only a stop or the time-out ends it
    case Moment::Dropped:
        return {timedOut}; // nothing comes, not even for a stop
    }
    return {};
}

// --- Step 4: the checks ---------------------------------------------------------

constexpr const char* kLeftImage = "enroll_left_irisimage_step0.bmp";
constexpr const char* kRightImage = "enroll_right_irisimage_step0.bmp";

// A stop that reached the capture before its enroll call: it makes none.
bool StoppedBeforeItsEnrollment(const Result& r) {
    return !r.ok && !r.enrolled && r.code == Oculant::IRIS_ERR_STOPPED;
}

::testing::AssertionResult EnrolledAsExpected(const Scenario& s, const Owed& owed, const Result& r) {
    const Enrolls expected = ExpectedEnrollment(s, owed);
    if (expected == Enrolls::Maybe || r.enrolled == (expected == Enrolls::Always) ||
        (ValidMode(s.eyeMode) && StoppedBeforeItsEnrollment(r))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << (r.enrolled ? "it started an enrollment, and must not have"
                                                        : "it started no enrollment, and must have");
}

::testing::AssertionResult OutcomeAllowed(const Scenario& s, const Result& r) {
    const std::set<Outcome> allowed = Allowed(s, r);
    if (allowed.count({r.ok, r.code}) == 1) {
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "the outcomes allowed:";
    for (const Outcome& outcome : allowed) {
        failure << " " << outcome.first << " with code " << outcome.second << ";";
    }
    return failure;
}

bool ImagePresent(const char* name) {
    std::error_code error;
    return fs::file_size(ImagesFolder() / name, error) > 0 && !error;
}

void CheckPaths(const Scenario& s, const Result& r, const std::string& where) {
    if (!r.ok) {
        EXPECT_EQ(r.left, "untouched-left") << where;
        EXPECT_EQ(r.right, "untouched-right") << where;
        return;
    }
    static const std::string folder = ImagesFolderText();
    EXPECT_EQ(r.left, WantsLeft(s.eyeMode) ? folder + kLeftImage : "") << where;
    EXPECT_EQ(r.right, WantsRight(s.eyeMode) ? folder + kRightImage : "") << where;
    // Every earlier enrollment had ended before this one started.
    EXPECT_TRUE(!WantsLeft(s.eyeMode) || ImagePresent(kLeftImage)) << where;
    EXPECT_TRUE(!WantsRight(s.eyeMode) || ImagePresent(kRightImage)) << where;
}

bool TimedOut(const Result& r) { return !r.ok && r.code == Oculant::IRIS_ERR_TIMEOUT; }
bool Stopped(const Result& r) { return !r.ok && r.code == -SYSIM_STATUS_STOPPED; }

// The longest the library waits for what a close ended (its close window).
constexpr auto kCloseWindow = 2s;

void CheckDuration(const Scenario& s, const Owed& owed, const Result& r, const std::string& where) {
    const auto timeout = std::chrono::seconds(std::max(s.timeoutSec, 0));
    EXPECT_LT(r.elapsed, timeout + kSlack + (owed.closed ? kCloseWindow : 0s)) << where;
    if (TimedOut(r)) {
        EXPECT_GE(r.elapsed, timeout) << where << ": a time-out never ends early";
    }
    const bool endedByItsOwnCompletion = r.enrolled && !Stopped(r) && !TimedOut(r);
    if (s.moment == Moment::AtTheSecond && endedByItsOwnCompletion) {
        EXPECT_GE(r.elapsed, std::chrono::milliseconds(s.delayMs)) << where << ": it waited for its own";
    }
}

// All of step 4 for one capture. A wrong enrollment or outcome is fatal: the
// captures after it would be judged against a wrong account of what is owed.
void CheckCapture(const Scenario& s, const Owed& owed, const Result& r, const std::string& where) {
    ASSERT_TRUE(EnrolledAsExpected(s, owed, r)) << where;
    ASSERT_TRUE(OutcomeAllowed(s, r)) << where;
    CheckPaths(s, r, where);
    CheckDuration(s, owed, r, where);
}

// --- Between captures ----------------------------------------------------------

// What this capture leaves for the next one.
Owed After(const Scenario& s, const Owed& owed, const Result& r) {
    Owed next;
    // A capture stopped before its enroll call wrote nothing owed off.
    next.lost = r.enrolled ? s.moment == Moment::Dropped
                           : owed.lost && (!ValidMode(s.eyeMode) || StoppedBeforeItsEnrollment(r));
    // A close's completions not yet waited for are still owed as its.
    next.closed = !r.enrolled && owed.closed;
    return next;
}

// The one race the design accepts: a completion that comes after its capture
// gave up on it can be taken for the next capture's. The test does not start
// a capture inside that moment.
void WaitOutAGivenUpCompletion(const Scenario& s, const Result& r, const std::string& where) {
    const bool gaveUp = ValidMode(s.eyeMode) && !r.enrolled;
    if (gaveUp && SySim_WaitIdle(0) == 0) {
        ASSERT_EQ(SySim_WaitIdle(30000), 1) << where;
    }
}

// Every code a capture here can leave.
std::set<int> CodeUniverse() {
    std::set<int> codes{0,
                        Oculant::IRIS_ERR_EYE_MODE,
                        Oculant::IRIS_ERR_IMAGE_FILE,
                        Oculant::IRIS_ERR_TIMEOUT,
                        Oculant::IRIS_ERR_STOPPED,
                        -SYSIM_STATUS_STOPPED};
    for (int status : kStatuses) {
        if (status != 1) {
            codes.insert(ExpectedFailureCode(status));
        }
    }
    return codes;
}

// What the run covered.
struct Tally {
    int succeeded = 0;
    int withOwed = 0;    // captures that started with a completion owed
    int closedOwing = 0; // closes that ended an enrollment owed
};

// The reader, the threads that stop and read beside it, and what they saw.
class StressTest : public CameraTest {
  protected:
    void SetUp() override {
        Camera::SetUp();
        ClearImages();
        m_reader = std::make_unique<Oculant::COculant>();
    }
    void TearDown() override {
        StopHelpers(); // before the reader goes, also after a failed assertion
        m_reader.reset();
        SettleCamera(30000);
    }

    // The camera draws its pictures on first use, slowly under valgrind;
    // that belongs to no capture's bound, so a first capture takes it.
    void InitAndWarmUp() {
        ASSERT_TRUE(m_reader->InitIris(0));
        SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
        Oculant::IrisDataInfo warmUp;
        ASSERT_TRUE(m_reader->CollectIris(warmUp, Oculant::EYE_BOTH, 60));
    }

    // A close, which ends whatever is owed, and the initialisation after it;
    // the next capture starts at once, while the completions the close
    // caused may still be on their way.
    void CloseAndInitAgain(const std::string& where) {
        ASSERT_TRUE(m_reader->CleanUp()) << where;
        ASSERT_TRUE(m_reader->InitIris(0)) << where;
    }

    void StartHelpers(int seed) {
        m_stopper = std::thread([this, seed] {
            std::mt19937 pace(static_cast<std::mt19937::result_type>(seed) + 1);
            while (m_running.load()) {
                if (!m_reader->StopCollect()) {
                    m_strangeCode = -2; // the camera accepts every stop here
                }
                ++m_stops;
                std::this_thread::sleep_for(
                    std::chrono::microseconds(pace() % 12000)); // pacing a load, not syncing
            }
        });
        m_watcher = std::thread([this, universe = CodeUniverse()] {
            while (m_running.load()) {
                const int code = m_reader->GetLastErrorCode();
                if (universe.count(code) == 0) {
                    m_strangeCode = code;
                }
                ++m_reads;
                std::this_thread::yield();
            }
        });
    }

    void StopHelpers() {
        m_running = false;
        if (m_stopper.joinable()) {
            m_stopper.join();
        }
        if (m_watcher.joinable()) {
            m_watcher.join();
        }
    }

    void Report(int captures, const Tally& tally) const {
        std::printf("stress: %d captures, %d succeeded, %d with a completion owed, %d closes that ended one, "
                    "%lld stops, %lld reads\n",
                    captures, tally.succeeded, tally.withOwed, tally.closedOwing, m_stops.load(),
                    m_reads.load());
    }

    std::unique_ptr<Oculant::COculant> m_reader;
    std::atomic<bool> m_running{true};
    std::atomic<long long> m_stops{0};
    std::atomic<long long> m_reads{0};
    std::atomic<int> m_strangeCode{-1};
    std::thread m_stopper;
    std::thread m_watcher;
};

TEST_F(StressTest, CapturesAtRandomMomentsWithStopsAndReadsOnOtherThreads) {
    const int captures = EnvInt("OCULANT_STRESS_CAPTURES", 4000);
    const int seed = EnvInt("OCULANT_STRESS_SEED", 1);
    std::printf("stress: %d captures, seed %d\n", captures, seed);
    ASSERT_NO_FATAL_FAILURE(InitAndWarmUp());
    StartHelpers(seed);

    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    Budget budget{std::max(1, captures / 300), std::max(1, captures / 500)};
    Owed owed;
    Tally tally;
    for (int i = 0; i < captures && !HasFailure(); ++i) {
        const Scenario s = Draw(random, budget);
        owed.pending = SySim_WaitIdle(0) == 0;
        const Result r = RunCapture(*m_reader, s);
        const std::string where = Describe(i, s, owed, r, seed);
        ASSERT_NO_FATAL_FAILURE(CheckCapture(s, owed, r, where));
        tally.succeeded += r.ok;
        tally.withOwed += owed.Any();

        owed = After(s, owed, r);
        ASSERT_NO_FATAL_FAILURE(WaitOutAGivenUpCompletion(s, r, where));
        // The first capture that leaves one owed is always closed after, so
        // that even a short run closes one.
        const bool owing = owed.Any() || SySim_WaitIdle(0) == 0;
        if (DrawAClose(random, owing) || (owing && tally.closedOwing == 0)) {
            ASSERT_NO_FATAL_FAILURE(CloseAndInitAgain(where));
            owed.closed = owed.closed || owing;
            tally.closedOwing += owed.closed;
        }
    }
    StopHelpers();
    m_reader->CleanUp(); // ends an enrollment left unanswered
    EXPECT_EQ(m_strangeCode.load(), -1)
        << "GetLastErrorCode or StopCollect gave something no capture can produce";
    Report(captures, tally);
    EXPECT_GT(tally.succeeded, 0);
    EXPECT_GT(tally.withOwed, 0);
    EXPECT_GT(tally.closedOwing, 0);
}

} // namespace
