// The simulated camera's own behaviour: what every test of the library
// stands on.
#include "SimEye.h"
#include "SyUIrisSim.h"
#include "camera_fixture.h"
#include "sim_calls.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kSaveImages = R"({"create_image_dir":"1","save_enroll_img":"1"})";

fs::path LeftImage() { return ImagesFolder() / "enroll_left_irisimage_step0.bmp"; }
fs::path RightImage() { return ImagesFolder() / "enroll_right_irisimage_step0.bmp"; }

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the completion handlers received.
struct Completion {
    char handler; // 'B' both, 'S' single
    int status;
    unsigned long long threadId;
    bool enrollReturned;
};

std::mutex g_mutex;
std::condition_variable g_cond;
std::vector<Completion> g_completions;
bool g_enrollReturned = false;

int Record(char handler, int status) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_completions.push_back({handler, status, SySim_ThreadId(), g_enrollReturned});
    g_cond.notify_all();
    return 0;
}

int OnBoth(void*, const unsigned char*, int, int, int status) { return Record('B', status); }
int OnSingle(void*, const unsigned char*, int, int, int status) { return Record('S', status); }

bool WaitForCompletions(std::size_t count, std::chrono::milliseconds deadline = 10s) {
    std::unique_lock<std::mutex> lock(g_mutex);
    return g_cond.wait_for(lock, deadline, [&] { return g_completions.size() >= count; });
}

std::vector<Completion> Completions() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_completions;
}

int EnrollMarked(int (*enroll)(const char*)) {
    const int result = enroll("123");
    std::lock_guard<std::mutex> lock(g_mutex);
    g_enrollReturned = true;
    return result;
}

class SimCameraTest : public CameraTest {
  protected:
    void SetUp() override {
        Camera::SetUp();
        std::lock_guard<std::mutex> lock(g_mutex);
        g_completions.clear();
        g_enrollReturned = false;
        ClearImages();
    }

    static void RegisterAndAskForImages(const char* irisDocument = kSaveImages) {
        ASSERT_EQ(Sykean_SetEnrollBothCallBack(OnBoth), 1);
        ASSERT_EQ(Sykean_SetEnrollSingleCallBack(OnSingle), 1);
        ASSERT_EQ(Sykean_SetIrisParams(irisDocument), 1);
    }
};

std::uint32_t U32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Mean and spread of the grey levels in a box, rows counted from the top.
struct Patch {
    double mean;
    double spread;
};

Patch Measure(const std::string& bmp, int x0, int y0, int x1, int y1) {
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double v =
                static_cast<unsigned char>(bmp[1078 + static_cast<std::size_t>((479 - y) * 640 + x)]);
            sum += v;
            squares += v * v;
            ++n;
        }
    }
    const double mean = sum / n;
    return {mean, std::sqrt(squares / n - mean * mean)};
}

void ExpectEyeBitmap(const std::string& bmp) {
    ASSERT_EQ(bmp.size(), 14u + 40u + 1024u + 640u * 480u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(U32(bmp, 2), bmp.size());
    EXPECT_EQ(U32(bmp, 10), 1078u) << "pixels after the headers and the palette";
    EXPECT_EQ(U32(bmp, 14), 40u) << "BITMAPINFOHEADER";
    EXPECT_EQ(U32(bmp, 18), 640u);
    EXPECT_EQ(U32(bmp, 22), 480u);
    EXPECT_EQ(U32(bmp, 26), 1u | 8u << 16) << "one plane, 8 bits a pixel";
    EXPECT_EQ(U32(bmp, 30), 0u) << "uncompressed";
    EXPECT_EQ(U32(bmp, 46), 256u);
    for (unsigned i = 0; i < 256; ++i) {
        ASSERT_EQ(U32(bmp, 54 + 4 * i), i | i << 8 | i << 16) << "grey palette entry " << i;
    }
    EXPECT_LT(Measure(bmp, 316, 232, 324, 240).mean, 40) << "dark pupil in the middle";
    EXPECT_GT(Measure(bmp, 150, 236, 158, 244).mean, 180) << "bright sclera";
    EXPECT_GT(Measure(bmp, 482, 236, 490, 244).mean, 180) << "bright sclera";
    const Patch iris = Measure(bmp, 250, 200, 270, 220);
    EXPECT_GT(iris.mean, 60);
    EXPECT_LT(iris.mean, 160);
    EXPECT_GT(iris.spread, 8) << "a textured iris";
}

TEST_F(SimCameraTest, EveryOperationReturnsOneAndIsRecordedWithItsArguments) {
    EXPECT_EQ(Sykean_CloseIris(), 1);
    EXPECT_EQ(Sykean_InitIris(-1, ""), 1);
    EXPECT_EQ(Sykean_SetCameraParams(0, R"({"camera_id":"sy308"})"), 1);
    EXPECT_EQ(Sykean_SetIrisParams(R"({"log":"1"})"), 1);
    EXPECT_EQ(Sykean_SetEnrollBothCallBack(OnBoth), 1);
    EXPECT_EQ(Sykean_SetEnrollSingleCallBack(nullptr), 1);
    SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0);
    EXPECT_EQ(Sykean_EnrollLeftIris("123"), 1);
    EXPECT_EQ(Sykean_EnrollRightIris("abc"), 1);
    EXPECT_EQ(Sykean_EnrollBothIris(nullptr), 1);
    EXPECT_EQ(Sykean_Stop(), 1);

    const auto calls = RecordedCalls();
    ASSERT_EQ(calls.size(), 10u);
    const std::vector<std::string> expected = {"Sykean_CloseIris",
                                               "Sykean_InitIris",
                                               "Sykean_SetCameraParams",
                                               "Sykean_SetIrisParams",
                                               "Sykean_SetEnrollBothCallBack",
                                               "Sykean_SetEnrollSingleCallBack",
                                               "Sykean_EnrollLeftIris",
                                               "Sykean_EnrollRightIris",
                                               "Sykean_EnrollBothIris",
                                               "Sykean_Stop"};
    EXPECT_EQ(RecordedNames(), expected);
    for (const RecordedCall& call : calls) {
        EXPECT_EQ(call.threadId, SySim_ThreadId()) << call.name;
        EXPECT_EQ(call.result, 1) << call.name;
    }
    EXPECT_TRUE(calls[0].args.empty());
    ASSERT_EQ(calls[1].args.size(), 2u);
    EXPECT_EQ(calls[1].args[0].kind, SYSIM_ARG_INT);
    EXPECT_EQ(calls[1].args[0].value, -1);
    EXPECT_EQ(calls[1].args[1].kind, SYSIM_ARG_TEXT);
    EXPECT_EQ(calls[1].Text(1), "");
    EXPECT_EQ(calls[2].args[0].value, 0);
    EXPECT_EQ(calls[2].Text(1), R"({"camera_id":"sy308"})");
    EXPECT_EQ(calls[3].Text(0), R"({"log":"1"})");
    EXPECT_EQ(calls[4].args[0].kind, SYSIM_ARG_HANDLER);
    EXPECT_EQ(calls[4].args[0].value, 1);
    EXPECT_EQ(calls[5].args[0].value, 0) << "a null handler";
    EXPECT_EQ(calls[6].Text(0), "123");
    EXPECT_EQ(calls[7].Text(0), "abc");
    EXPECT_EQ(calls[8].args[0].text, nullptr) << "a null text";
}

