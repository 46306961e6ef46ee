// The simulated camera playing back an SDK trace: the recorded results,
// durations and completions when the calls match, one line and -91 from the
// first call that does not, one line and -92 for a trace it cannot read.
#include "SyUIrisSim.h"
#include "sim_calls.h"
#include "test_support.h"
#include "trace/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace trace = oculant::trace;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The traces list these names in their completions and the tests look for the same names under
// ImagesFolder(), so both sides must agree.
constexpr const char* kLeftName = "enroll_left_irisimage_step0.bmp";
constexpr const char* kRightName = "enroll_right_irisimage_step0.bmp";
// An upper bound for waits that end as soon as their condition holds, so only a failing run spends
// it.
constexpr std::chrono::seconds kDeadline{10};

// Traces keep times in microseconds. The cast drops the fraction, so 4999.9 us reads as 4999 and a
// "not earlier than" check cannot pass by rounding up.
long long Microseconds(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

// Two lower-case digits a byte, as the simulator's call trace writes texts: "123" gives 313233.
// The cast to unsigned char comes before the shift because a byte such as 0xff may be a negative
// char, which would index before the table.
std::string HexOf(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 0x0F];
    }
    return hex;
}

// Binary mode keeps sizes and hashes true on Windows, where text mode would alter line ends. A
// file that cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream closes on return, so the bytes are on hand for a
// SySim_Replay that follows.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// What the handlers received.
struct Delivered {
    // Tells which of the two handlers was called.
    bool both = false;
    int status = 0;
    // Taken inside the handler, so it is the id of the thread that delivers the completion.
    unsigned long long threadId = 0;
    Clock::time_point at;
    // Looked up during the handler, because a later completion may write the file again before the
    // test gets to look.
    bool rightImageThere = false;
};

// Guards g_completions, which the simulator's thread fills while the test's thread reads it.
std::mutex g_mutex;
std::condition_variable g_delivered;
std::vector<Delivered> g_completions;

// Shared end of both handlers. The time, the thread and the image's presence are taken before the
// lock, so that waiting for the mutex cannot shift them.
int Note(bool both, int status) {
    const Delivered delivered{both, status, SySim_ThreadId(), Clock::now(),
                              fs::exists(ImagesFolder() / kRightName)};
    std::lock_guard<std::mutex> lock(g_mutex);
    g_completions.push_back(delivered);
    g_delivered.notify_all();
    return 0;
}

int OnBoth(void*, const unsigned char*, int, int, int status) { return Note(true, status); }
int OnSingle(void*, const unsigned char*, int, int, int status) { return Note(false, status); }

// Waits until at least count completions have come since the last ForgetCompletions, and returns a
// copy made under the lock. After kDeadline it returns what there is, so callers must check the
// size before they index.
std::vector<Delivered> WaitForCompletions(std::size_t count) {
    std::unique_lock<std::mutex> lock(g_mutex);
    g_delivered.wait_for(lock, kDeadline, [&] { return g_completions.size() >= count; });
    return g_completions;
}

void ForgetCompletions() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_completions.clear();
}

// Builds a recorded call, duration in microseconds. Its n and thread are left to TraceText, and so
// is t unless the test sets it.
trace::Call C(const char* op, std::vector<trace::Arg> args, int result = 1, long long durationUs = 0) {
    trace::Call call;
    call.op = op;
    call.args = std::move(args);
    call.result = result;
    call.duration = durationUs;
    return call;
}

trace::Arg I(long long value) { return trace::Arg::Int(value); }
// A null pointer and "" are different arguments: the first makes the replay see NULL, the second
// an empty text.
trace::Arg T(const char* text) { return trace::Arg::Text(text); }
trace::Arg H(bool set) { return trace::Arg::Handler(set); }

