// The recorder's core over the simulated camera as the real SDK: each call's
// line, each completion's (before the host's handler runs), the images it
// finds and copies, the client key kept out of the trace.
#include "Recorder.h"
#include "RecorderPlatform.h"
#include "SyUIrisSim.h"
#include "camera_fixture.h"
#include "sim_calls.h"
#include "test_support.h"
#include "trace/Trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace recorder = oculant::recorder;
namespace trace = oculant::trace;
using trace::Arg;

recorder::Sdk SimulatedCamera() {
    recorder::Sdk sdk;
    sdk.InitIris = &Sykean_InitIris;
    sdk.CloseIris = &Sykean_CloseIris;
    sdk.SetCameraParams = &Sykean_SetCameraParams;
    sdk.SetIrisParams = &Sykean_SetIrisParams;
    sdk.EnrollLeftIris = &Sykean_EnrollLeftIris;
    sdk.EnrollRightIris = &Sykean_EnrollRightIris;
    sdk.EnrollBothIris = &Sykean_EnrollBothIris;
    sdk.SetEnrollBothCallBack = &Sykean_SetEnrollBothCallBack;
    sdk.SetEnrollSingleCallBack = &Sykean_SetEnrollSingleCallBack;
    sdk.Stop = &Sykean_Stop;
    return sdk;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

constexpr const char* kSaveImages = "{\"create_image_dir\":\"1\",\"save_enroll_img\":\"1\"}";

// What the host's handler saw: the trace as it was when the handler ran.
struct HostHandler {
    std::mutex mutex;
    std::condition_variable cond;
    int calls = 0;
    int status = 0;
    std::string traceThen;
    std::filesystem::path tracePath;

    bool WaitFor(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, std::chrono::seconds(10), [&] { return calls >= count; });
    }
};
HostHandler* g_host = nullptr;

int OnHostCompletion(void*, const unsigned char*, int, int, int status) {
    const std::string now = ReadFile(g_host->tracePath);
    std::lock_guard<std::mutex> lock(g_host->mutex);
    ++g_host->calls;
    g_host->status = status;
    g_host->traceThen = now;
    g_host->cond.notify_all();
    return 0;
}

class RecorderTest : public CameraTest {
  protected:
    void SetUp() override {
        Camera::SetUp();
        std::filesystem::remove_all(Folder());
        std::filesystem::create_directories(Folder());
        ClearImages();
        host.tracePath = TracePath();
        g_host = &host;
    }
    void TearDown() override {
        Camera::TearDown();
        recorder::End();
        g_host = nullptr;
    }

    static std::filesystem::path Folder() { return ExecutableFolder() / "traces"; }
    virtual std::filesystem::path TracePath() const { return Folder() / "session.jsonl"; }

    void StartRecording(bool copies = false) {
        recorder::Options options;
        options.trace = TracePath().native();
        options.copyImages = copies;
        options.recorder = "recorder_test 1";
        std::string error;
        ASSERT_TRUE(recorder::Start(SimulatedCamera(), options, error)) << error;
    }

    trace::Trace ReadTrace() const {
        trace::Trace read;
        std::string error;
        EXPECT_TRUE(trace::Read(ReadFile(TracePath()), read, error)) << error;
        return read;
    }

    HostHandler host;
};

struct CallCase {
    const char* name;
    std::function<int()> call;
    const char* op;
    std::vector<Arg> args;
};

std::string PrintCase(const ::testing::TestParamInfo<CallCase>& info) { return info.param.name; }
void PrintTo(const CallCase& c, std::ostream* out) { *out << c.name; }

class RecorderCallTest : public CameraFixture<::testing::TestWithParam<CallCase>> {
  protected:
    void SetUp() override {
        Camera::SetUp();
        std::filesystem::remove_all(ExecutableFolder() / "traces");
        std::filesystem::create_directories(ExecutableFolder() / "traces");
    }
    void TearDown() override {
        Camera::TearDown();
        recorder::End();
    }
};