TEST_F(SimCameraTest, ScriptedResultsFixedOrForTheNextCallsOnly) {
    EXPECT_EQ(SySim_SetResult("Sykean_Stop", 5), 1);
    EXPECT_EQ(SySim_SetNextResult("Sykean_Stop", -2), 1);
    EXPECT_EQ(SySim_SetNextResult("Sykean_Stop", 0), 1);
    EXPECT_EQ(Sykean_Stop(), -2);
    EXPECT_EQ(Sykean_Stop(), 0);
    EXPECT_EQ(Sykean_Stop(), 5);
    EXPECT_EQ(Sykean_Stop(), 5);
    EXPECT_EQ(Sykean_CloseIris(), 1) << "other operations keep their default";

    EXPECT_EQ(SySim_SetResult("Sykean_NoSuchCall", 3), 0);
    EXPECT_EQ(SySim_SetNextResult(nullptr, 3), 0);

    SySim_Reset();
    EXPECT_EQ(Sykean_Stop(), 1) << "reset forgets scripted results";
    EXPECT_EQ(SySim_CallCount(), 1) << "reset empties the record";
}

struct DocumentCase {
    const char* text;
    bool accepted;
};

void PrintTo(const DocumentCase& c, std::ostream* os) { *os << (c.text ? c.text : "(null)"); }

class DocumentTest : public SimCameraTest, public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(DocumentTest, OnlyAFlatObjectOfStringsIsAccepted) {
    const DocumentCase c = GetParam();
    const int expected = c.accepted ? 1 : SYSIM_RESULT_BAD_DOCUMENT;
    EXPECT_EQ(Sykean_SetCameraParams(0, c.text), expected);
    EXPECT_EQ(Sykean_SetIrisParams(c.text), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentTest,
    ::testing::Values(DocumentCase{R"({"a":"1","b":""})", true}, DocumentCase{"{}", true},
                      DocumentCase{R"({"k":"\"\\\n\u001B"})", true}, DocumentCase{"", false},
                      DocumentCase{"not json", false}, DocumentCase{R"(["a"])", false},
                      DocumentCase{R"("a")", false}, DocumentCase{R"({"a":{"b":"c"}})", false},
                      DocumentCase{R"({"a":["b"]})", false}, DocumentCase{R"({"a":1})", false},
                      DocumentCase{R"({"a":true})", false}, DocumentCase{R"({"a":null})", false},
                      DocumentCase{R"({"a":"1"} {})", false}, DocumentCase{R"({"a":"1")", false},
                      DocumentCase{nullptr, false}));

TEST_F(SimCameraTest, AsyncCompletionComesLaterOnItsOwnThreadWithBothImages) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(EnrollMarked(Sykean_EnrollBothIris), 1);

    ASSERT_TRUE(WaitForCompletions(1));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms) << "not before the delay";
    ASSERT_EQ(SySim_WaitIdle(10000), 1);
    const auto completions = Completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].handler, 'B');
    EXPECT_EQ(completions[0].status, 1);
    EXPECT_NE(completions[0].threadId, SySim_ThreadId());

    const std::string left = ReadFile(LeftImage());
    const std::string right = ReadFile(RightImage());
    ExpectEyeBitmap(left);
    ExpectEyeBitmap(right);
    EXPECT_NE(left, right) << "left and right eyes differ";

    const auto calls = RecordedCalls();
    ASSERT_EQ(calls.back().name, "completion");
    EXPECT_EQ(calls.back().Text(0), "both");
    EXPECT_EQ(calls.back().args[1].value, 1);
    EXPECT_EQ(calls.back().result, 0) << "the handler's return value";
    EXPECT_EQ(calls.back().threadId, completions[0].threadId);
}

TEST_F(SimCameraTest, DefaultDelayIsAboutOneAndAHalfSeconds) {
    RegisterAndAskForImages();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Sykean_EnrollBothIris("123"), 1);
    ASSERT_TRUE(WaitForCompletions(1));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms);
}

struct SingleCase {
    int (*enroll)(const char*);
    bool left;
};

void PrintTo(const SingleCase& c, std::ostream* os) { *os << (c.left ? "left" : "right"); }

class SingleEyeTest : public SimCameraTest, public ::testing::WithParamInterface<SingleCase> {};

TEST_P(SingleEyeTest, WritesOnlyItsEyeAndCallsTheSingleHandler) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 0);
    EXPECT_EQ(GetParam().enroll("123"), 1);
    ASSERT_TRUE(WaitForCompletions(1));
    ASSERT_EQ(SySim_WaitIdle(10000), 1);

    const auto completions = Completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].handler, 'S');
    ExpectEyeBitmap(ReadFile(GetParam().left ? LeftImage() : RightImage()));
    EXPECT_FALSE(fs::exists(GetParam().left ? RightImage() : LeftImage()));
    EXPECT_EQ(RecordedCalls().back().Text(0), "single");
}

INSTANTIATE_TEST_SUITE_P(Eyes, SingleEyeTest,
                         ::testing::Values(SingleCase{Sykean_EnrollLeftIris, true},
                                           SingleCase{Sykean_EnrollRightIris, false}));

TEST_F(SimCameraTest, InlineCompletionRunsInsideTheEnrollCall) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    EXPECT_EQ(EnrollMarked(Sykean_EnrollLeftIris), 1);

    const auto completions = Completions();
    ASSERT_EQ(completions.size(), 1u) << "delivered before the enroll call returned";
    EXPECT_FALSE(completions[0].enrollReturned);
    EXPECT_EQ(completions[0].threadId, SySim_ThreadId()) << "on the caller's thread";
    EXPECT_TRUE(fs::exists(LeftImage()));
    const std::vector<std::string> expected = {"Sykean_SetEnrollBothCallBack",
                                               "Sykean_SetEnrollSingleCallBack", "Sykean_SetIrisParams",
                                               "Sykean_EnrollLeftIris", "completion"};
    EXPECT_EQ(RecordedNames(), expected);
}

TEST_F(SimCameraTest, NeverCompletingCameraOwesNothingEvenWhenStopped) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0);
    EXPECT_EQ(Sykean_EnrollBothIris("123"), 1);
    EXPECT_EQ(SySim_WaitIdle(0), 1);
    EXPECT_EQ(Sykean_Stop(), 1);
    EXPECT_EQ(SySim_WaitIdle(0), 1);
    EXPECT_TRUE(Completions().empty());
    EXPECT_FALSE(fs::exists(LeftImage()));
}