// Makes the call as a host would, the handlers this test's own.
int Invoke(const trace::Call& call) {
    // The pointer returned belongs to the call's own argument, so the call must outlive the SDK
    // call. at() throws if a case gives too few arguments.
    const auto text = [&](std::size_t i) {
        return call.args.at(i).isNull ? nullptr : call.args.at(i).text.c_str();
    };
    const std::string& op = call.op;
    if (op == "Sykean_InitIris") {
        return Sykean_InitIris(static_cast<long>(call.args.at(0).value), text(1));
    }
    if (op == "Sykean_CloseIris") {
        return Sykean_CloseIris();
    }
    if (op == "Sykean_SetCameraParams") {
        return Sykean_SetCameraParams(static_cast<int>(call.args.at(0).value), text(1));
    }
    if (op == "Sykean_SetIrisParams") {
        return Sykean_SetIrisParams(text(0));
    }
    if (op == "Sykean_EnrollLeftIris") {
        return Sykean_EnrollLeftIris(text(0));
    }
    if (op == "Sykean_EnrollRightIris") {
        return Sykean_EnrollRightIris(text(0));
    }
    if (op == "Sykean_EnrollBothIris") {
        return Sykean_EnrollBothIris(text(0));
    }
    if (op == "Sykean_SetEnrollBothCallBack") {
        // A trace knows only whether a handler was set, not which one, so any nonzero value
        // becomes this test's own handler.
        return Sykean_SetEnrollBothCallBack(call.args.at(0).value != 0 ? OnBoth : nullptr);
    }
    if (op == "Sykean_SetEnrollSingleCallBack") {
        return Sykean_SetEnrollSingleCallBack(call.args.at(0).value != 0 ? OnSingle : nullptr);
    }
    // Reached by each op that matched no branch above, so a new op needs a branch of its own or it
    // is made as a stop.
    return Sykean_Stop();
}

// Calls 10 us apart, unless a call's own time says when it entered.
std::string TraceText(std::vector<trace::Call> calls,
                      const std::vector<trace::Completion>& completions = {}) {
    std::string text = trace::HeaderLine("sim_replay_test");
    for (std::size_t n = 0; n < calls.size(); ++n) {
        calls[n].n = static_cast<long long>(n);
        // Zero means "not set": call 2 then enters at 20 us. Call 0 gets 0 either way.
        if (calls[n].t == 0) {
            calls[n].t = static_cast<long long>(n) * 10;
        }
        calls[n].thread = 1;
        text += trace::CallLine(calls[n]);
    }
    for (const trace::Completion& completion : completions) {
        text += trace::CompletionLine(completion);
    }
    return text;
}

// Each case's traces in a folder of their own beside the executable.
fs::path TraceFolder() {
    // The folder's name holds a space and letters outside ASCII, so each path used here also
    // checks that the simulator takes its file names as UTF-8.
    fs::path folder = ExecutableFolder() / fs::u8path(u8"replay traces \u0141\u00f3d\u017a");
    fs::create_directories(folder);
    return folder;
}

// Relies on u8string() returning std::string, as it does in C++17; from C++20 on it returns
// another type.
std::string Utf8(const fs::path& path) { return path.u8string(); }

// A final newline adds no empty last line, so "a\n" is one line and an empty text is none, but
// empty lines in between are kept. The tests use the count to prove that a message was printed
// once.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The simulator's state and g_completions belong to the whole process, so each test has to start
// and end with them put back.
class ReplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Reset first, then forget: in the other order a completion delivered between the two
        // would remain in the list and be counted by the next test.
        SySim_Reset();
        ForgetCompletions();
    }
    void TearDown() override { SySim_Reset(); }
};

// Size and hash come from the real bytes, so the entry agrees with a copy written from the same
// string. A null copy means that the recorder kept none.
trace::Image Image(const char* file, const std::string& bytes, const char* copy) {
    trace::Image image;
    image.file = file;
    image.present = true;
    image.size = static_cast<long long>(bytes.size());
    image.sha256 = trace::Sha256Hex(bytes.data(), bytes.size());
    image.copy = copy != nullptr ? copy : "";
    return image;
}

// Present keeps its default, and the replay answers such an entry by removing the file from the
// images folder.
trace::Image Absent(const char* file) {
    trace::Image image;
    image.file = file;
    return image;
}

