// Initialisation and capture through the exported class, against the
// simulated camera.
#include "Oculant.h"
#include "SyUIrisSim.h"
#include "capture_fixture.h"
#include "error_codes.h"
#include "sim_calls.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Oculant::IrisDataInfo;

namespace {

// --- InitIris ---------------------------------------------------------------

TEST_F(CaptureTest, InitIrisClosesSendsBothDocumentsInitialisesThenRegisters) {
    // The value -1 is unusual on purpose for the check below: it must reach the camera as it is,
    // neither refused nor adjusted.
    ASSERT_TRUE(reader->InitIris(-1));
    const auto calls = RecordedCalls();
    // The order is part of the contract: close whatever was open, send both documents, initialise,
    // and register the handlers last. The indexes used below, 3 for the initialisation and 4 and 5
    // for the handlers, follow this list.
    const std::vector<std::string> expected = {
        "Sykean_CloseIris", "Sykean_SetCameraParams",       "Sykean_SetIrisParams",
        "Sykean_InitIris",  "Sykean_SetEnrollBothCallBack", "Sykean_SetEnrollSingleCallBack"};
    EXPECT_EQ(RecordedNames(), expected);
    EXPECT_EQ(calls[3].args[0].value, -1) << "the host's value, unchanged";
    EXPECT_EQ(calls[3].Text(1), "");
    EXPECT_EQ(calls[4].args[0].value, 1) << "a handler is registered";
    EXPECT_EQ(calls[5].args[0].value, 1);
    for (const RecordedCall& call : calls) {
        // All the calls of one `InitIris` must share a thread, so each is compared with the first.
        EXPECT_EQ(call.threadId, calls[0].threadId) << call.name << " on the call's own thread";
    }
    EXPECT_NE(calls[0].threadId, SySim_ThreadId()) << "never the caller's, which the bound must free";
    EXPECT_EQ(reader->GetLastErrorCode(), 0);
}

struct InitCase {
    // Names the camera function whose next result is scripted; the functions before it in the
    // sequence keep their normal results.
    const char* refusing;
    int result;
    bool ok;
    int code; // the earlier code is 9
    // The refused call itself is counted: a refusal of the second call gives 2, and a full
    // sequence gives 6.
    std::size_t callsMade;
};

void PrintTo(const InitCase& c, std::ostream* os) { *os << c.refusing << " returns " << c.result; }

// `CaptureTest` is already a GoogleTest fixture, so the parameter comes in through
// `WithParamInterface` and not through a second `Test` base.
class InitRefusalTest : public CaptureTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitRefusalTest, StopsAtTheRefusedCallWithItsCode) {
    const InitCase c = GetParam();
    // An earlier code of 9 makes two results visible: a refusal replaces it, and a successful
    // `InitIris` leaves it standing instead of clearing it to 0.
    ASSERT_TRUE(SeedEarlierCode(*reader, 9));
    SySim_SetNextResult(c.refusing, c.result);
    // Counted after the seeding, so that calls made while seeding do not enter the total.
    const int before = SySim_CallCount();

    EXPECT_EQ(reader->InitIris(0), c.ok);
    EXPECT_EQ(reader->GetLastErrorCode(), c.code);
    EXPECT_EQ(static_cast<std::size_t>(SySim_CallCount() - before), c.callsMade);
}

// The results of the close and of the handler registration are ignored. The two documents and the
// initialisation do stop the sequence: a negative result becomes its magnitude, so -5 gives code
// 5, and 0 gives `IRIS_ERR_SDK_FAILED`. A positive result such as 7 counts as success.
INSTANTIATE_TEST_SUITE_P(
    Calls, InitRefusalTest,
    ::testing::Values(InitCase{"Sykean_CloseIris", 0, true, 9, 6},
                      InitCase{"Sykean_CloseIris", -2, true, 9, 6},
                      InitCase{"Sykean_SetCameraParams", -5, false, 5, 2},
                      InitCase{"Sykean_SetIrisParams", 0, false, Oculant::IRIS_ERR_SDK_FAILED, 3},
                      InitCase{"Sykean_InitIris", -5, false, 5, 4},
                      InitCase{"Sykean_InitIris", 0, false, Oculant::IRIS_ERR_SDK_FAILED, 4},
                      InitCase{"Sykean_InitIris", 7, true, 9, 6},
                      InitCase{"Sykean_SetEnrollBothCallBack", 0, true, 9, 6}));