TEST_F(SimCameraTest, WithoutAHandlerTheImagesAreSavedButNobodyIsCalled) {
    ASSERT_EQ(Sykean_SetIrisParams(kSaveImages), 1);
    ASSERT_EQ(Sykean_SetEnrollSingleCallBack(OnSingle), 1);
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 0);
    EXPECT_EQ(Sykean_EnrollBothIris("123"), 1);
    ASSERT_EQ(SySim_WaitIdle(10000), 1);
    EXPECT_TRUE(Completions().empty()) << "the single handler does not end a both-eye enrollment";
    EXPECT_TRUE(fs::exists(LeftImage()));
    EXPECT_TRUE(fs::exists(RightImage()));
    EXPECT_EQ(RecordedNames().back(), "Sykean_EnrollBothIris");
}

TEST_F(SimCameraTest, ScriptedStatusReachesTheHandlerAndSavesNoImage) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    SySim_SetStatus(-12);
    EXPECT_EQ(Sykean_EnrollBothIris("123"), 1);
    const auto completions = Completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].status, -12);
    EXPECT_FALSE(fs::exists(LeftImage()));
}

TEST_F(SimCameraTest, RefusedEnrollmentOwesNoCompletion) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    for (int refusal : {0, -3}) {
        SySim_SetNextResult("Sykean_EnrollBothIris", refusal);
        EXPECT_EQ(Sykean_EnrollBothIris("123"), refusal);
    }
    EXPECT_TRUE(Completions().empty());
}

TEST_F(SimCameraTest, AClosedCameraRefusesEnrollmentsUntilItIsInitialised) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    ASSERT_EQ(Sykean_EnrollLeftIris("123"), 1) << "before the first close it enrolls without an init";
    ASSERT_EQ(Sykean_CloseIris(), 1);
    EXPECT_EQ(Sykean_EnrollLeftIris("123"), SYSIM_RESULT_CLOSED);
    SySim_SetNextResult("Sykean_InitIris", -5);
    ASSERT_EQ(Sykean_InitIris(0, ""), -5);
    EXPECT_EQ(Sykean_EnrollRightIris("123"), SYSIM_RESULT_CLOSED) << "a failed init opens nothing";
    SySim_SetNextResult("Sykean_CloseIris", 0);
    ASSERT_EQ(Sykean_InitIris(0, ""), 1);
    ASSERT_EQ(Sykean_CloseIris(), 0);
    EXPECT_EQ(Sykean_EnrollBothIris("123"), 1) << "a refused close leaves it open";
    const auto completions = Completions();
    ASSERT_EQ(completions.size(), 2u) << "the refused enrollments owe nothing";
    EXPECT_EQ(completions[0].handler, 'S');
    EXPECT_EQ(completions[1].handler, 'B');
    SySim_Reset();
    EXPECT_EQ(Sykean_EnrollLeftIris("123"), 1) << "a reset opens it";
}

TEST_F(SimCameraTest, InterruptedEnrollmentsEndWithTheScriptedStopStatus) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 600000);
    SySim_SetStopStatus(0);
    ASSERT_EQ(Sykean_EnrollLeftIris("123"), 1);
    ASSERT_EQ(Sykean_Stop(), 1);
    SySim_SetStopStatus(3);
    ASSERT_EQ(Sykean_EnrollBothIris("123"), 1);
    ASSERT_EQ(Sykean_CloseIris(), 1);
    ASSERT_TRUE(WaitForCompletions(2));
    const auto completions = Completions();
    EXPECT_EQ(completions[0].status, 0);
    EXPECT_EQ(completions[1].status, 3) << "each enrollment keeps the stop status of its enroll call";
}

TEST_F(SimCameraTest, AStopDelayHoldsTheInterruptedCompletionUntilItEndsOrTheNextEnrollCall) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 600000);
    SySim_SetStopDelay(300);
    ASSERT_EQ(Sykean_EnrollLeftIris("123"), 1);
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_EQ(Sykean_Stop(), 1);
    ASSERT_EQ(Sykean_Stop(), 1) << "a second stop does not put it off";
    ASSERT_TRUE(WaitForCompletions(1));
    EXPECT_GE(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(300));

    // A close's completion, held for longer than the test runs, comes once
    // the next enroll call has entered.
    SySim_SetStopDelay(600000);
    ASSERT_EQ(Sykean_EnrollBothIris("123"), 1);
    ASSERT_EQ(Sykean_CloseIris(), 1);
    ASSERT_EQ(Sykean_InitIris(0, ""), 1);
    EXPECT_FALSE(WaitForCompletions(2, 200ms)) << "held";
    SySim_SetStopDelay(0);
    ASSERT_EQ(Sykean_EnrollRightIris("123"), 1);
    ASSERT_TRUE(WaitForCompletions(2));
    ASSERT_EQ(Sykean_Stop(), 1);
    ASSERT_TRUE(WaitForCompletions(3));
    const auto completions = Completions();
    EXPECT_EQ(completions[1].handler, 'B') << "the closed one first";
    EXPECT_EQ(completions[1].status, SYSIM_STATUS_STOPPED);
    EXPECT_EQ(completions[2].handler, 'S');
}

// What each broken promise looks like from a host: one enrollment of each
// kind, ended by a stop (or completing inside the call, as scripted).
struct FaultCase {
    const char* name;
    SySimFault fault;
    SySimCompletion completion;
    bool refuse;             // the enroll calls are refused
    const char* completions; // handler and status of each, in order
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultTest : public SimCameraTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, BreaksOnePromise) {
    const FaultCase& c = GetParam();
    RegisterAndAskForImages();
    SySim_SetFault(c.fault);
    SySim_SetCompletion(c.completion, c.completion == SYSIM_COMPLETION_ASYNC ? 600000 : 0);
    for (int (*enroll)(const char*) : {Sykean_EnrollLeftIris, Sykean_EnrollBothIris}) {
        if (c.refuse) {
            SySim_SetNextResult(
                enroll == Sykean_EnrollLeftIris ? "Sykean_EnrollLeftIris" : "Sykean_EnrollBothIris", -3);
        }
        EXPECT_EQ(enroll("123"), c.refuse ? -3 : 1);
        EXPECT_EQ(Sykean_Stop(), 1);
        EXPECT_EQ(SySim_WaitIdle(10000), 1);
    }
    std::string seen;
    for (const Completion& completion : Completions()) {
        seen += std::string(seen.empty() ? "" : " ") + completion.handler + std::to_string(completion.status);
    }
    EXPECT_EQ(seen, c.completions);
    EXPECT_EQ(SySim_EnrollCount(), c.refuse ? 0 : 2)
        << "a refused enrollment is not counted, completed or not";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    ::testing::Values(
        FaultCase{"none", SYSIM_FAULT_NONE, SYSIM_COMPLETION_ASYNC, false, "S-4 B-4"},
        FaultCase{"silent_stop", SYSIM_FAULT_SILENT_STOP, SYSIM_COMPLETION_ASYNC, false, ""},
        FaultCase{"refused_and_silent", SYSIM_FAULT_NONE, SYSIM_COMPLETION_ASYNC, true, ""},
        FaultCase{"refused_completes", SYSIM_FAULT_REFUSED_COMPLETES, SYSIM_COMPLETION_ASYNC, true,
                  "S-4 B-4"},
        FaultCase{"refused_completes_inline", SYSIM_FAULT_REFUSED_COMPLETES, SYSIM_COMPLETION_INLINE, true,
                  "S1 B1"},
        FaultCase{"other_handler", SYSIM_FAULT_OTHER_HANDLER, SYSIM_COMPLETION_ASYNC, false, "B-4 S-4"},
        FaultCase{"twice", SYSIM_FAULT_TWICE, SYSIM_COMPLETION_ASYNC, false, "S-4 S-4 B-4 B-4"},
        FaultCase{"twice_inline", SYSIM_FAULT_TWICE, SYSIM_COMPLETION_INLINE, false, "S1 S1 B1 B1"}));