// Plays one trace through and checks each trail it leaves: results, durations, completions,
// images, the record of calls and the text trace. The recorded results 1, 2, 3, 7 and 5 all
// differ, so an answer taken from the wrong call would show.
TEST_F(ReplayTest, AMatchingReplayAnswersAsRecordedAndDeliversTheCompletions) {
    const fs::path folder = TraceFolder() / "match";
    fs::create_directories(folder);
    // The last byte, 0xff, cannot occur in UTF-8, so the copy survives only if it is handled as
    // plain bytes.
    const std::string leftBytes = "BM the left eye as the camera saved it \x01\x02\xff";
    // Named as the recorder names a copy of a trace whose name has "..".
    WriteBytes(folder / "trace..0.left copy.bmp", leftBytes);
    const std::string rightBytes(1000, 'r'); // no copy kept: only its size is replayed

    // A completion owed from the start, then one after the enroll call.
    trace::Completion early;
    early.both = false;
    early.status = -3;
    // With no enroll call named, the 20 ms count from the replay's start.
    early.delay = 20000;
    early.images = {Absent(kRightName)};
    trace::Completion late;
    late.both = true;
    late.status = 1;
    // Call numbers count from 0, so 3 is the enroll call in the list below. The completion is due
    // 60 ms after that call's entry, while the call itself returns after 30 ms.
    late.enroll = 3;
    late.delay = 60000;
    late.after = 3;
    late.images = {Image(kLeftName, leftBytes, "trace..0.left copy.bmp"),
                   Image(kRightName, rightBytes, nullptr)};
    const std::vector<trace::Call> recorded = {
        C("Sykean_SetEnrollSingleCallBack", {H(true)}),
        C("Sykean_SetEnrollBothCallBack", {H(true)}, 2),
        C("Sykean_SetIrisParams", {T(R"({"client_key":"<redacted>","save_enroll_img":"1"})")}, 3),
        C("Sykean_EnrollBothIris", {T("123")}, 7, 30000),
        C("Sykean_Stop", {}, 5),
    };
    const fs::path file = folder / "trace.jsonl";
    WriteBytes(file, TraceText(recorded, {early, late}));
    fs::create_directories(ImagesFolder());
    // Gives the early completion something to remove; without this file its check would pass even
    // if the replay removed nothing.
    WriteBytes(ImagesFolder() / kRightName, "an older file");
    // The left image must be gone, or one from an earlier run could pass for the replay's.
    fs::remove(ImagesFolder() / kLeftName);

    // Traced as the script's calls are.
    const fs::path traced = folder / "traced.txt";
    // Lines left from an earlier run could spoil the exact list compared at the end.
    fs::remove(traced);
    SetEnvUtf8("SYUIRIS_SIM_TRACE", Utf8(traced).c_str());
    ASSERT_EQ(SySim_Replay(Utf8(file).c_str()), 1);
    std::vector<trace::Call> made = recorded;
    // The host's own key: the recorder never wrote it.
    made[2].args[0] = T(R"({"client_key":"s3cr3t","save_enroll_img":"1"})");
    // Read after the load, so the early completion's delay must not be counted from the moment the
    // trace was loaded.
    const Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> enrollEntry;
    for (std::size_t n = 0; n < made.size(); ++n) {
        // Read before the call, so the time measured covers all of it. Only lower bounds are
        // checked, since a busy machine may take longer.
        const Clock::time_point entry = Clock::now();
        if (made[n].op == "Sykean_EnrollBothIris") {
            enrollEntry = entry;
        }
        EXPECT_EQ(Invoke(made[n]), recorded[n].result) << "call " << n << " " << made[n].op;
        EXPECT_GE(Microseconds(Clock::now() - entry), recorded[n].duration) << "call " << n;
    }
    const std::vector<Delivered> delivered = WaitForCompletions(2);
    // Both handlers have been called by now, but the files are read only once the simulator
    // reports that it is idle.
    ASSERT_EQ(SySim_WaitIdle(10000), 1);
    // The variable outlives the test, so it is removed here to keep later tests' calls out of the
    // file.
    SetEnv("SYUIRIS_SIM_TRACE", nullptr);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_FALSE(delivered[0].both);
    EXPECT_EQ(delivered[0].status, -3);
    EXPECT_FALSE(delivered[0].rightImageThere) << "an absent image is removed before the handler";
    EXPECT_GE(Microseconds(delivered[0].at - start), early.delay);
    EXPECT_TRUE(delivered[1].both);
    EXPECT_EQ(delivered[1].status, 1);
    // Safe to dereference: the loop above set it when it made the enroll call.
    EXPECT_GE(Microseconds(delivered[1].at - *enrollEntry), late.delay);
    for (const Delivered& d : delivered) {
        EXPECT_NE(d.threadId, SySim_ThreadId()) << "on the simulator's own thread";
    }
    const std::string left = ReadBytes(ImagesFolder() / kLeftName);
    EXPECT_EQ(trace::Sha256Hex(left.data(), left.size()), late.images[0].sha256);
    // No copy was kept for this image, so only its size can be checked: 1000 bytes, against the 13
    // of the older file.
    EXPECT_EQ(fs::file_size(ImagesFolder() / kRightName), rightBytes.size());

    // The record holds the calls as received, and the completions.
    std::vector<RecordedCall> calls;
    int completions = 0;
    // The record holds completions among the calls, at places that depend on the threads' timing,
    // so they are counted apart before the calls are compared by index.
    for (const RecordedCall& call : RecordedCalls()) {
        if (call.name == "completion") {
            ++completions;
        } else {
            calls.push_back(call);
        }
    }
    EXPECT_EQ(completions, 2);
    ASSERT_EQ(calls.size(), made.size());
    for (std::size_t n = 0; n < made.size(); ++n) {
        EXPECT_EQ(calls[n].name, made[n].op);
        EXPECT_EQ(calls[n].result, recorded[n].result);
    }
    // The key differed from the trace's "<redacted>" and the call still matched; the record keeps
    // the text as the host sent it.
    EXPECT_EQ(calls[2].Text(0), made[2].args[0].text);

    std::vector<std::string> lines = Lines(ReadBytes(traced));
    // Completions are traced from another thread, so the order of lines is not fixed. The expected
    // list is in byte order, with capitals before the lower-case "completion".
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Sykean_EnrollBothIris\t313233", "Sykean_SetEnrollBothCallBack\tset",
                                        "Sykean_SetEnrollSingleCallBack\tset",
                                        "Sykean_SetIrisParams\t" + HexOf(made[2].args[0].text), "Sykean_Stop",
                                        "completion\tboth\t1", "completion\tsingle\t-3"}));
}