TEST_F(CaptureTest, ASecondInitIrisClosesAndRegistersAgain) {
    Init();
    // The different argument, 3 after the 0 of `Init()`, shows that the second call passes on its
    // own value.
    ASSERT_TRUE(reader->InitIris(3));
    const auto calls = CaptureCalls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls.front().name, "Sykean_CloseIris");
    EXPECT_EQ(calls[3].args[0].value, 3);
    EXPECT_EQ(calls.back().name, "Sykean_SetEnrollSingleCallBack");
}

// --- A capture that succeeds ------------------------------------------------

struct EyeCase {
    int eyeMode;
    const char* enrollCall;
    // The text recorded with the completion, which tells the two handlers apart: enrolling one eye
    // completes through "single", enrolling both through "both".
    const char* completion;
    // These two say which image paths a successful capture fills; the path of an eye marked false
    // must come back empty.
    bool left;
    bool right;
};

void PrintTo(const EyeCase& c, std::ostream* os) { *os << "eye mode " << c.eyeMode; }

// Each row runs through every `EyeModeTest`, so a new row must satisfy the success, failure and
// image tests alike.
const EyeCase kEyes[] = {
    {Oculant::EYE_LEFT, "Sykean_EnrollLeftIris", "single", true, false},
    {Oculant::EYE_RIGHT, "Sykean_EnrollRightIris", "single", false, true},
    {Oculant::EYE_BOTH, "Sykean_EnrollBothIris", "both", true, true},
};

class EyeModeTest : public CaptureTest, public ::testing::WithParamInterface<EyeCase> {};

TEST_P(EyeModeTest, SucceedsWithTheImagePathsOfItsEyes) {
    const EyeCase c = GetParam();
    Init();
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 50);

    ASSERT_TRUE(Capture(c.eyeMode, 10).ok);
    // The record starts with the paths of an earlier capture, so an empty path proves that the
    // capture cleared it and did not just skip it.
    EXPECT_EQ(info.strLeftImagePath, c.left ? kLeftPath : "");
    EXPECT_EQ(info.strRightImagePath, c.right ? kRightPath : "") << "the other eye's path is emptied";
    EXPECT_EQ(info.pBuffer1, buffer) << "the host's buffer is not touched";
    EXPECT_EQ(info.nBuffer1Len, 4);
    EXPECT_EQ(reader->GetLastErrorCode(), 0);
    // The file exists only if this capture wrote it, which relies on the fixture clearing the
    // images before each test.
    EXPECT_EQ(fs::exists(ImagesFolder() / "enroll_left_irisimage_step0.bmp"), c.left);

    ASSERT_EQ(SySim_WaitIdle(10000), 1) << "the camera records a completion once its handler returned";
    const auto calls = CaptureCalls();
    // A capture sends both documents again but neither closes nor initialises: two documents, one
    // enroll call and the completion make four.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].name, "Sykean_SetCameraParams");
    EXPECT_EQ(calls[1].name, "Sykean_SetIrisParams");
    EXPECT_EQ(calls[2].name, c.enrollCall);
    EXPECT_EQ(calls[2].Text(0), "123");
    EXPECT_EQ(calls[3].name, "completion");
    EXPECT_EQ(calls[3].Text(0), c.completion);
    EXPECT_EQ(calls[3].result, 0) << "the handler returns 0";
    const unsigned long long worker = calls[0].threadId;
    EXPECT_NE(worker, SySim_ThreadId()) << "the documents and the enroll call come from a worker";
    EXPECT_EQ(calls[1].threadId, worker);
    EXPECT_EQ(calls[2].threadId, worker);
}

// The completion arrives before the enroll call has returned, so the library must be ready to
// receive it before it starts the enrollment. If it were lost, the capture would sit out its 600
// s, which the 60 s limit below would show.
TEST_P(EyeModeTest, ACompletionInsideTheEnrollCallEndsTheRunWithoutWaiting) {
    Init();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    const Outcome outcome = Capture(GetParam().eyeMode, 600);
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(info.strLeftImagePath, GetParam().left ? kLeftPath : "");
    EXPECT_EQ(info.strRightImagePath, GetParam().right ? kRightPath : "");
    EXPECT_LT(outcome.elapsed, 60s);
}