TEST_F(SimCameraTest, ASlowEnrollCallTakesTheDelayItself) {
    RegisterAndAskForImages();
    SySim_SetFault(SYSIM_FAULT_SLOW_ENROLL);
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 300);
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(Sykean_EnrollLeftIris("123"), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - began, 300ms);
    ASSERT_EQ(Completions().size(), 1u) << "then it completes as scripted";
}

TEST_F(SimCameraTest, ASilentStopStillLeavesTheCloseItsCompletion) {
    RegisterAndAskForImages();
    SySim_SetFault(SYSIM_FAULT_SILENT_STOP);
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 600000);
    ASSERT_EQ(Sykean_EnrollLeftIris("123"), 1);
    ASSERT_EQ(Sykean_CloseIris(), 1);
    ASSERT_TRUE(WaitForCompletions(1));
    EXPECT_EQ(Completions()[0].status, SYSIM_STATUS_STOPPED);
}

TEST_F(SimCameraTest, ImageKinds) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);

    SySim_SetImages(SYSIM_IMAGES_EMPTY);
    ASSERT_EQ(Sykean_EnrollBothIris("123"), 1);
    ASSERT_TRUE(fs::exists(LeftImage()));
    EXPECT_EQ(fs::file_size(LeftImage()), 0u);
    EXPECT_EQ(fs::file_size(RightImage()), 0u);

    SySim_SetImages(SYSIM_IMAGES_BMP);
    ASSERT_EQ(Sykean_EnrollLeftIris("123"), 1);
    ExpectEyeBitmap(ReadFile(LeftImage()));

    SySim_SetImages(SYSIM_IMAGES_NONE);
    ASSERT_EQ(Sykean_EnrollLeftIris("123"), 1);
    EXPECT_FALSE(fs::exists(LeftImage())) << "an earlier image of that name is gone";
    EXPECT_TRUE(fs::exists(RightImage())) << "the other eye is left alone";

    SySim_SetImages(SYSIM_IMAGES_KEEP);
    { std::ofstream(RightImage(), std::ios::binary) << "kept"; }
    ASSERT_EQ(Sykean_EnrollBothIris("123"), 1);
    EXPECT_FALSE(fs::exists(LeftImage())) << "nothing is written";
    EXPECT_EQ(ReadFile(RightImage()), "kept") << "nothing is replaced";

    // Each eye of a both-eye enrollment as it is scripted.
    SySim_SetEyeImages(SYSIM_IMAGES_BMP, SYSIM_IMAGES_NONE);
    ASSERT_EQ(Sykean_EnrollBothIris("123"), 1);
    ExpectEyeBitmap(ReadFile(LeftImage()));
    EXPECT_FALSE(fs::exists(RightImage()));
    SySim_SetEyeImages(SYSIM_IMAGES_EMPTY, SYSIM_IMAGES_BMP);
    ASSERT_EQ(Sykean_EnrollBothIris("123"), 1);
    EXPECT_EQ(fs::file_size(LeftImage()), 0u);
    ExpectEyeBitmap(ReadFile(RightImage()));
    SySim_SetEyeImages(SYSIM_IMAGES_NONE, SYSIM_IMAGES_KEEP);
    ASSERT_EQ(Sykean_EnrollRightIris("123"), 1);
    EXPECT_EQ(fs::file_size(LeftImage()), 0u) << "a right-eye enrollment leaves the left image alone";
    ExpectEyeBitmap(ReadFile(RightImage()));
    EXPECT_EQ(Completions().size(), 7u);
}

// Each side saves the eye set on it, drawn as the renderer draws it, until
// NULL or a reset gives it its default again; an eye refused changes
// nothing, and an enrollment saves the eyes of when it started.
TEST_F(SimCameraTest, EachSideSavesTheEyeSetOnIt) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    ASSERT_EQ(Sykean_EnrollBothIris("123"), 1);
    EXPECT_EQ(ReadFile(LeftImage()), sim::EyeBmp(sim::DefaultEye(true)));
    EXPECT_EQ(ReadFile(RightImage()), sim::EyeBmp(sim::DefaultEye(false)));

    SySimEye left{};
    SySim_DefaultEye(1, &left);
    left.upperLid = 40;
    left.pupilX += 5;
    left.seed = 99;
    SySimEye right{};
    SySim_DefaultEye(0, &right);
    right.kind = SYSIM_EYE_CLOSED;
    ASSERT_EQ(SySim_SetEye(1, &left), 1);
    ASSERT_EQ(SySim_SetEye(0, &right), 1);
    SySimEye refused = left;
    refused.blur = 101;
    EXPECT_EQ(SySim_SetEye(1, &refused), 0);
    ASSERT_EQ(Sykean_EnrollBothIris("123"), 1);
    EXPECT_EQ(ReadFile(LeftImage()), sim::EyeBmp(left));
    EXPECT_EQ(ReadFile(RightImage()), sim::EyeBmp(right));

    ASSERT_EQ(SySim_SetEye(1, nullptr), 1);
    ASSERT_EQ(Sykean_EnrollBothIris("123"), 1);
    EXPECT_EQ(ReadFile(LeftImage()), sim::EyeBmp(sim::DefaultEye(true)));
    EXPECT_EQ(ReadFile(RightImage()), sim::EyeBmp(right));

    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 200);
    ASSERT_EQ(Sykean_EnrollRightIris("123"), 1);
    SySim_SetEye(0, nullptr);
    ASSERT_TRUE(WaitForCompletions(4));
    EXPECT_EQ(ReadFile(RightImage()), sim::EyeBmp(right)) << "the eye of when it started";

    SySim_SetEye(0, &right);
    SySim_Reset();
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    ASSERT_EQ(Sykean_EnrollRightIris("123"), 1);
    EXPECT_EQ(ReadFile(RightImage()), sim::EyeBmp(sim::DefaultEye(false)));
}