// One way to leave the trace. All of made but its last call must match recorded at the same index,
// since the test takes the expected results from there.
struct MismatchCase {
    const char* what;
    std::vector<trace::Call> recorded;
    std::vector<trace::Call> made; // the host's calls; the last one differs
    // Only the end of the printed line; the test puts the simulator's prefix and the file's name
    // before it.
    const char* expected;          // both sides as the line names them
};

// Each case follows the trace up to its last call, which must fail and print one line. The numbers
// in that line count from 0, so a difference in the third call is "call 2".
TEST_F(ReplayTest, TheFirstCallThatDiffersFailsAndIsNamedOnceThenEveryCallFails) {
    // In the iris case both sides print the key as "<redacted>", even the "k" the host sent, and
    // the line differs only in member "a".
    const std::vector<MismatchCase> cases = {
        {"another operation",
         {C("Sykean_InitIris", {I(0), T("")}), C("Sykean_EnrollBothIris", {T("123")})},
         {C("Sykean_InitIris", {I(0), T("")}), C("Sykean_EnrollRightIris", {T("123")})},
         R"(call 1 differs: expected Sykean_EnrollBothIris("123"), got Sykean_EnrollRightIris("123"))"},
        {"another text",
         {C("Sykean_Stop", {}), C("Sykean_EnrollLeftIris", {T("123")})},
         {C("Sykean_Stop", {}), C("Sykean_EnrollLeftIris", {T("124")})},
         R"(call 1 differs: expected Sykean_EnrollLeftIris("123"), got Sykean_EnrollLeftIris("124"))"},
        {"a null text",
         {C("Sykean_EnrollLeftIris", {T("")})},
         {C("Sykean_EnrollLeftIris", {T(nullptr)})},
         R"(call 0 differs: expected Sykean_EnrollLeftIris(""), got Sykean_EnrollLeftIris(NULL))"},
        {"another integer",
         {C("Sykean_CloseIris", {}), C("Sykean_Stop", {}), C("Sykean_SetCameraParams", {I(0), T("{}")})},
         {C("Sykean_CloseIris", {}), C("Sykean_Stop", {}), C("Sykean_SetCameraParams", {I(1), T("{}")})},
         R"(call 2 differs: expected Sykean_SetCameraParams(0, "{}"), got Sykean_SetCameraParams(1, "{}"))"},
        {"a null handler",
         {C("Sykean_SetEnrollBothCallBack", {H(true)})},
         {C("Sykean_SetEnrollBothCallBack", {H(false)})},
         "call 0 differs: expected Sykean_SetEnrollBothCallBack(handler), got "
         "Sykean_SetEnrollBothCallBack(NULL)"},
        {"another member of the iris document",
         {C("Sykean_SetIrisParams", {T(R"({"client_key":"<redacted>","a":"1"})")})},
         {C("Sykean_SetIrisParams", {T(R"({"client_key":"k","a":"2"})")})},
         R"(call 0 differs: expected Sykean_SetIrisParams("{\"client_key\":\"<redacted>\",\"a\":\"1\"}"), )"
         R"(got Sykean_SetIrisParams("{\"client_key\":\"<redacted>\",\"a\":\"2\"}"))"},
        {"a call past the trace's end",
         {C("Sykean_InitIris", {I(3), T("x")})},
         {C("Sykean_InitIris", {I(3), T("x")}), C("Sykean_Stop", {})},
         "call 1 differs: expected the trace's end, got Sykean_Stop()"},
    };
    // Gives each case a file of its own, whose name is also part of the expected line.
    int index = 0;
    for (const MismatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        SySim_Reset();
        const fs::path file = TraceFolder() / ("mismatch " + std::to_string(index++) + ".jsonl");
        WriteBytes(file, TraceText(c.recorded));
        ASSERT_EQ(SySim_Replay(Utf8(file).c_str()), 1);
        ::testing::internal::CaptureStderr();
        // Stops one short of the end; with a single call in made the loop does nothing.
        for (std::size_t n = 0; n + 1 < c.made.size(); ++n) {
            EXPECT_EQ(Invoke(c.made[n]), c.recorded[n].result) << "call " << n;
        }
        EXPECT_EQ(Invoke(c.made.back()), SYSIM_RESULT_REPLAY_MISMATCH);
        // Off its track: the recorded calls fail too, without a word.
        for (const trace::Call& call : c.recorded) {
            // Even calls that would have matched fail now, as the replay does not look for a place
            // to pick up the trace again.
            EXPECT_EQ(Invoke(call), SYSIM_RESULT_REPLAY_MISMATCH) << call.op;
        }
        // Read only after all the failing calls, so that a second message would be caught too. The
        // size check that follows must stay an ASSERT, because lines[0] is read next.
        const std::vector<std::string> lines = Lines(::testing::internal::GetCapturedStderr());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "SyUIris (simulated): replay of " + Utf8(file) + ": " + c.expected);
        // A new load starts over.
        ASSERT_EQ(SySim_Replay(Utf8(file).c_str()), 1);
        // The first recorded call matches once more, so the load put the position back to call 0
        // and lifted the failed state.
        EXPECT_EQ(Invoke(c.recorded[0]), c.recorded[0].result);
    }
}

