// oculant_collect_async through the real DLL: what it refuses at once, what
// its `done` is told and where it runs, a stop at each phase, what `done`
// may do with the reader, and a chain of captures each started from the
// `done` of the one before (OCULANT_CHAIN_CAPTURES of them, default 2000).
#include "SyUIrisSim.h"
#include "camera_fixture.h"
#include "oculant_c.h"
#include "sim_calls.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Far above any capture here: a `done` that does not come within it never
// will.
constexpr auto kDeadline = 60s;

// What each `done` was told, in order, and on which thread; `then` runs
// inside `done`, after the call is counted.
struct DoneLog {
    struct Call {
        oculant_reader* reader;
        int captured;
        int code;
        std::thread::id thread;
        std::string leftPath;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Call> calls;                   // mutex
    std::size_t finished = 0;                  // mutex: the `done` calls that returned
    std::function<void(oculant_reader*)> then; // set before the capture starts

    static void Done(oculant_reader* reader, int captured, int code, void* context) {
        auto* log = static_cast<DoneLog*>(context);
        Call call{reader, captured, code, std::this_thread::get_id(), {}};
        // Read inside `done`, as the header allows.
        call.leftPath.resize(oculant_image_path_utf8(reader, OCULANT_EYE_LEFT, nullptr, 0) + 1);
        call.leftPath.resize(
            oculant_image_path_utf8(reader, OCULANT_EYE_LEFT, call.leftPath.data(), call.leftPath.size()));
        {
            const std::lock_guard<std::mutex> lock(log->mutex);
            log->calls.push_back(call);
        }
        if (log->then) {
            log->then(reader);
        }
        // Last: a waiter may destroy the log once it sees the count.
        const std::lock_guard<std::mutex> lock(log->mutex);
        ++log->finished;
        log->changed.notify_all();
    }

    // True once `count` calls came.
    bool WaitFor(std::size_t count, std::chrono::steady_clock::duration within = kDeadline) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, within, [&] { return calls.size() >= count; });
    }
    // True once `count` calls returned from `done`, `then` and all.
    bool WaitFinished(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kDeadline, [&] { return finished >= count; });
    }
    std::size_t Count() {
        const std::lock_guard<std::mutex> lock(mutex);
        return calls.size();
    }
    Call At(std::size_t index) {
        const std::lock_guard<std::mutex> lock(mutex);
        return calls.at(index);
    }
};

class CollectAsyncTest : public CameraTest {
  protected:
    void SetUp() override {
        Camera::SetUp();
        SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 20);
        reader = oculant_reader_create();
        ASSERT_NE(reader, nullptr);
    }
    void TearDown() override {
        // Returns once every `done` of the reader has.
        oculant_reader_destroy(reader);
        Camera::TearDown();
    }

    int Start(int eyeMode = OCULANT_EYE_BOTH, int timeoutSec = 20) {
        return oculant_collect_async(reader, eyeMode, timeoutSec, &DoneLog::Done, &log);
    }

    oculant_reader* reader = nullptr;
    DoneLog log;
};

TEST_F(CollectAsyncTest, RefusalsReturnAtOnceWithTheCodeAndNoDone) {
    EXPECT_EQ(oculant_collect_async(nullptr, OCULANT_EYE_BOTH, 5, &DoneLog::Done, &log), 0);
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(oculant_last_error(reader), OCULANT_ERR_NOT_INITIALISED);

    ASSERT_EQ(oculant_init(reader, 0), 1);
    EXPECT_EQ(oculant_collect_async(reader, OCULANT_EYE_BOTH, 5, nullptr, &log), 0);
    EXPECT_EQ(oculant_last_error(reader), OCULANT_ERR_ARGUMENT);

    // While one capture runs, another (either kind) and an init are busy.
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 60000);
    const int from = SySim_CallCount();
    ASSERT_EQ(Start(OCULANT_EYE_LEFT, 60), 1);
    ASSERT_TRUE(WaitForCall("Sykean_EnrollLeftIris", from, 30s));
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(oculant_last_error(reader), OCULANT_ERR_BUSY);
    EXPECT_EQ(oculant_collect(reader, OCULANT_EYE_BOTH, 5), 0);
    EXPECT_EQ(oculant_last_error(reader), OCULANT_ERR_BUSY);
    EXPECT_EQ(oculant_init(reader, 0), 0);
    EXPECT_EQ(oculant_last_error(reader), OCULANT_ERR_BUSY);
    EXPECT_EQ(log.Count(), 0u);

    ASSERT_EQ(oculant_stop(reader), 1);
    ASSERT_TRUE(log.WaitFor(1));
    EXPECT_FALSE(log.WaitFor(2, 300ms)) << "a refused capture's done came";
}