TEST_F(SimCameraTest, WithoutRecordingCallsAndCompletionsLeaveNoTraceButStillHappen) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    SySim_SetNextResult("Sykean_EnrollLeftIris", -7);
    const int recorded = SySim_CallCount();
    SySim_SetRecording(0);
    EXPECT_EQ(Sykean_EnrollLeftIris("123"), -7) << "scripted results still apply";
    EXPECT_EQ(Sykean_EnrollBothIris("123"), 1);
    EXPECT_EQ(Completions().size(), 1u);
    EXPECT_EQ(SySim_CallCount(), recorded);

    SySim_SetRecording(1);
    EXPECT_EQ(Sykean_EnrollRightIris("123"), 1);
    EXPECT_EQ(SySim_CallCount(), recorded + 2) << "the call and its completion";
    SySim_SetRecording(0);
    SySim_Reset();
    EXPECT_EQ(Sykean_Stop(), 1);
    EXPECT_EQ(SySim_CallCount(), 1) << "a reset records again";
}

// The handler reads the time the simulator says it was called at.
std::atomic<long long> g_handlerCalledAt{0};
int OnBothTimed(void*, const unsigned char*, int, int, int) {
    g_handlerCalledAt = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    return 0;
}

TEST_F(SimCameraTest, LastCompletionTimeIsTakenJustBeforeTheHandlerIsCalled) {
    ASSERT_EQ(Sykean_SetEnrollBothCallBack(OnBothTimed), 1);
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 50);
    const long long before = SySim_LastCompletionTime();
    const auto enrolled = std::chrono::steady_clock::now();
    ASSERT_EQ(Sykean_EnrollBothIris("123"), 1);
    ASSERT_EQ(SySim_WaitIdle(10000), 1);
    const long long stamp = SySim_LastCompletionTime();
    EXPECT_NE(stamp, before);
    EXPECT_GE(
        stamp,
        std::chrono::duration_cast<std::chrono::nanoseconds>((enrolled + 50ms).time_since_epoch()).count())
        << "not before the completion was due";
    EXPECT_LE(stamp, g_handlerCalledAt.load());
}

struct SaveCase {
    const char* irisDocument; // nullptr: none sent
    bool folder;
    bool images;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << (c.irisDocument ? c.irisDocument : "no iris document");
}

class SaveOptionsTest : public SimCameraTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveOptionsTest, TheIrisDocumentDecidesWhatIsSaved) {
    ASSERT_EQ(Sykean_SetEnrollBothCallBack(OnBoth), 1);
    if (GetParam().irisDocument != nullptr) {
        ASSERT_EQ(Sykean_SetIrisParams(GetParam().irisDocument), 1);
    }
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    ASSERT_EQ(Sykean_EnrollBothIris("123"), 1);
    EXPECT_EQ(fs::exists(ImagesFolder()), GetParam().folder);
    EXPECT_EQ(fs::exists(LeftImage()), GetParam().images);
    EXPECT_EQ(fs::exists(RightImage()), GetParam().images);
    EXPECT_EQ(Completions().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, SaveOptionsTest,
    ::testing::Values(SaveCase{kSaveImages, true, true}, SaveCase{nullptr, false, false},
                      SaveCase{R"({"create_image_dir":"0","save_enroll_img":"1"})", false, false},
                      SaveCase{R"({"create_image_dir":"1","save_enroll_img":"0"})", true, false},
                      SaveCase{R"({"create_image_dir":"1","save_enroll_img":"yes"})", true, false}));

TEST_F(SimCameraTest, SavingNeedsNoCreationWhenTheFolderExists) {
    fs::create_directories(ImagesFolder());
    RegisterAndAskForImages(R"({"create_image_dir":"0","save_enroll_img":"1"})");
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    ASSERT_EQ(Sykean_EnrollRightIris("123"), 1);
    EXPECT_TRUE(fs::exists(RightImage()));
}

struct InterruptCase {
    const char* name;
    int (*call)();
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class InterruptTest : public SimCameraTest, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptTest, EndsAnOwedEnrollmentAtOnceWithAFailure) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 600000);
    ASSERT_EQ(Sykean_EnrollLeftIris("123"), 1);
    ASSERT_EQ(Sykean_EnrollBothIris("123"), 1);

    SySim_SetNextResult(GetParam().name, 0);
    EXPECT_EQ(GetParam().call(), 0);
    EXPECT_EQ(SySim_WaitIdle(0), 0) << "a refused call interrupts nothing";

    EXPECT_EQ(GetParam().call(), 1);
    ASSERT_TRUE(WaitForCompletions(2)) << "both enrollments end long before their delay";
    for (const Completion& completion : Completions()) {
        EXPECT_EQ(completion.status, SYSIM_STATUS_STOPPED);
    }
    EXPECT_FALSE(fs::exists(LeftImage()));
}

INSTANTIATE_TEST_SUITE_P(Calls, InterruptTest,
                         ::testing::Values(InterruptCase{"Sykean_Stop", Sykean_Stop},
                                           InterruptCase{"Sykean_CloseIris", Sykean_CloseIris}));

TEST_F(SimCameraTest, ResetDropsOwedCompletionsUndelivered) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 600000);
    ASSERT_EQ(Sykean_EnrollBothIris("123"), 1);
    EXPECT_EQ(SySim_WaitIdle(0), 0);
    SySim_Reset();
    EXPECT_EQ(SySim_WaitIdle(0), 1);
    EXPECT_EQ(Sykean_Stop(), 1);
    EXPECT_TRUE(Completions().empty());
}

TEST_F(SimCameraTest, CompletionsComeInTheOrderTheirEnrollmentsStarted) {
    RegisterAndAskForImages();
    SySim_SetStatus(7);
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 400);
    ASSERT_EQ(Sykean_EnrollBothIris("123"), 1);
    SySim_SetStatus(8);
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 0);
    ASSERT_EQ(Sykean_EnrollLeftIris("123"), 1);
    ASSERT_TRUE(WaitForCompletions(2));
    const auto completions = Completions();
    EXPECT_EQ(completions[0].status, 7) << "the later, shorter enrollment waits for the earlier";
    EXPECT_EQ(completions[1].status, 8);
}