// Text is the whole content of the trace file, made from a good trace by one change.
struct BadTraceCase {
    const char* what;
    std::string text;
    std::string reason; // what the line's reason begins with
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A failed load does not fall back to the script: it returns 0 and leaves the simulator answering
// each call with the bad-trace result.
TEST_F(ReplayTest, ATraceThatCannotBeReadFailsEveryCallAndIsNamedOnce) {
    const fs::path folder = TraceFolder() / "bad";
    fs::create_directories(folder);
    const std::string copyBytes = "BM the copy";
    WriteBytes(folder / "left.bmp", copyBytes);
    WriteBytes(folder / "altered.bmp", "BM not the copy");
    trace::Completion completion;
    // Zero is a real call number here, the trace's first call.
    completion.enroll = 0;
    completion.after = 0;
    completion.images = {Image(kLeftName, copyBytes, "left.bmp")};
    const std::vector<trace::Call> calls = {C("Sykean_EnrollLeftIris", {T("1")}), C("Sykean_Stop", {})};
    const std::string good = TraceText(calls, {completion});
    const std::string header = trace::HeaderLine("sim_replay_test");
    // Only the copy's name changes; size and hash stay those of left.bmp. That is why naming
    // altered.bmp, which does exist, fails on its hash.
    const auto withCopy = [&](const char* copy) {
        trace::Completion other = completion;
        other.images[0].copy = copy;
        return TraceText(calls, {other});
    };
    // Made without the completion, so that the calls numbered 0 and 2 are the only thing wrong.
    const std::string gapText = Replaced(TraceText(calls), "\"n\":1,", "\"n\":2,");

    const std::vector<BadTraceCase> cases = {
        {"its last line cut short", good.substr(0, good.size() - 5), "line 4: unfinished"},
        {"an unknown version", Replaced(good, "\"version\":1", "\"version\":2"), "line 1: version 2"},
        {"a time that is not a number", Replaced(good, "\"t\":0,", "\"t\":\"0\","), "line 2: \"t\""},
        {"a field missing", Replaced(good, ",\"duration\":0}", "}"), "line 2: no \"duration\""},
        {"an unknown field", Replaced(good, ",\"duration\":0}", ",\"duration\":0,\"more\":1}"),
         "line 2: unknown field \"more\""},
        {"calls not numbered 0, 1, 2", gapText, "the calls' numbers"},
        {"a copy up the tree", withCopy("../left.bmp"), "line 4: \"copy\""},
        {"a copy whose hash differs", withCopy("altered.bmp"), "copy \"altered.bmp\" has SHA-256"},
        {"a copy that is not there", withCopy("missing.bmp"), "copy \"missing.bmp\" cannot be read"},
        {"no trace at all", std::string(), "the file is empty"},
    };
    // A run before this one may have left the file, and then the load below would succeed.
    fs::remove(folder / "good.jsonl");
    ASSERT_EQ(SySim_Replay(Utf8(folder / "good.jsonl").c_str()), 0) << "no such file";
    WriteBytes(folder / "good.jsonl", good);
    // Without this check a fault in the base trace could make the cases fail for a reason of its
    // own.
    ASSERT_EQ(SySim_Replay(Utf8(folder / "good.jsonl").c_str()), 1) << "the cases' base is a good trace";
    int index = 0;
    for (const BadTraceCase& c : cases) {
        SCOPED_TRACE(c.what);
        SySim_Reset();
        const fs::path file = folder / ("bad " + std::to_string(index++) + ".jsonl");
        WriteBytes(file, c.text);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(SySim_Replay(Utf8(file).c_str()), 0);
        for (const trace::Call& call : calls) {
            EXPECT_EQ(Invoke(call), SYSIM_RESULT_BAD_TRACE) << call.op;
        }
        // A second load of the same file prints nothing more, so the one line expected below
        // covers both loads and all the calls.
        EXPECT_EQ(SySim_Replay(Utf8(file).c_str()), 0) << "the same reason again, unsaid";
        EXPECT_EQ(Invoke(calls[0]), SYSIM_RESULT_BAD_TRACE);
        const std::vector<std::string> lines = Lines(::testing::internal::GetCapturedStderr());
        ASSERT_EQ(lines.size(), 1u);
        const std::string prefix =
            "SyUIris (simulated): replay of " + Utf8(file) + ": cannot read the trace: ";
        // Compares the beginning only, so the simulator may add details after the reason; the
        // whole line is shown on failure.
        EXPECT_EQ(lines[0].substr(0, prefix.size() + c.reason.size()), prefix + c.reason) << lines[0];
    }
    // Ending the replay gives the scripted camera back.
    EXPECT_EQ(SySim_Replay(nullptr), 1);
    EXPECT_EQ(Sykean_Stop(), 1);
}

// The host here is slower than the recorded one, so the recorded delay alone must not be enough to
// deliver the completion.
TEST_F(ReplayTest, ACompletionWaitsForTheCallRecordedBeforeIt) {
    // Recorded: the stop came 20 ms after the enroll call, and its
    // completion 5 ms after the stop. The replay's host stops much later:
    // the completion is its doing, so it waits for the stop.
    trace::Completion stopped;
    // Enroll names the call the delay counts from, after the call that must have been made first:
    // 1 is the enroll call, 2 the stop.
    stopped.enroll = 1;
    stopped.after = 2;
    stopped.status = -4;
    stopped.delay = 25000;
    // The completion's own time in the trace. TraceText gives the stop, call 2, the time 20, so
    // 25020 lies 25000 us after it.
    stopped.t = 25000 + 20;
    const fs::path file = TraceFolder() / "after.jsonl";
    WriteBytes(file, TraceText({C("Sykean_SetEnrollSingleCallBack", {H(true)}),
                                C("Sykean_EnrollLeftIris", {T("1")}), C("Sykean_Stop", {})},
                               {stopped}));
    ASSERT_EQ(SySim_Replay(Utf8(file).c_str()), 1);
    // The registration is itself the trace's first call, so it must be made, and made first,
    // before the enroll call can match.
    ASSERT_EQ(Sykean_SetEnrollSingleCallBack(OnSingle), 1);
    ASSERT_EQ(Sykean_EnrollLeftIris("1"), 1);
    {
        // Ten times its recorded delay, and still not delivered.
        std::unique_lock<std::mutex> lock(g_mutex);
        // The wait gives up the mutex, so a handler called too early could note its completion and
        // end it. The block then releases the lock before the stop is made.
        EXPECT_FALSE(g_delivered.wait_for(lock, 250ms, [] { return !g_completions.empty(); }));
    }
    // Read before the stop is called, so the measured time cannot come out shorter than the real
    // one.
    const Clock::time_point stop = Clock::now();
    ASSERT_EQ(Sykean_Stop(), 1);
    const std::vector<Delivered> delivered = WaitForCompletions(1);
    ASSERT_EQ(delivered.size(), 1U);
    EXPECT_EQ(delivered[0].status, -4);
    // As long after the stop as in the recording.
    EXPECT_GE(Microseconds(delivered[0].at - stop), 5000);
}

// The times in the trace are set by hand, as the long init has to lie between the trace's start
// and the enroll call.
TEST_F(ReplayTest, ACompletionsDelayCountsFromItsEnrollCallNotFromTheTracesStart) {
    // Recorded: the init took a second, the enroll call came after it, the
    // stop 400 ms after that, and the completion 500 ms after the enroll
    // call. The replay's host stops at once: the completion still waits for
    // its 500 ms from the enroll call, and is not due already, half a second
    // after the trace's start.
    trace::Call init = C("Sykean_InitIris", {I(0), T("")}, 1, 1000000);
    trace::Call handler = C("Sykean_SetEnrollSingleCallBack", {H(true)});
    // The moment the init returned: it entered at 0 and took 1000000 us.
    handler.t = 1000000;
    trace::Call enroll = C("Sykean_EnrollLeftIris", {T("1")});
    enroll.t = 1000010;
    trace::Call stop = C("Sykean_Stop", {});
    // 400000 us after the enroll call at 1000010.
    stop.t = 1400010;
    trace::Completion stopped;
    stopped.enroll = 2;
    stopped.after = 3;
    stopped.status = -4;
    stopped.delay = 500000;
    // The enroll call's 1000010 plus the delay of 500000, which is 100000 us after the stop.
    stopped.t = 1500010;
    const fs::path file = TraceFolder() / "from the enroll call.jsonl";
    WriteBytes(file, TraceText({init, handler, enroll, stop}, {stopped}));
    ASSERT_EQ(SySim_Replay(Utf8(file).c_str()), 1);
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(Sykean_InitIris(0, ""), 1);
    ASSERT_EQ(Sykean_SetEnrollSingleCallBack(OnSingle), 1);
    const Clock::time_point enrollEntry = Clock::now();
    ASSERT_EQ(Sykean_EnrollLeftIris("1"), 1);
    ASSERT_EQ(Sykean_Stop(), 1);
    // The last check depends on this: only if the enroll call came a full second after the start
    // do the two ways of counting give different answers.
    ASSERT_GE(Microseconds(enrollEntry - start), init.duration) << "the init is replayed as long as it took";
    const std::vector<Delivered> delivered = WaitForCompletions(1);
    ASSERT_EQ(delivered.size(), 1U);
    EXPECT_EQ(delivered[0].status, -4);
    EXPECT_GE(Microseconds(delivered[0].at - enrollEntry), stopped.delay);
}

// The call is recorded as taking 600000000 us, so it can return within the deadline only if the
// reset cuts its wait short.
TEST_F(ReplayTest, AResetEndsTheReplayAndTheWaitOfACallInIt) {
    // The completion arrives while the enroll call takes its ten minutes.
    trace::Completion during;
    during.enroll = 1;
    // After names the enroll call itself, so the completion is owed once that call has been
    // entered and need not wait for its return.
    during.after = 1;
    const fs::path file = TraceFolder() / "reset.jsonl";
    WriteBytes(file, TraceText({C("Sykean_SetEnrollSingleCallBack", {H(true)}),
                                C("Sykean_EnrollLeftIris", {T("1")}, 9, 600000000)},
                               {during}));
    ASSERT_EQ(SySim_Replay(Utf8(file).c_str()), 1);
    ASSERT_EQ(Sykean_SetEnrollSingleCallBack(OnSingle), 1);
    // Empty until the call has returned, which keeps "not yet" apart from any result; guarded by
    // the mutex below.
    std::optional<int> result;
    std::mutex mutex;
    std::condition_variable returned;
    std::thread caller([&] {
        const int r = Sykean_EnrollLeftIris("1");
        std::lock_guard<std::mutex> lock(mutex);
        result = r;
        returned.notify_all();
    });
    // The completion proves that the enroll call is inside the replay. A reset made before that
    // would leave the call to the script, and nothing would be waiting.
    EXPECT_EQ(WaitForCompletions(1).size(), 1u);
    SySim_Reset();
    {
        std::unique_lock<std::mutex> lock(mutex);
        returned.wait_for(lock, kDeadline, [&] { return result.has_value(); });
    }
    // Once the thread has ended nothing else can write the result, so it is read below without the
    // mutex.
    caller.join();
    ASSERT_TRUE(result.has_value());
    // A call whose wait is cut short still returns its recorded result, unlike one that has none
    // in the trace.
    EXPECT_EQ(*result, 9);
    // The same call now gets the script's 1 and not the trace's 9.
    EXPECT_EQ(Sykean_EnrollLeftIris("1"), 1) << "no replay after the reset";
}

// A call the recording never saw return (its enter line alone) is held
// until the replay ends, however long that is, and then has no result of
// the trace's.
TEST_F(ReplayTest, ACallThatNeverReturnedIsHeldUntilTheReplayEnds) {
    trace::Call stuck = C("Sykean_Stop", {});
    const fs::path file = TraceFolder() / "unfinished.jsonl";
    // Put together without TraceText, which writes the line of a finished call.
    WriteBytes(file, trace::HeaderLine("sim_replay_test") + trace::EnterLine(stuck));
    ASSERT_EQ(SySim_Replay(Utf8(file).c_str()), 1);
    std::optional<int> result;
    std::mutex mutex;
    std::condition_variable returned;
    std::thread caller([&] {
        const int r = Sykean_Stop();
        std::lock_guard<std::mutex> lock(mutex);
        result = r;
        returned.notify_all();
    });
    // Held as a hang holds a call: a test can wait for it.
    EXPECT_EQ(SySim_WaitHeld(1, 10000), 1);
    // The held call counts as work in progress, so a wait of no length reports that the simulator
    // is not idle.
    EXPECT_EQ(SySim_WaitIdle(0), 0);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The time shows only that the call does not come back at once; the lock is released with
        // the block, so the caller's thread can store its result later.
        EXPECT_FALSE(returned.wait_for(lock, 300ms, [&] { return result.has_value(); })) << "it returned";
    }
    // Made from this thread while the other is still inside Sykean_Stop, so ending a replay must
    // not wait for the calls it holds.
    EXPECT_EQ(SySim_Replay(nullptr), 1);
    {
        std::unique_lock<std::mutex> lock(mutex);
        returned.wait_for(lock, kDeadline, [&] { return result.has_value(); });
    }
    caller.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, SYSIM_RESULT_REPLAY_MISMATCH);
}

