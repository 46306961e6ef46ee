// A stop ends the capture it was meant for, in whatever phase it came, and a
// refused one ends nothing; a stop or a close from another thread ends a run
// by the camera's failed completion; and a reader destroyed while another
// thread is inside a call on it.
#include "Oculant.h"
#include "SyUIrisSim.h"
#include "camera_fixture.h"
#include "capture_fixture.h"
#include "oculant_c.h"
#include "sim_calls.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <random>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The phase of the capture the stop comes in.
enum class Phase {
    Documents,     // while the camera document is being sent
    EarlierWait,   // while the capture waits for an earlier capture's completion
    InsideEnroll,  // while the enroll call runs
    WaitForItsOwn, // after the enroll call, while the capture waits
};

const char* Name(Phase phase) {
    static const char* const kNames[] = {"during the documents", "in the wait for an earlier completion",
                                         "inside the enroll call", "during the wait"};
    return kNames[static_cast<int>(phase)];
}

struct StopCase {
    Phase phase;
    int code; // the capture's code: stopped before its enrollment, or the camera's stop status
    bool enrolls;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << Name(c.phase); }

struct StoppedCapture {
    Outcome outcome;
    int stopResult; // 1 true, 0 false, -1 not called
};

// A reader initialised on a reset camera, with a record that holds an
// earlier capture.
class StopTest : public CaptureTest, public ::testing::WithParamInterface<StopCase> {
  protected:
    void SetUp() override {
        CaptureTest::SetUp();
        Init();
    }
    void TearDown() override {
        SySim_ReleaseHang();
        reader->CleanUp();
        reader.reset();
        SettleCamera(20000);
    }

    // A capture during which another thread calls StopCollect once the
    // camera has received the enroll call.
    StoppedCapture CaptureAndStopFromAnotherThread(int eyeMode, int timeoutSec) {
        std::atomic<int> stopResult{-1};
        std::thread stopper([&] {
            if (WaitForEnrollCall(30s)) {
                stopResult = reader->StopCollect() ? 1 : 0;
            }
        });
        const Outcome outcome = Capture(eyeMode, timeoutSec);
        stopper.join();
        return {outcome, stopResult.load()};
    }
};

// Each phase is reached by a call the camera holds (or a wait that lasts);
// the camera would otherwise complete the capture with success 300 ms
// after its enroll call, so a stop that is lost shows as a capture that
// succeeds.
TEST_P(StopTest, TheStoppedCaptureFailsAndNeverSucceeds) {
    const StopCase c = GetParam();
    const char* awaited = nullptr; // the call that marks the phase, once recorded
    switch (c.phase) {
    case Phase::Documents:
        ASSERT_EQ(SySim_SetHang("Sykean_SetCameraParams", 1500, 1), 1);
        break;
    case Phase::EarlierWait: {
        // An earlier capture gives up at once on an enrollment that then
        // ignores the stop meant for it: the next capture waits its time-out.
        SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 600000);
        SySim_SetFault(SYSIM_FAULT_SILENT_STOP);
        Oculant::IrisDataInfo earlier;
        ASSERT_FALSE(reader->CollectIris(earlier, Oculant::EYE_BOTH, 0));
        SySim_SetFault(SYSIM_FAULT_NONE);
        awaited = "Sykean_Stop";
        break;
    }
    case Phase::InsideEnroll:
        ASSERT_EQ(SySim_SetHang("Sykean_EnrollBothIris", 1500, 1), 1);
        break;
    case Phase::WaitForItsOwn:
        SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 600000);
        awaited = "Sykean_EnrollBothIris";
        break;
    }
    if (c.phase != Phase::WaitForItsOwn) {
        SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 300);
    }
    const int from = SySim_CallCount();
    const int enrollments = SySim_EnrollCount();

    Oculant::IrisDataInfo info;
    info.strLeftImagePath = "untouched";
    auto capture =
        std::async(std::launch::async, [&] { return reader->CollectIris(info, Oculant::EYE_BOTH, 20); });
    if (awaited != nullptr) {
        ASSERT_TRUE(WaitForCall(awaited, from, 20s)) << "the capture never reached " << awaited;
    } else {
        ASSERT_EQ(SySim_WaitHeld(1, 20000), 1) << "the capture never reached the held call";
    }
    EXPECT_TRUE(reader->StopCollect());

    ASSERT_EQ(capture.wait_for(30s), std::future_status::ready);
    EXPECT_FALSE(capture.get()) << "a stopped capture must not succeed";
    EXPECT_EQ(reader->GetLastErrorCode(), c.code);
    EXPECT_EQ(info.strLeftImagePath, "untouched");
    EXPECT_EQ(SySim_EnrollCount() - enrollments, c.enrolls ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, StopTest,
                         ::testing::Values(StopCase{Phase::Documents, Oculant::IRIS_ERR_STOPPED, false},
                                           StopCase{Phase::EarlierWait, Oculant::IRIS_ERR_STOPPED, false},
                                           StopCase{Phase::InsideEnroll, -SYSIM_STATUS_STOPPED, true},
                                           StopCase{Phase::WaitForItsOwn, -SYSIM_STATUS_STOPPED, true}));

TEST_F(StopTest, AStopWhileNoCaptureRunsChangesNothingOfTheNext) {
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 50);
    ASSERT_TRUE(reader->StopCollect());
    Oculant::IrisDataInfo info;
    EXPECT_TRUE(reader->CollectIris(info, Oculant::EYE_BOTH, 20)) << "code " << reader->GetLastErrorCode();
}