TEST_F(SimCameraTest, EnrollCountCountsAcceptedEnrollmentsRecordedOrNot) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0);
    ASSERT_EQ(Sykean_EnrollLeftIris("123"), 1);
    SySim_SetNextResult("Sykean_EnrollBothIris", 0);
    ASSERT_EQ(Sykean_EnrollBothIris("123"), 0);
    SySim_SetRecording(0);
    ASSERT_EQ(Sykean_EnrollRightIris("123"), 1);
    EXPECT_EQ(SySim_EnrollCount(), 2) << "the refused one is not counted";
    SySim_Reset();
    EXPECT_EQ(SySim_EnrollCount(), 0);
}

// An operation called on a thread of its own, so that the test goes on while
// the camera holds it. Whatever the test found, the hold ends before the
// thread is joined: a failing test fails rather than blocks.
class CallOnThread {
  public:
    explicit CallOnThread(int (*call)())
        : m_thread([this, call] {
              const int result = call();
              std::lock_guard<std::mutex> lock(m_mutex);
              m_result = result;
              m_returned = true;
              m_cond.notify_all();
          }) {}
    CallOnThread(const CallOnThread&) = delete;
    CallOnThread& operator=(const CallOnThread&) = delete;
    ~CallOnThread() {
        SySim_ReleaseHang();
        m_thread.join();
    }

    // Its result if it returned within `deadline`.
    std::optional<int> Result(std::chrono::milliseconds deadline = 10s) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_cond.wait_for(lock, deadline, [this] { return m_returned; })) {
            return std::nullopt;
        }
        return m_result;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_returned = false;
    int m_result = 0;
    std::thread m_thread; // last, so that it starts once the rest is made
};

struct HangCase {
    const char* name;
    int (*call)();
};

void PrintTo(const HangCase& c, std::ostream* os) { *os << c.name; }

class HangTest : public SimCameraTest, public ::testing::WithParamInterface<HangCase> {};

TEST_P(HangTest, AHeldCallBlocksUntilReleasedThenGoesOnAsScripted) {
    const HangCase& c = GetParam();
    SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0);
    ASSERT_EQ(SySim_SetNextResult(c.name, 7), 1);
    ASSERT_EQ(SySim_SetHang(c.name, -1, -1), 1);
    CallOnThread held(c.call);
    ASSERT_EQ(SySim_WaitHeld(1, 10000), 1);
    EXPECT_EQ(SySim_HeldCalls(), 1);

    const bool stopHeld = std::strcmp(c.name, "Sykean_Stop") == 0;
    const char* other = stopHeld ? "Sykean_InitIris" : "Sykean_Stop";
    EXPECT_EQ(stopHeld ? Sykean_InitIris(-1, "") : Sykean_Stop(), 1) << "another operation goes on";
    EXPECT_FALSE(held.Result(0ms).has_value()) << "held until released";
    EXPECT_EQ(SySim_HeldCalls(), 1);
    EXPECT_EQ(SySim_WaitIdle(0), 0) << "a held call keeps the camera busy";

    SySim_ReleaseHang();
    EXPECT_EQ(held.Result(), std::optional<int>(7)) << "its scripted result";
    EXPECT_EQ(SySim_HeldCalls(), 0);
    EXPECT_EQ(SySim_WaitIdle(10000), 1);
    const auto calls = RecordedCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "hang") << "recorded when it starts to be held";
    ASSERT_EQ(calls[0].args.size(), 1u);
    EXPECT_EQ(calls[0].args[0].kind, SYSIM_ARG_TEXT);
    EXPECT_EQ(calls[0].Text(0), c.name);
    EXPECT_EQ(calls[0].result, 0);
    EXPECT_EQ(calls[1].name, other);
    EXPECT_EQ(calls[2].name, c.name) << "and as any call when it returns";
    EXPECT_EQ(calls[2].result, 7);
    EXPECT_EQ(calls[2].threadId, calls[0].threadId);
    EXPECT_NE(calls[2].threadId, SySim_ThreadId());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, HangTest,
    ::testing::Values(
        HangCase{"Sykean_InitIris", [] { return Sykean_InitIris(-1, ""); }},
        HangCase{"Sykean_CloseIris", Sykean_CloseIris},
        HangCase{"Sykean_SetCameraParams", [] { return Sykean_SetCameraParams(0, "{}"); }},
        HangCase{"Sykean_SetIrisParams", [] { return Sykean_SetIrisParams(kSaveImages); }},
        HangCase{"Sykean_EnrollLeftIris", [] { return Sykean_EnrollLeftIris("123"); }},
        HangCase{"Sykean_EnrollRightIris", [] { return Sykean_EnrollRightIris("123"); }},
        HangCase{"Sykean_EnrollBothIris", [] { return Sykean_EnrollBothIris("123"); }},
        HangCase{"Sykean_SetEnrollBothCallBack", [] { return Sykean_SetEnrollBothCallBack(OnBoth); }},
        HangCase{"Sykean_SetEnrollSingleCallBack", [] { return Sykean_SetEnrollSingleCallBack(OnSingle); }},
        HangCase{"Sykean_Stop", Sykean_Stop}));

TEST_F(SimCameraTest, AHoldOfSomeMillisecondsEndsByItselfAndTheCallCompletesAsScripted) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    SySim_SetStatus(-12);
    ASSERT_EQ(SySim_SetHang("Sykean_EnrollBothIris", 300, -1), 1);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(EnrollMarked(Sykean_EnrollBothIris), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - began, 300ms) << "not before its hold ends";
    EXPECT_EQ(SySim_HeldCalls(), 0);
    const auto completions = Completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].status, -12);
    EXPECT_FALSE(completions[0].enrollReturned) << "inside the call, as scripted";
    const std::vector<std::string> expected = {
        "Sykean_SetEnrollBothCallBack", "Sykean_SetEnrollSingleCallBack",
        "Sykean_SetIrisParams",         "hang",
        "Sykean_EnrollBothIris",        "completion"};
    EXPECT_EQ(RecordedNames(), expected);
}

TEST_F(SimCameraTest, AReleasedEnrollmentIsAcceptedAndCompletesLater) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 0);
    ASSERT_EQ(SySim_SetHang("Sykean_EnrollLeftIris", 600000, 1), 1);
    CallOnThread held([] { return Sykean_EnrollLeftIris("123"); });
    ASSERT_EQ(SySim_WaitHeld(1, 10000), 1);
    EXPECT_EQ(SySim_EnrollCount(), 0) << "not accepted while held";
    SySim_ReleaseHang();
    EXPECT_EQ(held.Result(), std::optional<int>(1)) << "released long before its hold ends";
    ASSERT_TRUE(WaitForCompletions(1));
    const auto completions = Completions();
    EXPECT_EQ(completions[0].handler, 'S');
    EXPECT_EQ(completions[0].status, 1);
    EXPECT_NE(completions[0].threadId, SySim_ThreadId());
    ASSERT_EQ(SySim_WaitIdle(10000), 1);
    ExpectEyeBitmap(ReadFile(LeftImage()));
}

