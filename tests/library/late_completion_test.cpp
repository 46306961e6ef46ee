// Completions that come after their capture ended, through the exported
// class: which capture they end, and what waiting for them costs.
#include "Oculant.h"
#include "SyUIrisSim.h"
#include "capture_fixture.h"
#include "error_codes.h"
#include "sim_calls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

TEST_F(CaptureTest, ALateCompletionIsClearedByTheNextRunThatStartsAfterIt) {
    Init();
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 1300);
    EXPECT_FALSE(Capture(Oculant::EYE_BOTH, 1).ok);
    EXPECT_EQ(reader->GetLastErrorCode(), Oculant::IRIS_ERR_TIMEOUT);
    ASSERT_EQ(SySim_WaitIdle(10000), 1) << "the late completion has arrived";

    SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0);
    EXPECT_FALSE(Capture(Oculant::EYE_BOTH, 1).ok) << "the stale completion must not end this run";
    EXPECT_EQ(reader->GetLastErrorCode(), Oculant::IRIS_ERR_TIMEOUT);
    ExpectRecordUntouched();
}

// The names of the calls the camera received from `from` on.
std::vector<std::string> NamesFrom(int from) {
    const auto names = RecordedNames();
    return std::vector<std::string>(names.begin() + from, names.end());
}

class LateCompletionTest : public CaptureTest {
  protected:
    // A capture that times out after 1 s while the camera needs 1.3 s: its
    // completion is owed when the next capture starts.
    void TimeOutOwingACompletion(int eyeMode, int status = 1) {
        SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 1300);
        SySim_SetStatus(status);
        ASSERT_FALSE(Capture(eyeMode, 1).ok);
        ASSERT_EQ(reader->GetLastErrorCode(), Oculant::IRIS_ERR_TIMEOUT);
        ASSERT_EQ(SySim_WaitIdle(0), 0) << "the camera still owes it";
    }
};

TEST_F(LateCompletionTest, TheNextCaptureStopsTheEarlierEnrollmentThenEndsOnItsOwnCompletion) {
    Init();
    TimeOutOwingACompletion(Oculant::EYE_BOTH);
    const int from = SySim_CallCount();
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 600);
    SySim_SetStatus(1);

    const Outcome outcome = Capture(Oculant::EYE_BOTH, 10);
    ASSERT_TRUE(outcome.ok);
    EXPECT_GE(outcome.elapsed, 600ms) << "it took its own enrollment's time";
    EXPECT_EQ(info.strLeftImagePath, kLeftPath);
    EXPECT_EQ(info.strRightImagePath, kRightPath);
    EXPECT_EQ(reader->GetLastErrorCode(), Oculant::IRIS_ERR_TIMEOUT) << "a success records nothing";
    ASSERT_EQ(SySim_WaitIdle(10000), 1);
    // The camera records a completion once its handler has returned, so the
    // stopped one's record may follow the enroll call that its handler let
    // start: the completions are read apart from the calls.
    std::vector<std::string> calls;
    std::vector<long long> statuses;
    const auto recorded = RecordedCalls();
    for (auto call = recorded.begin() + from; call != recorded.end(); ++call) {
        if (call->name == "completion") {
            statuses.push_back(call->args[1].value);
        } else {
            calls.push_back(call->name);
        }
    }
    const std::vector<std::string> expected = {kCamera, kIris, "Sykean_Stop", "Sykean_EnrollBothIris"};
    EXPECT_EQ(calls, expected) << "it stops the earlier enrollment before it starts its own";
    EXPECT_EQ(statuses, (std::vector<long long>{SYSIM_STATUS_STOPPED, 1}))
        << "the stop ended the earlier one";
}

TEST_F(LateCompletionTest, ALateLeftEyeCompletionDoesNotEndARightEyeCapture) {
    Init();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    ASSERT_TRUE(Capture(Oculant::EYE_RIGHT, 10).ok) << "leaves a right image from earlier";
    TimeOutOwingACompletion(Oculant::EYE_LEFT);

    // The right enrollment saves nothing: its image is the earlier one's.
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 600);
    SySim_SetEyeImages(SYSIM_IMAGES_BMP, SYSIM_IMAGES_NONE);
    info.strRightImagePath = "earlier-right";
    EXPECT_FALSE(Capture(Oculant::EYE_RIGHT, 10).ok);
    EXPECT_EQ(reader->GetLastErrorCode(), Oculant::IRIS_ERR_IMAGE_FILE);
    EXPECT_EQ(info.strRightImagePath, "earlier-right");
}

struct LateFailureCase {
    const char* name;
    int stopResult; // what the camera answers the capture's own stop
};

void PrintTo(const LateFailureCase& c, std::ostream* os) { *os << c.name; }

class LateFailureTest : public LateCompletionTest, public ::testing::WithParamInterface<LateFailureCase> {};

TEST_P(LateFailureTest, ALateFailureDoesNotChangeTheNextCapturesResultOrCode) {
    Init();
    TimeOutOwingACompletion(Oculant::EYE_BOTH, -12);
    SySim_SetNextResult("Sykean_Stop", GetParam().stopResult);
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 600);
    SySim_SetStatus(1);

    const Outcome outcome = Capture(Oculant::EYE_BOTH, 10);
    EXPECT_TRUE(outcome.ok);
    EXPECT_GE(outcome.elapsed, 600ms);
    EXPECT_EQ(reader->GetLastErrorCode(), Oculant::IRIS_ERR_TIMEOUT)
        << "neither the late failure nor the capture's own stop is recorded";
}