TEST_F(CollectAsyncTest, ReturnsWhileTheSdkHoldsTheCaptureAndDoneComesOnceOnAnotherThread) {
    ASSERT_EQ(oculant_init(reader, 0), 1);
    ASSERT_EQ(SySim_SetHang("Sykean_EnrollBothIris", -1, 1), 1);
    ASSERT_EQ(Start(), 1) << "code " << oculant_last_error(reader);
    // Had the start blocked, the enroll call would be held now with no one
    // here to release it.
    ASSERT_EQ(SySim_WaitHeld(1, 30000), 1);
    EXPECT_EQ(log.Count(), 0u);
    SySim_ReleaseHang();

    ASSERT_TRUE(log.WaitFor(1));
    const DoneLog::Call done = log.At(0);
    EXPECT_EQ(done.reader, reader);
    EXPECT_EQ(done.captured, 1);
    EXPECT_EQ(done.code, 0);
    EXPECT_NE(done.thread, std::this_thread::get_id());
    EXPECT_EQ(done.leftPath, (ImagesFolder() / "enroll_left_irisimage_step0.bmp").u8string())
        << "the paths are the capture's inside done";
    ASSERT_EQ(SySim_WaitIdle(10000), 1);
    EXPECT_FALSE(log.WaitFor(2, 300ms)) << "a second done";
}

// A stop at each phase ends the capture as it ends a blocking one.
struct StopCase {
    const char* name;
    const char* held;      // the SDK call held when the stop comes, or null
    const char* madeFirst; // the SDK call made before the stop comes, or null
    int code;              // 0: the stopped status or OCULANT_ERR_STOPPED, by the race
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class AsyncStopTest : public CollectAsyncTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(AsyncStopTest, EndsTheCaptureWithTheBlockingCapturesCode) {
    const StopCase c = GetParam();
    ASSERT_EQ(oculant_init(reader, 0), 1);
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 60000);
    if (c.held != nullptr) {
        ASSERT_EQ(SySim_SetHang(c.held, -1, 1), 1);
    }
    const int enrollments = SySim_EnrollCount();
    const int from = SySim_CallCount();
    ASSERT_EQ(Start(OCULANT_EYE_BOTH, 60), 1);
    if (c.held != nullptr) {
        ASSERT_EQ(SySim_WaitHeld(1, 30000), 1);
    }
    if (c.madeFirst != nullptr) {
        ASSERT_TRUE(WaitForCall(c.madeFirst, from, 30s));
    }
    // With nothing awaited the stop races the capture's thread from its
    // start: the capture is the stop's whichever phase it has reached.
    EXPECT_EQ(oculant_stop(reader), 1);
    SySim_ReleaseHang();
    ASSERT_TRUE(log.WaitFor(1));
    const DoneLog::Call done = log.At(0);
    EXPECT_EQ(done.captured, 0);
    if (c.code != 0) {
        EXPECT_EQ(done.code, c.code);
    } else {
        EXPECT_TRUE(done.code == OCULANT_ERR_STOPPED || done.code == -SYSIM_STATUS_STOPPED)
            << "code " << done.code;
    }
    if (done.code == OCULANT_ERR_STOPPED) {
        EXPECT_EQ(SySim_EnrollCount(), enrollments) << "it made its enroll call";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Phases, AsyncStopTest,
    ::testing::Values(
        StopCase{"BeforeTheEnrollCall", "Sykean_SetIrisParams", nullptr, OCULANT_ERR_STOPPED},
        StopCase{"InsideTheEnrollCall", "Sykean_EnrollBothIris", nullptr, -SYSIM_STATUS_STOPPED},
        StopCase{"DuringTheEnrollment", nullptr, "Sykean_EnrollBothIris", -SYSIM_STATUS_STOPPED},
        StopCase{"RightAfterTheStart", nullptr, nullptr, 0}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST_F(CollectAsyncTest, DoneMayStopCleanUpAndStartTheNextCapture) {
    ASSERT_EQ(oculant_init(reader, 0), 1);
    std::vector<int> results; // the first done's alone
    std::atomic<bool> first{true};
    log.then = [&](oculant_reader* r) {
        if (!first.exchange(false)) {
            return;
        }
        results.push_back(oculant_stop(r));
        results.push_back(oculant_cleanup(r));
        results.push_back(oculant_init(r, 0));
        results.push_back(oculant_collect_async(r, OCULANT_EYE_RIGHT, 20, &DoneLog::Done, &log));
    };
    ASSERT_EQ(Start(OCULANT_EYE_LEFT), 1);
    ASSERT_TRUE(log.WaitFinished(2));
    EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 1})) << "stop, cleanup, init, the next capture";
    EXPECT_EQ(log.At(0).captured, 1);
    EXPECT_EQ(log.At(1).captured, 1) << "code " << log.At(1).code;
    EXPECT_NE(log.At(0).thread, log.At(1).thread) << "each done on its capture's thread";
}