// Each operation's line: its arguments as passed and the real SDK's result,
// which the host gets too.
TEST_P(RecorderCallTest, WritesEachCallWithItsArgumentsAndTheRealResult) {
    const CallCase& c = GetParam();
    const std::filesystem::path path = ExecutableFolder() / "traces" / "call.jsonl";
    recorder::Options options;
    options.trace = path.native();
    options.recorder = "recorder_test 1";
    std::string error;
    ASSERT_TRUE(recorder::Start(SimulatedCamera(), options, error)) << error;
    SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0);
    ASSERT_EQ(SySim_SetNextResult(c.op, 37), 1);
    EXPECT_EQ(c.call(), 37);
    recorder::End();

    trace::Trace read;
    ASSERT_TRUE(trace::Read(ReadFile(path), read, error)) << error;
    EXPECT_EQ(read.recorder, "recorder_test 1");
    ASSERT_EQ(read.calls.size(), 1u);
    const trace::Call& call = read.calls[0];
    EXPECT_EQ(call.n, 0);
    EXPECT_EQ(call.op, c.op);
    EXPECT_EQ(call.args, c.args);
    EXPECT_EQ(call.result, 37);
    EXPECT_GE(call.t, 0);
    EXPECT_GE(call.duration, 0);
    EXPECT_EQ(call.thread, RecordedCalls().at(0).threadId);
    EXPECT_EQ(RecordedNames(), std::vector<std::string>{c.op}) << "forwarded once, to the real SDK";
    // Forwarded as the host passed them; a null handler stays null.
    const RecordedCall received = RecordedCalls().at(0);
    ASSERT_EQ(received.args.size(), c.args.size());
    for (std::size_t i = 0; i < c.args.size(); ++i) {
        const SySimArg& arg = received.args[i];
        if (c.args[i].kind == trace::ArgKind::Text) {
            EXPECT_EQ(arg.text == nullptr, c.args[i].isNull) << i;
            EXPECT_EQ(arg.text == nullptr ? std::string() : received.Text(i), c.args[i].text) << i;
        } else {
            EXPECT_EQ(arg.value, c.args[i].value) << i;
        }
    }
}

int NullHandler(void*, const unsigned char*, int, int, int) { return 0; }

INSTANTIATE_TEST_SUITE_P(
    Operations, RecorderCallTest,
    ::testing::Values(CallCase{"InitIris",
                               [] { return recorder::InitIris(-5, "opt"); },
                               "Sykean_InitIris",
                               {Arg::Int(-5), Arg::Text("opt")}},
                      CallCase{"InitIrisNullText",
                               [] { return recorder::InitIris(0, nullptr); },
                               "Sykean_InitIris",
                               {Arg::Int(0), Arg::Text(nullptr)}},
                      CallCase{"CloseIris", [] { return recorder::CloseIris(); }, "Sykean_CloseIris", {}},
                      CallCase{"SetCameraParams",
                               [] { return recorder::SetCameraParams(3, "{\"a\":\"b\"}"); },
                               "Sykean_SetCameraParams",
                               {Arg::Int(3), Arg::Text("{\"a\":\"b\"}")}},
                      CallCase{"SetIrisParams",
                               [] { return recorder::SetIrisParams(kSaveImages); },
                               "Sykean_SetIrisParams",
                               {Arg::Text(kSaveImages)}},
                      CallCase{"EnrollLeftIris",
                               [] { return recorder::EnrollLeftIris("L1"); },
                               "Sykean_EnrollLeftIris",
                               {Arg::Text("L1")}},
                      CallCase{"EnrollRightIris",
                               [] { return recorder::EnrollRightIris("R\xc3\xa9"); },
                               "Sykean_EnrollRightIris",
                               {Arg::Text("R\xc3\xa9")}},
                      CallCase{"EnrollBothIris",
                               [] { return recorder::EnrollBothIris(""); },
                               "Sykean_EnrollBothIris",
                               {Arg::Text("")}},
                      CallCase{"SetEnrollBothCallBack",
                               [] { return recorder::SetEnrollBothCallBack(&NullHandler); },
                               "Sykean_SetEnrollBothCallBack",
                               {Arg::Handler(true)}},
                      CallCase{"SetEnrollSingleCallBackNull",
                               [] { return recorder::SetEnrollSingleCallBack(nullptr); },
                               "Sykean_SetEnrollSingleCallBack",
                               {Arg::Handler(false)}},
                      CallCase{"Stop", [] { return recorder::Stop(); }, "Sykean_Stop", {}}),
    PrintCase);