TEST_F(SimCameraTest, OnlyTheFirstCallsAreHeldCountedFromTheScript) {
    EXPECT_EQ(Sykean_Stop(), 1);
    // Held for no time at all, so that each held call still shows in the
    // record and none blocks the test.
    ASSERT_EQ(SySim_SetHang("Sykean_Stop", 0, 2), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Sykean_Stop(), 1);
    }
    EXPECT_EQ(Sykean_InitIris(-1, ""), 1);
    ASSERT_EQ(SySim_SetHang("Sykean_Stop", 0, 1), 1) << "counted afresh";
    EXPECT_EQ(SySim_SetHang("Sykean_NoSuchCall", -1, -1), 0);
    EXPECT_EQ(SySim_SetHang("sykean_stop", -1, -1), 0);
    EXPECT_EQ(SySim_SetHang(nullptr, -1, -1), 0);
    EXPECT_EQ(Sykean_Stop(), 1);
    EXPECT_EQ(Sykean_Stop(), 1);
    ASSERT_EQ(SySim_SetHang("Sykean_Stop", 0, 0), 1);
    EXPECT_EQ(Sykean_Stop(), 1) << "a count of 0 holds none";
    const std::vector<std::string> expected = {"Sykean_Stop", "hang",        "Sykean_Stop",     "hang",
                                               "Sykean_Stop", "Sykean_Stop", "Sykean_InitIris", "hang",
                                               "Sykean_Stop", "Sykean_Stop", "Sykean_Stop"};
    EXPECT_EQ(RecordedNames(), expected) << "an unknown name left the script as it was";
}

TEST_F(SimCameraTest, StopsAndCompletionsGoOnWhileAnEnrollCallIsHeld) {
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 600000);
    ASSERT_EQ(Sykean_EnrollLeftIris("123"), 1);
    ASSERT_EQ(SySim_SetHang("Sykean_EnrollBothIris", -1, -1), 1);
    CallOnThread held([] { return Sykean_EnrollBothIris("123"); });
    ASSERT_EQ(SySim_WaitHeld(1, 10000), 1);
    EXPECT_EQ(Sykean_Stop(), 1);
    ASSERT_TRUE(WaitForCompletions(1)) << "the owed enrollment ends while the other call is held";
    EXPECT_EQ(Completions()[0].handler, 'S');
    EXPECT_EQ(Completions()[0].status, SYSIM_STATUS_STOPPED);
    EXPECT_EQ(SySim_HeldCalls(), 1);

    SySim_ReleaseHang();
    EXPECT_EQ(held.Result(), std::optional<int>(1));
    EXPECT_EQ(SySim_WaitIdle(0), 0) << "its enrollment is owed as scripted";
    EXPECT_EQ(Sykean_Stop(), 1);
    ASSERT_TRUE(WaitForCompletions(2));
    EXPECT_EQ(Completions()[1].handler, 'B');
    EXPECT_EQ(Completions()[1].status, SYSIM_STATUS_STOPPED);
}

TEST_F(SimCameraTest, AReleaseEndsEveryHoldAndTheScript) {
    ASSERT_EQ(SySim_SetHang("Sykean_Stop", 600000, -1), 1);
    CallOnThread first(Sykean_Stop);
    CallOnThread second(Sykean_Stop);
    ASSERT_EQ(SySim_WaitHeld(2, 10000), 1);
    EXPECT_EQ(SySim_HeldCalls(), 2);
    SySim_ReleaseHang();
    EXPECT_EQ(first.Result(), std::optional<int>(1));
    EXPECT_EQ(second.Result(), std::optional<int>(1));
    EXPECT_EQ(SySim_HeldCalls(), 0);
    CallOnThread later(Sykean_Stop);
    EXPECT_EQ(later.Result(), std::optional<int>(1)) << "no further call is held";
    const std::vector<std::string> expected = {"hang", "hang", "Sykean_Stop", "Sykean_Stop", "Sykean_Stop"};
    EXPECT_EQ(RecordedNames(), expected);
}

TEST_F(SimCameraTest, ResetReleasesHeldCallsAndEndsTheHang) {
    ASSERT_EQ(SySim_SetNextResult("Sykean_Stop", 5), 1);
    ASSERT_EQ(SySim_SetHang("Sykean_Stop", -1, -1), 1);
    CallOnThread held(Sykean_Stop);
    ASSERT_EQ(SySim_WaitHeld(1, 10000), 1);
    SySim_Reset();
    EXPECT_EQ(held.Result(), std::optional<int>(1)) << "it goes on under the default script";
    EXPECT_EQ(SySim_HeldCalls(), 0);
    EXPECT_EQ(SySim_WaitIdle(0), 1);
    CallOnThread later(Sykean_Stop);
    EXPECT_EQ(later.Result(), std::optional<int>(1)) << "no further call is held";
    const std::vector<std::string> expected = {"Sykean_Stop", "Sykean_Stop"};
    EXPECT_EQ(RecordedNames(), expected);
}

TEST_F(SimCameraTest, AHeldCallIsCountedWhetherOrNotCallsAreRecorded) {
    SySim_SetRecording(0);
    ASSERT_EQ(SySim_SetHang("Sykean_CloseIris", -1, 1), 1);
    CallOnThread held(Sykean_CloseIris);
    ASSERT_EQ(SySim_WaitHeld(1, 10000), 1);
    EXPECT_EQ(SySim_HeldCalls(), 1);
    SySim_ReleaseHang();
    EXPECT_EQ(held.Result(), std::optional<int>(1));
    EXPECT_EQ(SySim_CallCount(), 0);
}

// Sets (or with nullptr removes) a variable where the camera reads it: on
// Windows the process's environment, on POSIX the C runtime's.
void SetRuntimeEnv(const std::string& name, const char* value) {
#if defined(_WIN32)
    SetEnvironmentVariableA(name.c_str(), value);
#else
    if (value != nullptr) {
        setenv(name.c_str(), value, 1);
    } else {
        unsetenv(name.c_str());
    }
#endif
}

struct IgnoredCase {
    const char* name;
    const char* value;
};

void PrintTo(const IgnoredCase& c, std::ostream* os) { *os << c.name << "=" << c.value; }

class IgnoredEnvironmentTest : public SimCameraTest, public ::testing::WithParamInterface<IgnoredCase> {
  protected:
    void TearDown() override {
        SetRuntimeEnv(GetParam().name, nullptr);
        SimCameraTest::TearDown();
    }
};

TEST_P(IgnoredEnvironmentTest, UnderTheControlApiNoVariableCountsReadableOrNot) {
    SetRuntimeEnv(GetParam().name, GetParam().value);
    RegisterAndAskForImages();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    EXPECT_EQ(Sykean_EnrollBothIris("123"), 1);
    EXPECT_EQ(Sykean_Stop(), 1);
    const auto completions = Completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].status, 1);
    ExpectEyeBitmap(ReadFile(LeftImage()));
}