TEST_P(EyeModeTest, AFailedCompletionEndsTheRunAtOnceAsAFailure) {
    Init();
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 50);
    constexpr int kNoCode = Oculant::IRIS_ERR_SDK_FAILED;
    // A negative status becomes its magnitude, so -12 gives 12. `INT_MIN` has no positive
    // counterpart in an `int`, so it gives `INT_MAX`. Zero and positive values other than 1 carry
    // no code of their own and give `IRIS_ERR_SDK_FAILED`.
    const std::pair<int, int> statuses[] = {{-12, 12},          {0, kNoCode},       {2, kNoCode},
                                            {INT_MIN, INT_MAX}, {INT_MAX, kNoCode}, {-50003, 50003}};
    for (const auto& [status, code] : statuses) {
        SySim_SetStatus(status);
        const Outcome outcome = Capture(GetParam().eyeMode, 600);
        EXPECT_FALSE(outcome.ok) << "status " << status;
        EXPECT_EQ(reader->GetLastErrorCode(), code) << "status " << status;
        // Just the negative statuses count as codes from the SDK; the library's own
        // `IRIS_ERR_SDK_FAILED` does not.
        EXPECT_EQ(reader->IsLastErrorFromSdk(), status < 0) << "status " << status;
        EXPECT_LT(outcome.elapsed, 60s) << "not the whole time-out";
        // No round succeeds, so the record must still hold the fixture's values after the last
        // one.
        ExpectRecordUntouched();
    }
}

TEST_P(EyeModeTest, AMissingOrEmptyImageFailsTheRun) {
    Init();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    // The camera reports success in both rounds, so the failure must come from looking at the file
    // afterwards. A file that exists but has no content fails like one that is absent.
    for (SySimImages images : {SYSIM_IMAGES_NONE, SYSIM_IMAGES_EMPTY}) {
        SySim_SetImages(images);
        // Both rounds expect the same code, so without this reset the second could pass on what
        // the first one left.
        reader->StopCollect(); // code 0 is not a failure of the image check
        EXPECT_FALSE(Capture(GetParam().eyeMode, 10).ok);
        EXPECT_EQ(reader->GetLastErrorCode(), Oculant::IRIS_ERR_IMAGE_FILE);
        ExpectRecordUntouched();
    }
}

INSTANTIATE_TEST_SUITE_P(Eyes, EyeModeTest, ::testing::ValuesIn(kEyes));

// --- Refusals and bad arguments ---------------------------------------------

struct StartCase {
    int eyeMode;
    const char* refusing;
    int result;
    int code;
    // The calls expected since `Init()`, in order and ending with the refused one, so that a call
    // made after the refusal fails the comparison.
    std::vector<std::string> calls;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.refusing << " returns " << c.result; }

class StartRefusalTest : public CaptureTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartRefusalTest, EndsTheRunAtOnceWithTheSdkCode) {
    const StartCase c = GetParam();
    Init();
    // An accepted enrollment would complete at once and succeed, so a failed capture here can be
    // put down to the scripted refusal.
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    SySim_SetNextResult(c.refusing, c.result);

    const Outcome outcome = Capture(c.eyeMode, 600);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(reader->GetLastErrorCode(), c.code);
    EXPECT_LT(outcome.elapsed, 60s) << "no wait";
    ExpectRecordUntouched();
    std::vector<std::string> names;
    for (const RecordedCall& call : CaptureCalls()) {
        names.push_back(call.name);
    }
    EXPECT_EQ(names, c.calls);
}