// The calls numbered by entry, timed from the start, the handler arguments
// as set or null.
TEST_F(RecorderTest, NumbersCallsInTheOrderTheyEntered) {
    StartRecording();
    EXPECT_EQ(recorder::SetIrisParams(kSaveImages), 1);
    EXPECT_EQ(recorder::InitIris(-1, ""), 1);
    EXPECT_EQ(recorder::CloseIris(), 1);
    const trace::Trace read = ReadTrace();
    ASSERT_EQ(read.calls.size(), 3u);
    EXPECT_EQ(read.calls[0].op, "Sykean_SetIrisParams");
    EXPECT_EQ(read.calls[1].op, "Sykean_InitIris");
    EXPECT_EQ(read.calls[2].op, "Sykean_CloseIris");
    EXPECT_LE(read.calls[0].t, read.calls[1].t);
    EXPECT_LE(read.calls[1].t, read.calls[2].t);
}

struct CompletionCase {
    const char* name;
    int (*enroll)(const char*); // null: a completion with no enroll call before it
    bool both;                  // through the both-eye handler
    SySimImages left, right;
    bool copies;
    std::vector<const char*> files; // the images the completion names, in order
};

class RecorderCompletionTest : public RecorderTest, public ::testing::WithParamInterface<CompletionCase> {};

std::string PrintCompletion(const ::testing::TestParamInfo<CompletionCase>& info) { return info.param.name; }
void PrintTo(const CompletionCase& c, std::ostream* out) { *out << c.name; }

// The completion's line is in the file before the host's handler runs,
// naming the enroll call it follows and the images it finds, their size and
// hash those of the files; with copies on, a copy of each beside the trace.
TEST_P(RecorderCompletionTest, WritesTheCompletionBeforeTheHostHandlerRuns) {
    const CompletionCase& c = GetParam();
    StartRecording(c.copies);
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 5);
    SySim_SetEyeImages(c.left, c.right);
    SySim_SetStatus(1);
    ASSERT_EQ(recorder::SetIrisParams(kSaveImages), 1);
    ASSERT_EQ(recorder::SetEnrollBothCallBack(&OnHostCompletion), 1);
    ASSERT_EQ(recorder::SetEnrollSingleCallBack(&OnHostCompletion), 1);
    if (c.enroll != nullptr) {
        ASSERT_EQ(c.enroll("7"), 1);
    } else {
        // A completion the camera sends of itself: its handler called with
        // no enroll call in the recording.
        SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
        recorder::End();
        std::string error;
        recorder::Options options;
        options.trace = TracePath().native();
        options.recorder = "recorder_test 1";
        ASSERT_EQ(Sykean_EnrollBothIris("7"), 1) << "not through the recorder: no enroll call in its trace";
        // The camera's handler is the recorder's own: record now, then
        // complete once more.
        ASSERT_TRUE(host.WaitFor(1));
        ASSERT_TRUE(recorder::Start(SimulatedCamera(), options, error)) << error;
        ASSERT_EQ(Sykean_EnrollBothIris("8"), 1);
    }
    const int expected = c.enroll != nullptr ? 1 : 2;
    ASSERT_TRUE(host.WaitFor(expected)) << "no completion reached the host's handler";
    EXPECT_EQ(host.status, 1);

    trace::Trace then;
    std::string error;
    ASSERT_TRUE(trace::Read(host.traceThen, then, error)) << error << "\n" << host.traceThen;
    ASSERT_EQ(then.completions.size(), 1u) << "the completion's line, in the file as the handler ran";

    const trace::Completion& completion = then.completions[0];
    EXPECT_EQ(completion.both, c.both);
    EXPECT_EQ(completion.status, 1);
    if (c.enroll != nullptr) {
        ASSERT_TRUE(completion.enroll.has_value());
        EXPECT_EQ(*completion.enroll, 3);
        const trace::Trace after = ReadTrace();
        ASSERT_EQ(after.calls.size(), 4u);
        EXPECT_GE(completion.t, after.calls[3].t);
        EXPECT_NEAR(completion.delay, completion.t - after.calls[3].t, 1) << "from the enroll call's entry";
        EXPECT_EQ(completion.after, 3) << "the latest call entered";
    } else {
        EXPECT_FALSE(completion.enroll.has_value());
        EXPECT_FALSE(completion.after.has_value()) << "no call entered";
        EXPECT_NEAR(completion.delay, completion.t, 1) << "from the start";
    }
    ASSERT_EQ(completion.images.size(), c.files.size());
    for (std::size_t i = 0; i < c.files.size(); ++i) {
        const trace::Image& image = completion.images[i];
        EXPECT_EQ(image.file, c.files[i]);
        const std::filesystem::path file = ImagesFolder() / c.files[i];
        const bool present = std::filesystem::exists(file);
        EXPECT_EQ(image.present, present) << image.file;
        if (!present) {
            EXPECT_TRUE(image.copy.empty());
            continue;
        }
        const std::string bytes = ReadFile(file);
        EXPECT_EQ(image.size, static_cast<long long>(bytes.size()));
        EXPECT_EQ(image.sha256, trace::Sha256Hex(bytes.data(), bytes.size()));
        if (c.copies) {
            const std::string side =
                std::string(c.files[i]).find("left") != std::string::npos ? "left" : "right";
            EXPECT_EQ(image.copy, "session.jsonl.0." + side + ".bmp");
            EXPECT_EQ(ReadFile(Folder() / image.copy), bytes) << image.copy;
        } else {
            EXPECT_TRUE(image.copy.empty());
        }
    }
    if (!c.copies) {
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 1) << "only the trace";
    }
}