// A stop the SDK is slow to answer, made for one capture: that capture
// completes meanwhile and its `done` starts the next at once. The stop
// reaches the camera while the next capture runs, so that capture waits for
// its answer before enrolling, and is not stopped.
TEST_F(CollectAsyncTest, AStopSlowInTheSdkEndsNoCaptureStartedAfterTheOneItWasMadeFor) {
    ASSERT_EQ(oculant_init(reader, 0), 1);
    // The first completes at 200 ms, before the stop held for 300 ms reaches
    // the camera; the next, had it enrolled at once, would complete at 400.
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 200);
    std::atomic<bool> first{true};
    log.then = [&](oculant_reader* r) {
        if (first.exchange(false)) {
            EXPECT_EQ(oculant_collect_async(r, OCULANT_EYE_RIGHT, 20, &DoneLog::Done, &log), 1);
        }
    };
    const int from = SySim_CallCount();
    ASSERT_EQ(Start(OCULANT_EYE_LEFT), 1);
    ASSERT_TRUE(WaitForCall("Sykean_EnrollLeftIris", from, 30s));
    ASSERT_EQ(SySim_SetHang("Sykean_Stop", 300, 1), 1);
    EXPECT_EQ(oculant_stop(reader), 1);
    ASSERT_TRUE(log.WaitFinished(2));
    // The first is the stop's whenever it lands; the next is never.
    EXPECT_EQ(log.At(1).captured, 1) << "code " << log.At(1).code << ": the next capture was stopped";
}

// The reader destroyed inside `done`, or on another thread while the
// capture runs: `done` comes once, and the destruction returns after it.
TEST_F(CollectAsyncTest, DoneMayDestroyTheReader) {
    ASSERT_EQ(oculant_init(reader, 0), 1);
    log.then = [](oculant_reader* r) { oculant_reader_destroy(r); };
    ASSERT_EQ(Start(), 1);
    ASSERT_TRUE(log.WaitFinished(1));
    EXPECT_EQ(log.At(0).captured, 1);
    // Gone: TearDown must not destroy it again.
    reader = oculant_reader_create();
    ASSERT_NE(reader, nullptr);
}