TEST_F(StopTest, ARefusedStopOfTheDocumentsPhaseStopsNothing) {
    ASSERT_EQ(SySim_SetHang("Sykean_SetCameraParams", 1500, 1), 1);
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 50);
    SySim_SetNextResult("Sykean_Stop", -7);
    Oculant::IrisDataInfo info;
    auto capture =
        std::async(std::launch::async, [&] { return reader->CollectIris(info, Oculant::EYE_BOTH, 20); });
    ASSERT_EQ(SySim_WaitHeld(1, 20000), 1);
    EXPECT_FALSE(reader->StopCollect());
    ASSERT_EQ(capture.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(capture.get()) << "the host was told the stop failed";
}

// --- A stop or a close from another thread during a run ----------------------

TEST_F(StopTest, StopCollectDuringARunLetsTheCameraEndIt) {
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 600000);
    const StoppedCapture run = CaptureAndStopFromAnotherThread(Oculant::EYE_BOTH, 600);
    const Outcome& outcome = run.outcome;
    EXPECT_EQ(run.stopResult, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(reader->GetLastErrorCode(), -SYSIM_STATUS_STOPPED)
        << "the camera's status for a stopped enrollment";
    EXPECT_LT(outcome.elapsed, 60s);
    ExpectRecordUntouched();
}

TEST_F(StopTest, ARefusedStopCollectDoesNotEndTheRun) {
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 1000);
    SySim_SetResult("Sykean_Stop", -6);
    const StoppedCapture run = CaptureAndStopFromAnotherThread(Oculant::EYE_RIGHT, 30);
    const Outcome& outcome = run.outcome;
    EXPECT_EQ(run.stopResult, 0);
    EXPECT_TRUE(outcome.ok) << "still ended by the camera's completion";
    EXPECT_EQ(reader->GetLastErrorCode(), 6) << "recorded by StopCollect, kept by the successful run";
}

TEST_F(StopTest, CleanUpDuringARunEndsItByTheCamerasFailedCompletion) {
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 600000);
    std::atomic<int> closed{-1};
    std::thread closer([&] {
        if (WaitForEnrollCall(30s)) {
            closed = reader->CleanUp() ? 1 : 0;
        }
    });
    const Outcome outcome = Capture(Oculant::EYE_LEFT, 60);
    closer.join();
    EXPECT_EQ(closed.load(), 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(reader->GetLastErrorCode(), -SYSIM_STATUS_STOPPED) << "its own completion, not the time-out";
    EXPECT_LT(outcome.elapsed, 30s);
}

// --- Destroying a reader under a call of another thread -----------------------

TEST(DestroyDuringACallTest, AtRandomMomentsOfACaptureNoCrashAndTheCallReturns) {
    SySim_Reset();
    fs::remove_all(ImagesFolder());
    const int rounds = EnvInt("OCULANT_DESTROY_ROUNDS", 2000);
    std::mt19937 random(7);
    int ended = 0;
    for (int i = 0; i < rounds; ++i) {
        SySim_Reset(); // a short record; the init below registers the handlers again
        SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, static_cast<int>(random() % 4));
        oculant_reader* reader = oculant_reader_create();
        ASSERT_NE(reader, nullptr);
        // The handlers, so that what a destroyed reader leaves owed is paid.
        ASSERT_EQ(oculant_init(reader, 0), 1) << "round " << i;
        const int from = SySim_CallCount();
        std::atomic<int> result{-1};
        std::thread capture([&] { result = oculant_collect(reader, OCULANT_EYE_BOTH, 5); });
        // Inside the call once the camera has its first call; then a moment
        // more, drawn at random (pacing, not synchronisation).
        const Clock::time_point deadline = Clock::now() + 20s;
        while (SySim_CallCount() == from && Clock::now() < deadline) {
            std::this_thread::yield();
        }
        if (SySim_CallCount() == from) {
            capture.detach(); // stuck before its first SDK call: nothing here can end it
            FAIL() << "round " << i << ": the capture made no SDK call";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        oculant_reader_destroy(reader);
        capture.join();
        EXPECT_TRUE(result.load() == 0 || result.load() == 1) << "round " << i;
        ended += result.load() == 0 ? 1 : 0;
        ASSERT_EQ(SySim_WaitIdle(20000), 1) << "round " << i;
    }
    std::printf("destroyed %d readers under a capture, %d of the captures ended by it\n", rounds, ended);
    SySim_Reset();
    fs::remove_all(ImagesFolder());
}

TEST(DestroyDuringACallTest, AWaitingCaptureEndsStoppedAndDestroyReturnsSoon) {
    SySim_Reset();
    SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0);
    oculant_reader* reader = oculant_reader_create();
    ASSERT_EQ(oculant_init(reader, 0), 1); // its close settles what earlier readers left owed
    const int from = SySim_CallCount();
    std::atomic<int> result{-1};
    std::thread capture([&] { result = oculant_collect(reader, OCULANT_EYE_BOTH, 600); });
    if (!WaitForCall("Sykean_EnrollBothIris", from, 20s)) {
        capture.detach(); // stuck before its enroll call: nothing here can end it
        FAIL() << "the capture never made its enroll call";
    }
    const Clock::time_point start = Clock::now();
    oculant_reader_destroy(reader);
    EXPECT_LT(Clock::now() - start, 5s) << "not the capture's 600 s";
    // Its thread stores the result after the call has left the library,
    // which is all that destroy waits for.
    capture.join();
    EXPECT_EQ(result.load(), 0);
    const auto names = RecordedNames();
    EXPECT_EQ(names.back(), "Sykean_Stop") << "the camera is asked to stop";
    SySim_Reset();
}

} // namespace