constexpr const char* kLeft = "enroll_left_irisimage_step0.bmp";
constexpr const char* kRight = "enroll_right_irisimage_step0.bmp";

INSTANTIATE_TEST_SUITE_P(
    Completions, RecorderCompletionTest,
    ::testing::Values(
        CompletionCase{
            "Left", &recorder::EnrollLeftIris, false, SYSIM_IMAGES_BMP, SYSIM_IMAGES_BMP, false, {kLeft}},
        CompletionCase{
            "Right", &recorder::EnrollRightIris, false, SYSIM_IMAGES_BMP, SYSIM_IMAGES_BMP, false, {kRight}},
        CompletionCase{"BothCopied",
                       &recorder::EnrollBothIris,
                       true,
                       SYSIM_IMAGES_BMP,
                       SYSIM_IMAGES_BMP,
                       true,
                       {kLeft, kRight}},
        CompletionCase{"BothOneMissing",
                       &recorder::EnrollBothIris,
                       true,
                       SYSIM_IMAGES_NONE,
                       SYSIM_IMAGES_BMP,
                       true,
                       {kLeft, kRight}},
        CompletionCase{"LeftNoneSaved",
                       &recorder::EnrollLeftIris,
                       false,
                       SYSIM_IMAGES_NONE,
                       SYSIM_IMAGES_NONE,
                       true,
                       {kLeft}},
        CompletionCase{
            "NoEnrollCall", nullptr, true, SYSIM_IMAGES_BMP, SYSIM_IMAGES_BMP, false, {kLeft, kRight}}),
    PrintCompletion);

// Two hosts of a station recording to one file: the second is refused, and
// the first's trace stays whole.
TEST_F(RecorderTest, ASecondRecordingOfTheSameFileIsRefused) {
    StartRecording();
    ASSERT_EQ(recorder::Stop(), 1);
    std::string error;
    EXPECT_EQ(recorder::platform::CreateTraceFile(TracePath().native(), error), nullptr);
    EXPECT_FALSE(error.empty());
    ASSERT_EQ(recorder::Stop(), 1);
    const trace::Trace read = ReadTrace();
    EXPECT_EQ(read.calls.size(), 2u);
}

// A call stuck in the SDK is in the trace before it returns: a host that
// ends meanwhile leaves it there, unfinished.
TEST_F(RecorderTest, WritesEachCallAsItEntersSoThatAStuckOneIsThere) {
    StartRecording();
    ASSERT_EQ(SySim_SetHang("Sykean_Stop", -1, 1), 1);
    std::thread stuck([] { recorder::Stop(); });
    ASSERT_EQ(SySim_WaitHeld(1, 10000), 1);
    const trace::Trace held = ReadTrace();
    SySim_ReleaseHang();
    stuck.join();
    ASSERT_EQ(held.calls.size(), 1u);
    EXPECT_EQ(held.calls[0].op, "Sykean_Stop");
    EXPECT_FALSE(held.calls[0].returned);
    const trace::Trace returned = ReadTrace();
    ASSERT_EQ(returned.calls.size(), 1u);
    EXPECT_TRUE(returned.calls[0].returned);
    EXPECT_EQ(returned.calls[0].result, 1);
}

