// Readers that come and go, completions that come too late, and memory that
// runs out in the middle of a capture.

#include "Oculant.h"
#include "SyUIrisSim.h"
#include "camera_fixture.h"
#include "sim_calls.h"
#include "test_allocator.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>

namespace {

class LifetimeTest : public CameraTest {
  protected:
    void TearDown() override {
        FailNextLargeAllocation(AllocationFailure::None);
        Camera::TearDown();
    }
};

TEST_F(LifetimeTest, ACompletionAfterTheReaderWasDestroyedReachesNoOtherReader) {
    {
        Oculant::COculant reader;
        ASSERT_TRUE(reader.InitIris(0));
        SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 300);
        SySim_SetStatus(-12);
        Oculant::IrisDataInfo info;
        ASSERT_FALSE(reader.CollectIris(info, Oculant::EYE_BOTH, 0))
            << "times out at once, the camera owes it";
    }
    // Registered in the first reader's place before the completion comes.
    Oculant::COculant later;
    ASSERT_EQ(SySim_WaitIdle(10000), 1);
    const auto calls = RecordedCalls();
    ASSERT_EQ(calls.back().name, "completion") << "the handler was called after the reader had gone";
    EXPECT_EQ(later.GetLastErrorCode(), 0) << "the failure was owed to the first reader's capture";

    ASSERT_TRUE(later.InitIris(0));
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    SySim_SetStatus(1);
    Oculant::IrisDataInfo info;
    EXPECT_TRUE(later.CollectIris(info, Oculant::EYE_BOTH, 5)) << "its own capture is its own";
    EXPECT_EQ(later.GetLastErrorCode(), 0);
}

// A reader whose capture timed out while the camera owes its completion,
// destroyed without a close.
void DestroyedOwing(int delayMs) {
    Oculant::COculant reader;
    ASSERT_TRUE(reader.InitIris(0));
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, delayMs);
    SySim_SetStatus(1);
    Oculant::IrisDataInfo info;
    ASSERT_FALSE(reader.CollectIris(info, Oculant::EYE_BOTH, 0));
}

TEST_F(LifetimeTest, ANewReaderWaitsForWhatTheCameraStillOwedTheOldOne) {
    DestroyedOwing(600);
    Oculant::COculant later;
    SySim_SetNextResult("Sykean_CloseIris", -1); // the close cannot end it
    ASSERT_TRUE(later.InitIris(0));
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 300);
    SySim_SetStatus(-7);
    Oculant::IrisDataInfo info;
    EXPECT_FALSE(later.CollectIris(info, Oculant::EYE_BOTH, 10)) << "the old reader's success is not its own";
    EXPECT_EQ(later.GetLastErrorCode(), 7);
}

TEST_F(LifetimeTest, ACompletionThatCameWhileNoReaderExistedIsOwedToNobody) {
    DestroyedOwing(100);
    ASSERT_EQ(SySim_WaitIdle(10000), 1);
    Oculant::COculant later;
    SySim_SetNextResult("Sykean_CloseIris", -1);
    ASSERT_TRUE(later.InitIris(0));
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    const int from = SySim_CallCount();
    Oculant::IrisDataInfo info;
    EXPECT_TRUE(later.CollectIris(info, Oculant::EYE_BOTH, 5));
    const auto names = RecordedNames();
    EXPECT_EQ(std::count(names.begin() + from, names.end(), "Sykean_Stop"), 0)
        << "nothing to stop or wait for";
}

// Readers that time out, maybe close the device, and are destroyed at random
// moments around their late completions: before, while and after the
// camera's thread handles them. OCULANT_LIFETIME_READERS sets how many.
TEST_F(LifetimeTest, ReadersDestroyedAroundTheirLateCompletions) {
    const int readers = EnvInt("OCULANT_LIFETIME_READERS", 2000);
    std::mt19937 random(7);
    SySim_SetRecording(0);
    int timedOut = 0;
    for (int i = 0; i < readers; ++i) {
        auto reader = std::make_unique<Oculant::COculant>();
        ASSERT_TRUE(reader->InitIris(0));
        SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, std::uniform_int_distribution<int>(0, 2)(random));
        Oculant::IrisDataInfo info;
        timedOut += reader->CollectIris(info, Oculant::EYE_BOTH, 0) ? 0 : 1;
        if (random() % 2 == 0) {
            reader->CleanUp(); // the close ends the owed enrollment at once
        }
        // A moment of its own before the reader goes; spun, not slept.
        for (unsigned spin = random() % 20000; spin > 0; --spin) {
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
        reader.reset();
    }
    ASSERT_EQ(SySim_WaitIdle(10000), 1);
    EXPECT_GT(timedOut, 0) << "some completions came after their capture";
}

TEST_F(LifetimeTest, AReaderMadeAfterAnotherWasDestroyedRegistersAndCaptures) {
    { Oculant::COculant first; }
    Oculant::COculant second;
    ASSERT_TRUE(second.InitIris(0));
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    Oculant::IrisDataInfo info;
    EXPECT_TRUE(second.CollectIris(info, Oculant::EYE_LEFT, 5));
    EXPECT_FALSE(info.strLeftImagePath.empty());
}

TEST_F(LifetimeTest, MemoryExhaustedWhileACaptureBuildsItsDocumentsReachesTheHost) {
    NATIVE_ONLY();
    Oculant::COculant reader;
    ASSERT_TRUE(reader.InitIris(0));
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    const int before = SySim_CallCount();
    Oculant::IrisDataInfo info;
    info.strLeftImagePath = "untouched";

    FailNextLargeAllocation(AllocationFailure::BadAlloc);
    EXPECT_THROW(reader.CollectIris(info, Oculant::EYE_BOTH, 5), std::bad_alloc);
    EXPECT_FALSE(LargeAllocationFailureArmed()) << "the injected failure was used";
    EXPECT_EQ(SySim_CallCount(), before) << "nothing was sent";
    EXPECT_EQ(info.strLeftImagePath, "untouched");

    // The lock is free and the operator whole: the next capture works.
    EXPECT_TRUE(reader.CollectIris(info, Oculant::EYE_BOTH, 5));
    EXPECT_NE(info.strLeftImagePath, "untouched");
}

TEST_F(LifetimeTest, MemoryExhaustedDuringInitIrisReachesTheHostBeforeAnythingIsSent) {
    NATIVE_ONLY();
    Oculant::COculant reader;
    FailNextLargeAllocation(AllocationFailure::BadAlloc);
    EXPECT_THROW(reader.InitIris(0), std::bad_alloc);
    EXPECT_FALSE(LargeAllocationFailureArmed());
    const std::vector<std::string> closeOnly = {"Sykean_CloseIris"};
    EXPECT_EQ(RecordedNames(), closeOnly) << "no document and no initialisation";
    EXPECT_TRUE(reader.InitIris(0));
}

} // namespace