// --- From the environment, in a process that never used the control API ---

constexpr const char* kFreshProcess = "SIM_REPLAY_TEST_FRESH_PROCESS";

// A plain TEST, because the fixture's SySim_Reset is a call of the control API. The test runs
// twice: the parent writes the traces and starts this program again, and the child follows the
// environment.
TEST(ReplayEnvironmentTest, SyuirisSimReplayLoadsEachNewValueAndEndsWhenEmpty) {
    const fs::path first = TraceFolder() / fs::u8path(u8"first \u5317\u4eac.jsonl");
    const fs::path second = TraceFolder() / "second.jsonl";
    if (std::getenv(kFreshProcess) == nullptr) {
        WriteBytes(first, TraceText({C("Sykean_InitIris", {I(0), T("")}, 11), C("Sykean_Stop", {}, 12)}));
        WriteBytes(second, TraceText({C("Sykean_Stop", {}, 21)}));
        // The filter limits the child to this suite, so no other test can touch the control API in
        // it first.
        const ProcessOutcome outcome =
            RunProgram(ExecutableFolder() / (std::string("sim_replay_test") + kExeSuffix),
                       {"--gtest_filter=ReplayEnvironmentTest.*"}, {{kFreshProcess, "1"}}, 120000);
        // The child's failed checks reach the parent only through its exit code.
        EXPECT_TRUE(outcome.exited && outcome.exitCode == 0) << "exited " << outcome.exitCode;
        return;
    }
    SetEnvUtf8("SYUIRIS_SIM_REPLAY", Utf8(first).c_str());
    // Setting the variable loads nothing by itself; the next SDK call finds the new value and is
    // already answered from that trace.
    EXPECT_EQ(Sykean_InitIris(0, ""), 11);
    SetEnvUtf8("SYUIRIS_SIM_REPLAY", Utf8(second).c_str());
    EXPECT_EQ(Sykean_Stop(), 21) << "a new value starts that trace";
    // The second trace holds a single call, so this one is past its end.
    EXPECT_EQ(Sykean_Stop(), SYSIM_RESULT_REPLAY_MISMATCH);
    SetEnvUtf8("SYUIRIS_SIM_REPLAY", Utf8(first).c_str());
    // Going back to an earlier value counts as a new one: the first trace starts again at call 0
    // and not where it was left.
    EXPECT_EQ(Sykean_InitIris(0, ""), 11);
    EXPECT_EQ(Sykean_Stop(), 12);
    SetEnvUtf8("SYUIRIS_SIM_REPLAY", "");
    EXPECT_EQ(Sykean_Stop(), 1) << "the script again";
    SetEnvUtf8("SYUIRIS_SIM_REPLAY", Utf8(TraceFolder() / "no such trace.jsonl").c_str());
    // A trace that cannot be loaded gives an error here too, not the script's answer.
    EXPECT_EQ(Sykean_Stop(), SYSIM_RESULT_BAD_TRACE);
    // Seven SDK calls were made above, and the failed ones count as well. This is the child's
    // first use of the control API, so it has to stay last.
    EXPECT_EQ(SySim_CallCount(), 7) << "recorded as the script's calls are";
}

} // namespace