// The client key is in the trace only as RedactClientKey writes it; the
// real SDK gets the document as the host sent it.
TEST_F(RecorderTest, RedactsTheClientKeyOfTheIrisDocument) {
    StartRecording();
    const std::string key = "Zq8-unique-client-key-7731";
    const std::string document =
        "{\"save_enroll_img\":\"1\",\"client_key\":\"" + key + "\",\"create_image_dir\":\"1\"}";
    ASSERT_EQ(recorder::SetIrisParams(document.c_str()), 1);
    EXPECT_EQ(RecordedCalls().at(0).Text(0), document);
    const std::string text = ReadFile(TracePath());
    EXPECT_EQ(text.find(key), std::string::npos) << text;
    EXPECT_EQ(text.find("Zq8"), std::string::npos) << text;
    const trace::Trace read = ReadTrace();
    ASSERT_EQ(read.calls.size(), 1u);
    EXPECT_EQ(read.calls[0].args, std::vector<Arg>{Arg::Text(trace::RedactClientKey(document).c_str())});
    EXPECT_NE(read.calls[0].args[0].text.find(trace::kRedacted), std::string::npos);
}

// Calls from several threads at once: each numbered once, each line whole,
// completions among them.
TEST_F(RecorderTest, KeepsEachLineWholeUnderCallsFromManyThreads) {
    StartRecording();
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    SySim_SetRecording(0);
    ASSERT_EQ(recorder::SetEnrollSingleCallBack(&OnHostCompletion), 1);
    constexpr int kThreads = 4;
    constexpr int kCalls = 50;
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([] {
            for (int call = 0; call < kCalls; ++call) {
                (void)(call % 2 == 0 ? recorder::EnrollLeftIris("t") : recorder::Stop());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const trace::Trace read = ReadTrace();
    EXPECT_EQ(read.calls.size(), 1u + kThreads * kCalls);
    // One line for each completion the host's handler got, whichever the
    // camera delivered of the enrollments it accepted.
    {
        std::lock_guard<std::mutex> lock(host.mutex);
        EXPECT_EQ(read.completions.size(), static_cast<std::size_t>(host.calls));
    }
    EXPECT_GT(read.completions.size(), 0u);
    for (const trace::Completion& completion : read.completions) {
        ASSERT_TRUE(completion.enroll.has_value());
        EXPECT_EQ(read.calls.at(static_cast<std::size_t>(*completion.enroll)).op, "Sykean_EnrollLeftIris");
    }
}

// Without a trace the calls are forwarded and nothing is written.
TEST_F(RecorderTest, WritesNothingWithoutATrace) {
    recorder::Options options;
    std::string error;
    ASSERT_TRUE(recorder::Start(SimulatedCamera(), options, error)) << error;
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    ASSERT_EQ(SySim_SetNextResult("Sykean_InitIris", 9), 1);
    EXPECT_EQ(recorder::InitIris(0, ""), 9);
    ASSERT_EQ(recorder::SetEnrollSingleCallBack(&OnHostCompletion), 1);
    ASSERT_EQ(recorder::EnrollLeftIris("1"), 1);
    EXPECT_TRUE(host.WaitFor(1)) << "the host's handler, called through the recorder's";
    EXPECT_EQ(RecordedNames().at(0), "Sykean_InitIris");
    EXPECT_TRUE(std::filesystem::is_empty(Folder()));
}

// Nothing to forward to: every operation says so.
TEST_F(RecorderTest, ReturnsNoRealSdkWithoutOne) {
    recorder::End();
    EXPECT_EQ(recorder::InitIris(0, ""), recorder::kNoRealSdk);
    EXPECT_EQ(recorder::Stop(), recorder::kNoRealSdk);
    EXPECT_EQ(SySim_CallCount(), 0);
}

// A trace whose path holds characters outside ASCII and of no code page's.
class RecorderPathTest : public RecorderTest {
  protected:
    std::filesystem::path TracePath() const override {
        return Folder() /
               std::filesystem::u8path("trace \xc5\x81\xc3\xb3\x64\xc5\xba \xe5\x8c\x97\xe4\xba\xac.jsonl");
    }
};

TEST_F(RecorderPathTest, WritesATraceAtAPathOutsideAscii) {
    StartRecording();
    EXPECT_EQ(recorder::CloseIris(), 1);
    const trace::Trace read = ReadTrace();
    ASSERT_EQ(read.calls.size(), 1u);
    EXPECT_EQ(read.calls[0].op, "Sykean_CloseIris");
}

} // namespace