// After `done` destroyed its reader, a reader it makes is any other: the
// allocator may hand it the freed one's address, and its destruction there
// must still end its capture and return only after that capture's `done`.
TEST_F(CollectAsyncTest, AReaderMadeInsideDoneAfterItsDestructionIsDestroyedThereAsAnyOther) {
    ASSERT_EQ(oculant_init(reader, 0), 1);
    DoneLog second;
    std::mutex mutex;
    bool started = false;           // mutex
    std::size_t doneBeforeEnd = 0u; // mutex: the second `done` calls when its destruction returned
    log.then = [&](oculant_reader* r) {
        oculant_reader_destroy(r);
        oculant_reader* again = oculant_reader_create();
        if (again == nullptr) {
            return;
        }
        SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0);
        const int from = SySim_CallCount();
        const bool began = oculant_collect_async(again, OCULANT_EYE_BOTH, 60, &DoneLog::Done, &second) == 1;
        if (began) {
            (void)WaitForCall("Sykean_EnrollBothIris", from, 30s);
        }
        oculant_reader_destroy(again);
        const std::lock_guard<std::mutex> lock(mutex);
        started = began;
        doneBeforeEnd = second.Count();
    };
    ASSERT_EQ(Start(), 1);
    // Destroyed by `done`: TearDown must not destroy it again, even when a
    // wait below fails.
    reader = nullptr;
    ASSERT_TRUE(log.WaitFinished(1));
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ASSERT_TRUE(started);
        EXPECT_EQ(doneBeforeEnd, 1u) << "the destruction returned before its capture's done";
    }
    ASSERT_TRUE(second.WaitFinished(1));
    EXPECT_EQ(second.At(0).code, OCULANT_ERR_BUSY);
}

TEST_F(CollectAsyncTest, ADestructionOnAnotherThreadEndsTheCaptureAndReturnsAfterItsDone) {
    ASSERT_EQ(oculant_init(reader, 0), 1);
    SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0);
    const int from = SySim_CallCount();
    std::mutex mutex;
    bool destroyed = false; // mutex
    bool doneSawDestroyed = true;
    log.then = [&](oculant_reader*) {
        const std::lock_guard<std::mutex> lock(mutex);
        doneSawDestroyed = destroyed;
    };
    ASSERT_EQ(Start(OCULANT_EYE_BOTH, 60), 1);
    ASSERT_TRUE(WaitForCall("Sykean_EnrollBothIris", from, 30s));
    oculant_reader_destroy(reader);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        destroyed = true;
    }
    ASSERT_EQ(log.Count(), 1u) << "the destruction returned before done";
    EXPECT_FALSE(doneSawDestroyed);
    EXPECT_EQ(log.At(0).captured, 0);
    EXPECT_EQ(log.At(0).code, OCULANT_ERR_BUSY);
    reader = oculant_reader_create();
    ASSERT_NE(reader, nullptr);
}

// Each capture started from the `done` of the one before, until the count
// is reached: every one is told once, in order, and the last `done` leaves
// nothing running.
TEST_F(CollectAsyncTest, AChainOfCapturesEachStartedInsideTheDoneBefore) {
    const int kCaptures = EnvInt("OCULANT_CHAIN_CAPTURES", 2000);
    ASSERT_EQ(oculant_init(reader, 0), 1);
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    SySim_SetRecording(0);
    std::atomic<int> refused{0};
    std::atomic<int> lastRefusal{0};
    log.then = [&](oculant_reader* r) {
        // Only this chain's `done` writes it, one at a time.
        if (log.Count() < static_cast<std::size_t>(kCaptures) &&
            oculant_collect_async(r, OCULANT_EYE_LEFT, 20, &DoneLog::Done, &log) != 1) {
            ++refused;
            lastRefusal = oculant_last_error(r);
        }
    };
    ASSERT_EQ(Start(OCULANT_EYE_LEFT), 1);
    ASSERT_TRUE(log.WaitFor(static_cast<std::size_t>(kCaptures), 300s))
        << log.Count() << " done, " << refused.load() << " refused (the last refusal's code "
        << lastRefusal.load() << ")";
    ASSERT_EQ(SySim_WaitIdle(10000), 1);
    EXPECT_EQ(refused.load(), 0);
    EXPECT_FALSE(log.WaitFor(static_cast<std::size_t>(kCaptures) + 1, 300ms)) << "a done too many";
    for (std::size_t i = 0; i < static_cast<std::size_t>(kCaptures); ++i) {
        const DoneLog::Call done = log.At(i);
        ASSERT_EQ(done.captured, 1) << "capture " << i << ", code " << done.code;
    }
}

} // namespace