INSTANTIATE_TEST_SUITE_P(Stops, LateFailureTest,
                         ::testing::Values(LateFailureCase{"stop accepted", 1},
                                           LateFailureCase{"stop refused", -9}));

TEST_F(LateCompletionTest, ACameraThatDropsACompletionCostsOneBoundedWait) {
    Init();
    SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0);
    ASSERT_FALSE(Capture(Oculant::EYE_BOTH, 0).ok);

    // Nothing comes for the dropped enrollment: the next capture gives up
    // within its time-out, without starting its own.
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 100);
    int from = SySim_CallCount();
    const Outcome waited = Capture(Oculant::EYE_BOTH, 1);
    EXPECT_FALSE(waited.ok);
    EXPECT_EQ(reader->GetLastErrorCode(), Oculant::IRIS_ERR_TIMEOUT);
    EXPECT_GE(waited.elapsed, 1s);
    EXPECT_LT(waited.elapsed, 1900ms) << "the time-out bounds that wait, not that wait and another";
    const std::vector<std::string> noEnroll = {kCamera, kIris, "Sykean_Stop"};
    EXPECT_EQ(NamesFrom(from), noEnroll);
    ExpectRecordUntouched();

    // Then the count starts afresh.
    from = SySim_CallCount();
    const Outcome next = Capture(Oculant::EYE_BOTH, 10);
    EXPECT_TRUE(next.ok);
    ASSERT_EQ(SySim_WaitIdle(10000), 1);
    EXPECT_EQ(NamesFrom(from).size(), 4u) << "no stop, no wait";
}

TEST_F(LateCompletionTest, WithATimeOutOfZeroAnOwedCompletionIsNotWaitedFor) {
    Init();
    SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0);
    ASSERT_FALSE(Capture(Oculant::EYE_BOTH, 0).ok);
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    const int from = SySim_CallCount();
    const Outcome outcome = Capture(Oculant::EYE_BOTH, 0);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(reader->GetLastErrorCode(), Oculant::IRIS_ERR_TIMEOUT);
    EXPECT_LT(outcome.elapsed, 1s);
    const std::vector<std::string> noEnroll = {kCamera, kIris, "Sykean_Stop"};
    EXPECT_EQ(NamesFrom(from), noEnroll);
}

TEST_F(LateCompletionTest, ACleanUpWhileACaptureWaitsForAnEarlierCompletionEndsThatWait) {
    // The close delivers the earlier enrollment's completion, or nothing:
    // then its window, not the capture's time-out, bounds the wait.
    for (const SySimCompletion earlier : {SYSIM_COMPLETION_ASYNC, SYSIM_COMPLETION_NEVER}) {
        SCOPED_TRACE(earlier == SYSIM_COMPLETION_ASYNC ? "the close completes it"
                                                       : "the close delivers nothing");
        SySim_Reset();
        Init();
        SySim_SetResult("Sykean_Stop", -3); // only the close ends the earlier enrollment
        SySim_SetCompletion(earlier, 600000);
        ASSERT_FALSE(Capture(Oculant::EYE_BOTH, 0).ok);
        const int from = SySim_CallCount();
        std::atomic<int> closed{-1};
        std::thread closer([&] {
            if (WaitForCall("Sykean_Stop", from, 30s)) {
                closed = reader->CleanUp() ? 1 : 0;
            }
        });
        SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
        SySim_SetResult("Sykean_EnrollBothIris", 1); // enrolls though closed: the capture's wait is the point
        const Outcome outcome = Capture(Oculant::EYE_BOTH, 20);
        closer.join();
        EXPECT_EQ(closed.load(), 1);
        EXPECT_TRUE(outcome.ok);
        EXPECT_LT(outcome.elapsed, 10s) << "the close, not the time-out, ended the wait";
    }
}

TEST_F(LateCompletionTest, AfterACloseACaptureWorksNormally) {
    for (const bool byCleanUp : {true, false}) {
        SCOPED_TRACE(byCleanUp ? "CleanUp" : "the close of InitIris");
        Init();
        SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0); // owed, and never coming
        ASSERT_FALSE(Capture(Oculant::EYE_BOTH, 0).ok);
        if (byCleanUp) {
            ASSERT_TRUE(reader->CleanUp());
        }
        Init();

        SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 300);
        const Outcome outcome = Capture(Oculant::EYE_BOTH, 10);
        EXPECT_TRUE(outcome.ok);
        EXPECT_GE(outcome.elapsed, 300ms);
        EXPECT_LT(outcome.elapsed, 5s);
        ASSERT_EQ(SySim_WaitIdle(10000), 1);
        const std::vector<std::string> ownOnly = {kCamera, kIris, "Sykean_EnrollBothIris", "completion"};
        EXPECT_EQ(NamesFrom(firstCaptureCall), ownOnly) << "nothing to stop, nothing to wait for";
    }
}

} // namespace