// The rows refuse each of the three steps of a capture in turn. The codes follow the same rule as
// for a failed completion: -3 gives 3, 0 gives `IRIS_ERR_SDK_FAILED`, and `INT_MIN` gives
// `INT_MAX`.
INSTANTIATE_TEST_SUITE_P(
    Calls, StartRefusalTest,
    ::testing::Values(
        StartCase{Oculant::EYE_BOTH, "Sykean_SetCameraParams", -5, 5, {kCamera}},
        StartCase{
            Oculant::EYE_LEFT, "Sykean_SetIrisParams", 0, Oculant::IRIS_ERR_SDK_FAILED, {kCamera, kIris}},
        StartCase{
            Oculant::EYE_BOTH, "Sykean_EnrollBothIris", -3, 3, {kCamera, kIris, "Sykean_EnrollBothIris"}},
        StartCase{Oculant::EYE_BOTH,
                  "Sykean_EnrollBothIris",
                  0,
                  Oculant::IRIS_ERR_SDK_FAILED,
                  {kCamera, kIris, "Sykean_EnrollBothIris"}},
        StartCase{
            Oculant::EYE_LEFT, "Sykean_EnrollLeftIris", -8, 8, {kCamera, kIris, "Sykean_EnrollLeftIris"}},
        StartCase{Oculant::EYE_RIGHT,
                  "Sykean_EnrollRightIris",
                  INT_MIN,
                  INT_MAX,
                  {kCamera, kIris, "Sykean_EnrollRightIris"}}));

TEST_F(CaptureTest, AnEyeModeOutsideOneToThreeFailsAfterBothDocumentsWereSent) {
    Init();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    for (int mode : {0, 4, -1, INT_MIN, INT_MAX}) {
        // Taken anew in each round, because the calls of the earlier rounds stay in the record.
        const int before = SySim_CallCount();
        EXPECT_FALSE(Capture(mode, 600).ok) << mode;
        EXPECT_EQ(reader->GetLastErrorCode(), Oculant::IRIS_ERR_EYE_MODE) << mode;
        ExpectRecordUntouched();
        const auto calls = RecordedCalls();
        // This must stop the test on a mismatch, since the lines below index into the list. With 6
        // calls before, there must be 8 now, and the documents are at 6 and 7.
        ASSERT_EQ(calls.size(), static_cast<std::size_t>(before) + 2) << "no enroll call";
        EXPECT_EQ(calls[static_cast<std::size_t>(before)].name, "Sykean_SetCameraParams");
        EXPECT_EQ(calls.back().name, "Sykean_SetIrisParams");
    }
}

// --- Time-outs --------------------------------------------------------------

TEST_F(CaptureTest, ATimeOutOfZeroOrLessWaitsForNothing) {
    Init();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    // A time-out of 0 still allows success: the completion came during the enroll call, so there
    // was nothing left to wait for.
    EXPECT_TRUE(Capture(Oculant::EYE_BOTH, 0).ok) << "a completion during the enroll call still counts";
    SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0);
    for (int timeout : {0, -1, INT_MIN}) {
        const Outcome outcome = Capture(Oculant::EYE_BOTH, timeout);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(reader->GetLastErrorCode(), Oculant::IRIS_ERR_TIMEOUT);
        // Not even the shortest wait a positive time-out would mean.
        EXPECT_LT(outcome.elapsed, 1s) << timeout;
    }
    TakeNeverCompletedAsLost();
}

TEST_F(CaptureTest, ATimeOutOfNSecondsEndsNoEarlierThanNSeconds) {
    Init();
    SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0);
    // For 1 s the capture must take at least 1 s and less than 3 s. The lower bound is exact,
    // while the upper one leaves 2 s for stopping and for a busy machine.
    for (int seconds : {1, 2}) {
        const Outcome outcome = Capture(Oculant::EYE_LEFT, seconds);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(reader->GetLastErrorCode(), Oculant::IRIS_ERR_TIMEOUT);
        EXPECT_GE(outcome.elapsed, std::chrono::seconds(seconds));
        EXPECT_LT(outcome.elapsed, std::chrono::seconds(seconds) + 2s);
        ExpectRecordUntouched();
    }
}

TEST_F(CaptureTest, AHugeTimeOutWaitsForTheCompletion) {
    Init();
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 300);
    // Beyond 2,147,483 s a product in milliseconds would not fit in 32 bits.
    for (int timeout : {2147483, 2147484, INT_MAX}) {
        // 2147483 s is 2147483000 ms, which fits below 2147483647, while 2147484 s passes it by
        // 353. A wrapped 32-bit product would turn negative, -1000 for `INT_MAX`, and the capture
        // would time out without waiting for the completion.
        const Outcome outcome = Capture(Oculant::EYE_BOTH, timeout);
        EXPECT_TRUE(outcome.ok) << timeout;
        EXPECT_GE(outcome.elapsed, 300ms) << timeout;
    }
}