INSTANTIATE_TEST_SUITE_P(
    Variables, IgnoredEnvironmentTest,
    ::testing::Values(
        IgnoredCase{"SYUIRIS_SIM_COMPLETION", "bogus"}, IgnoredCase{"SYUIRIS_SIM_COMPLETION", "never"},
        IgnoredCase{"SYUIRIS_SIM_DELAY_MS", "abc"}, IgnoredCase{"SYUIRIS_SIM_STATUS", "x"},
        IgnoredCase{"SYUIRIS_SIM_STATUS", "-12"}, IgnoredCase{"SYUIRIS_SIM_IMAGES", "bogus"},
        IgnoredCase{"SYUIRIS_SIM_IMAGES", "none"}, IgnoredCase{"SYUIRIS_SIM_EYE", "kind=closed"},
        IgnoredCase{"SYUIRIS_SIM_EYE", "bogus"}, IgnoredCase{"SYUIRIS_SIM_RESULT_Sykean_EnrollBothIris", "x"},
        IgnoredCase{"SYUIRIS_SIM_RESULT_Sykean_Stop", "-7"}, IgnoredCase{"SYUIRIS_SIM_FAULT", "twice"},
        IgnoredCase{"SYUIRIS_SIM_STOP_STATUS", "x"}, IgnoredCase{"SYUIRIS_SIM_STOP_DELAY_MS", "x"},
        IgnoredCase{"SYUIRIS_SIM_HANG", "Sykean_Stop"}, IgnoredCase{"SYUIRIS_SIM_HANG", "bogus"},
        IgnoredCase{"SYUIRIS_SIM_HANG_MS", "x"}));

// The environment-variable script, in a host that never touches the control
// API.
class SimEnvironmentTest : public SimCameraTest {
  protected:
    fs::path Scratch(const char* name) {
        fs::path path = ExecutableFolder() / (std::string("simenv-") + name);
        fs::remove(path);
        return path;
    }

    // The output file, then the steps.
    static std::vector<std::string> Args(const fs::path& out, const std::string& steps) {
        std::vector<std::string> args{out.string()};
        std::istringstream words(steps);
        for (std::string word; words >> word;) {
            args.push_back(word);
        }
        return args;
    }

    static std::vector<std::string> Lines(const fs::path& path) {
        std::istringstream in(ReadFile(path));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(SimEnvironmentTest, ResultsCompletionAndStatusFromTheEnvironmentAndATrace) {
    const fs::path out = Scratch("out.txt");
    const fs::path trace = Scratch("trace.txt");
    const ProcessOutcome outcome = RunProgram(ExecutableFolder() / (std::string("sim_host") + kExeSuffix),
                                              Args(out, "handlers iris init both wait stop"),
                                              {{"SYUIRIS_SIM_RESULT_Sykean_InitIris", "-5"},
                                               {"SYUIRIS_SIM_RESULT_Sykean_Stop", "3"},
                                               {"SYUIRIS_SIM_COMPLETION", "inline"},
                                               {"SYUIRIS_SIM_STATUS", "-12"},
                                               {"SYUIRIS_SIM_TRACE", trace.string()}},
                                              60000);
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0);
    const std::vector<std::string> results = {"handlers 1 1", "iris 1",   "init -5",
                                              "both 1",       "wait -12", "stop 3"};
    EXPECT_EQ(Lines(out), results);
    const std::vector<std::string> traced = {
        "Sykean_SetEnrollBothCallBack\tset",
        "Sykean_SetEnrollSingleCallBack\tset",
        std::string("Sykean_SetIrisParams\t") +
            "7b226372656174655f696d6167655f646972223a2231222c22736176655f656e726f6c6c5f696d67223a2231227d",
        "Sykean_InitIris\t-1\t",
        "Sykean_EnrollBothIris\t313233",
        "completion\tboth\t-12",
        "Sykean_Stop",
    };
    EXPECT_EQ(Lines(trace), traced);
}

TEST_F(SimEnvironmentTest, DelayAndImagesFromTheEnvironment) {
    const fs::path out = Scratch("out.txt");
    const ProcessOutcome outcome = RunProgram(
        ExecutableFolder() / (std::string("sim_host") + kExeSuffix), Args(out, "handlers iris right wait"),
        {{"SYUIRIS_SIM_DELAY_MS", "0"}, {"SYUIRIS_SIM_IMAGES", "empty"}}, 60000);
    ASSERT_TRUE(outcome.exited);
    const std::vector<std::string> results = {"handlers 1 1", "iris 1", "right 1", "wait 1"};
    EXPECT_EQ(Lines(out), results);
    ASSERT_TRUE(fs::exists(RightImage()));
    EXPECT_EQ(fs::file_size(RightImage()), 0u);
    EXPECT_FALSE(fs::exists(LeftImage()));
}

// The named fields replace those of each side's default eye.
TEST_F(SimEnvironmentTest, EyesFromTheEnvironment) {
    const fs::path out = Scratch("out.txt");
    const ProcessOutcome outcome = RunProgram(
        ExecutableFolder() / (std::string("sim_host") + kExeSuffix), Args(out, "handlers iris both wait"),
        {{"SYUIRIS_SIM_DELAY_MS", "0"},
         {"SYUIRIS_SIM_EYE", "upper_lid=40,pupil_r=20,seed=4294967295,blur=0"}},
        60000);
    ASSERT_TRUE(outcome.exited);
    const std::vector<std::string> results = {"handlers 1 1", "iris 1", "both 1", "wait 1"};
    EXPECT_EQ(Lines(out), results);
    for (const bool left : {true, false}) {
        SySimEye eye = sim::DefaultEye(left);
        eye.upperLid = 40;
        eye.pupilRadius = 20;
        eye.seed = 4294967295u;
        eye.blur = 0;
        EXPECT_EQ(ReadFile(left ? LeftImage() : RightImage()), sim::EyeBmp(eye)) << (left ? "left" : "right");
    }
}

TEST_F(SimEnvironmentTest, HostExitsWithItsOwnCodeWhileACompletionIsOwed) {
    const fs::path out = Scratch("out.txt");
    const ProcessOutcome outcome =
        RunProgram(ExecutableFolder() / (std::string("sim_host") + kExeSuffix),
                   Args(out, "handlers iris both exit=42"), {{"SYUIRIS_SIM_DELAY_MS", "600000"}}, 30000);
    ASSERT_TRUE(outcome.exited) << "the owed completion must not hold the process";
    EXPECT_EQ(outcome.exitCode, 42);
    const std::vector<std::string> results = {"handlers 1 1", "iris 1", "both 1"};
    EXPECT_EQ(Lines(out), results);
}

} // namespace