// --- Other threads during a run ---------------------------------------------

TEST_F(CaptureTest, ACaptureOrInitInsideARunningCaptureIsRefusedAtOnce) {
    Init();
    // The 800 ms are the window in which the refused calls must be made; they stay above the 500
    // ms limit those calls are held to.
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 800);
    std::thread running([&] { EXPECT_TRUE(Capture(Oculant::EYE_BOTH, 30).ok); });
    // Until the enroll call is seen, the second thread may not have started its capture, and the
    // calls below could be accepted instead of refused.
    ASSERT_TRUE(WaitForEnrollCall(30s));
    // At this point the running capture has sent its documents and its enroll call, so the next
    // thing the camera records on its behalf is the completion.
    const int calls = SySim_CallCount();

    // A record of its own, passed to `CollectIris` directly, because the `Capture` helper would
    // use `info`, which the other thread is filling.
    IrisDataInfo other;
    other.strLeftImagePath = "other-left";
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(reader->CollectIris(other, Oculant::EYE_LEFT, 30));
    EXPECT_EQ(reader->GetLastErrorCode(), Oculant::IRIS_ERR_BUSY);
    EXPECT_FALSE(reader->InitIris(0));
    EXPECT_EQ(reader->GetLastErrorCode(), Oculant::IRIS_ERR_BUSY);
    EXPECT_LT(Clock::now() - start, 500ms) << "refused at once, not after the running capture";
    EXPECT_EQ(other.strLeftImagePath, "other-left");
    EXPECT_EQ(SySim_CallCount(), calls) << "the refused calls reached no SDK function";

    // The record belongs to the other thread until it ends, so `info` may be read only after this.
    running.join();
    EXPECT_EQ(info.strLeftImagePath, kLeftPath) << "the running capture ended as its own";
    EXPECT_EQ(info.strRightImagePath, kRightPath);
    // The capture can return before the camera has recorded the completion, so the last call is
    // looked up once the camera is idle.
    ASSERT_EQ(SySim_WaitIdle(10000), 1);
    EXPECT_EQ(RecordedCalls().back().name, "completion");
    EXPECT_TRUE(Capture(Oculant::EYE_LEFT, 30).ok) << "and the reader is free again";
}

TEST_F(CaptureTest, GetLastErrorCodeFromAnotherThreadSeesTheOldOrTheNewCode) {
    Init();
    // The starting code must differ from both 0 and 12, so that a reset at the start of the
    // capture would show up as a third value.
    ASSERT_TRUE(SeedEarlierCode(*reader, 9));
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 200);
    SySim_SetStatus(-12);

    std::atomic<bool> running{true};
    std::set<int> seen;
    // While it runs, the watcher is the only one to use `seen`; the main thread touches the set
    // again after the join, so it needs no lock.
    std::thread watcher([&] {
        while (running.load()) {
            seen.insert(reader->GetLastErrorCode());
        }
    });
    EXPECT_FALSE(Capture(Oculant::EYE_LEFT, 30).ok);
    running = false;
    watcher.join();
    // Adds the final code even if the watcher made its last read before the code was stored.
    // Without this line, 12 could be missing on an unlucky schedule.
    seen.insert(reader->GetLastErrorCode());
    EXPECT_EQ(seen, (std::set<int>{9, 12}));
}

TEST_F(CaptureTest, AnErrorCodeSurvivesALaterSuccess) {
    Init();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    SySim_SetStatus(-12);
    ASSERT_FALSE(Capture(Oculant::EYE_BOTH, 10).ok);
    // Status 1 is the one that means success, so the second capture goes through with the earlier
    // 12 still recorded.
    SySim_SetStatus(1);
    ASSERT_TRUE(Capture(Oculant::EYE_BOTH, 10).ok);
    // A success does not clear the code, so a caller must judge a capture by its return value and
    // read the code just after a failure.
    EXPECT_EQ(reader->GetLastErrorCode(), 12);
    EXPECT_EQ(info.strLeftImagePath, kLeftPath);
    EXPECT_EQ(info.strRightImagePath, kRightPath);
}

} // namespace
