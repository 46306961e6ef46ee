// A camera whose SDK does not return: every public call returns within its
// bound, refuses the others while the call is stuck, and works again once
// it has returned; through the class and through the C interface.
#include "Oculant.h"
#include "SyUIrisSim.h"
#include "either_interface.h"
#include "oculant_c.h"
#include "sim_calls.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using either::Call;
using either::Interface;
using either::Make;
using either::MakeReader;
using either::Name;
using either::Reader;
using either::Time;
using either::Timed;

constexpr const char* kBoundVariable = "OCULANT_SDK_CALL_TIMEOUT_MS";
constexpr auto kBound = 1000ms;
// What a given-up call may take beyond its bound: a thread's start and a
// wake-up, on a loaded machine or under valgrind.
constexpr auto kMargin = 1500ms;
// A call refused at once makes no SDK call and waits for nothing.
constexpr auto kAtOnce = 500ms;

// Waits, within a deadline, until the reader's calls reach the SDK again,
// as an InitIris that is no longer refused shows.
::testing::AssertionResult Recovers(Reader& reader) {
    const Clock::time_point end = Clock::now() + 20s;
    while (Clock::now() < end) {
        if (reader.Init()) {
            return ::testing::AssertionSuccess();
        }
        if (reader.Code() != Oculant::IRIS_ERR_SDK_HUNG) {
            return ::testing::AssertionFailure() << "InitIris failed with " << reader.Code();
        }
    }
    return ::testing::AssertionFailure() << "still refused with 50007 after 20 s";
}

// Waits, within a deadline, until no call given up is inside the SDK.
::testing::AssertionResult NothingStuck() {
    const Clock::time_point end = Clock::now() + 20s;
    while (oculant_sdk_stuck() == 1) {
        if (Clock::now() >= end) {
            return ::testing::AssertionFailure() << "an SDK call given up is still inside after 20 s";
        }
        std::this_thread::yield();
    }
    return ::testing::AssertionSuccess();
}

class HangFixture {
  protected:
    void Begin(Interface which) {
        SySim_Reset();
        ASSERT_TRUE(NothingStuck()) << "left by an earlier test";
        fs::remove_all(ImagesFolder());
        SetEnv(kBoundVariable, std::to_string(kBound.count()).c_str());
        reader = MakeReader(which);
    }
    void End() {
        SySim_ReleaseHang();
        reader.reset();
        EXPECT_EQ(SySim_WaitIdle(20000), 1);
        EXPECT_TRUE(NothingStuck());
        SetEnv(kBoundVariable, nullptr);
        SySim_Reset();
    }

    // A capture of both eyes that ends by its own completion, with its own images.
    void ExpectACaptureWithItsOwnImages() {
        SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 50);
        SySim_SetStatus(1);
        fs::remove_all(ImagesFolder());
        ASSERT_TRUE(reader->Collect(Oculant::EYE_BOTH, 20)) << "code " << reader->Code();
        EXPECT_TRUE(fs::exists(ImagesFolder() / "enroll_left_irisimage_step0.bmp"));
        EXPECT_TRUE(fs::exists(ImagesFolder() / "enroll_right_irisimage_step0.bmp"));
    }

    std::unique_ptr<Reader> reader;
};

// --- Each SDK call hung in turn ------------------------------------------------

struct HangCase {
    const char* operation; // the one that does not return
    Call call;             // the public call that reaches it
    int eyeMode;
    bool owed; // an earlier capture leaves an enrollment owed, so the capture stops it first
};

void PrintTo(const HangCase& c, std::ostream* os) { *os << c.operation << " in " << Name(c.call); }

using HangParam = std::tuple<Interface, HangCase>;

class HungCallTest : public HangFixture, public ::testing::TestWithParam<HangParam> {
  protected:
    void SetUp() override { Begin(std::get<0>(GetParam())); }
    void TearDown() override { End(); }
};

TEST_P(HungCallTest, GivenUpWithinTheBoundOthersRefusedThenTheReaderWorksAgain) {
    const HangCase c = std::get<1>(GetParam());
    if (c.call != Call::Init) {
        ASSERT_TRUE(reader->Init());
    }
    if (c.owed) {
        // Timed out at once, its enrollment still running in the camera.
        SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 600000);
        ASSERT_FALSE(reader->Collect(Oculant::EYE_BOTH, 0));
    }
    ASSERT_EQ(SySim_SetHang(c.operation, -1, 1), 1);

    const Timed hung = Make(*reader, c.call, c.eyeMode);
    EXPECT_FALSE(hung.ok);
    EXPECT_EQ(reader->Code(), Oculant::IRIS_ERR_SDK_HUNG);
    EXPECT_EQ(reader->HungCall(), c.operation);
    EXPECT_GE(hung.elapsed, kBound);
    EXPECT_LT(hung.elapsed, kBound + kMargin);
    ASSERT_EQ(SySim_HeldCalls(), 1) << "the call is still inside the SDK";
    EXPECT_EQ(oculant_sdk_stuck(), 1);

    // While it is: no other call reaches the SDK, but a stop is tried.
    for (const Call other : {Call::Init, Call::Collect, Call::CleanUp}) {
        const int before = SySim_CallCount();
        const Timed refused = Make(*reader, other);
        EXPECT_FALSE(refused.ok) << Name(other);
        EXPECT_EQ(reader->Code(), Oculant::IRIS_ERR_SDK_HUNG) << Name(other);
        EXPECT_EQ(reader->HungCall(), c.operation) << Name(other);
        EXPECT_LT(refused.elapsed, kAtOnce) << Name(other);
        EXPECT_EQ(SySim_CallCount(), before) << Name(other) << " made an SDK call";
    }
    const int before = SySim_CallCount();
    const Timed stop = Make(*reader, Call::Stop);
    const auto calls = RecordedCalls();
    if (std::string(c.operation) == "Sykean_Stop") {
        EXPECT_FALSE(stop.ok) << "a second stuck stop would free nothing";
        EXPECT_LT(stop.elapsed, kAtOnce);
        EXPECT_EQ(SySim_CallCount(), before);
    } else {
        EXPECT_TRUE(stop.ok) << "the stop is tried: it may free a stuck enrollment";
        ASSERT_GT(calls.size(), static_cast<std::size_t>(before));
        EXPECT_EQ(calls[static_cast<std::size_t>(before)].name, "Sykean_Stop");
    }

    SySim_ReleaseHang();
    ASSERT_TRUE(Recovers(*reader));
    EXPECT_EQ(oculant_sdk_stuck(), 0);
    // The released enrollment, ended by the recovering Init's close, may
    // deliver its failed completion after the close returns; a capture
    // started before it arrives would take it for its own (the close's race
    // with the next capture, which design.md names, not this test's subject).
    ASSERT_EQ(SySim_WaitIdle(10000), 1) << "the completion of the enrollment the close ended";
    ExpectACaptureWithItsOwnImages();
}

const HangCase kHangCases[] = {
    {"Sykean_CloseIris", Call::Init, Oculant::EYE_BOTH, false},
    {"Sykean_SetCameraParams", Call::Init, Oculant::EYE_BOTH, false},
    {"Sykean_SetIrisParams", Call::Init, Oculant::EYE_BOTH, false},
    {"Sykean_InitIris", Call::Init, Oculant::EYE_BOTH, false},
    {"Sykean_SetEnrollBothCallBack", Call::Init, Oculant::EYE_BOTH, false},
    {"Sykean_SetEnrollSingleCallBack", Call::Init, Oculant::EYE_BOTH, false},
    {"Sykean_SetCameraParams", Call::Collect, Oculant::EYE_BOTH, false},
    {"Sykean_SetIrisParams", Call::Collect, Oculant::EYE_LEFT, false},
    {"Sykean_EnrollLeftIris", Call::Collect, Oculant::EYE_LEFT, false},
    {"Sykean_EnrollRightIris", Call::Collect, Oculant::EYE_RIGHT, false},
    {"Sykean_EnrollBothIris", Call::Collect, Oculant::EYE_BOTH, false},
    {"Sykean_Stop", Call::Collect, Oculant::EYE_BOTH, true},
    {"Sykean_Stop", Call::Stop, Oculant::EYE_BOTH, false},
    {"Sykean_CloseIris", Call::CleanUp, Oculant::EYE_BOTH, false},
};

INSTANTIATE_TEST_SUITE_P(Calls, HungCallTest,
                         ::testing::Combine(::testing::Values(Interface::Class, Interface::C),
                                            ::testing::ValuesIn(kHangCases)));
// The asynchronous capture's own SDK calls; its other calls are the C ones.
INSTANTIATE_TEST_SUITE_P(AsyncCapture, HungCallTest,
                         ::testing::Combine(::testing::Values(Interface::CAsync),
                                            ::testing::ValuesIn(std::begin(kHangCases) + 6,
                                                                std::begin(kHangCases) + 12)));

// --- What the bound bounds, and what it does not ---------------------------------

class BoundTest : public HangFixture, public ::testing::TestWithParam<Interface> {
  protected:
    void SetUp() override { Begin(GetParam()); }
    void TearDown() override { End(); }
};

TEST_P(BoundTest, ACapturesTimeOutStillBoundsOnlyItsWait) {
    ASSERT_TRUE(reader->Init());
    SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0);
    const Timed capture = Time([&] { return reader->Collect(Oculant::EYE_BOTH, 2); });
    EXPECT_FALSE(capture.ok);
    EXPECT_EQ(reader->Code(), Oculant::IRIS_ERR_TIMEOUT) << "the wait is not an SDK call";
    EXPECT_GE(capture.elapsed, 2s);
}

TEST_P(BoundTest, ASlowCallWithinTheBoundIsNoHang) {
    ASSERT_TRUE(reader->Init());
    ASSERT_EQ(SySim_SetHang("Sykean_SetCameraParams", 300, 1), 1);
    ExpectACaptureWithItsOwnImages();
    EXPECT_EQ(reader->Code(), 0);
}

TEST_P(BoundTest, ThePublicCallsSdkCallsShareOneBound) {
    ASSERT_TRUE(reader->Init());
    // 600 ms in the documents and 600 ms in the enroll call: each within
    // the bound, together not.
    ASSERT_EQ(SySim_SetHang("Sykean_SetCameraParams", 600, 1), 1);
    SySim_SetFault(SYSIM_FAULT_SLOW_ENROLL);
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 600);
    const Timed capture = Time([&] { return reader->Collect(Oculant::EYE_BOTH, 20); });
    EXPECT_FALSE(capture.ok);
    EXPECT_EQ(reader->Code(), Oculant::IRIS_ERR_SDK_HUNG);
    EXPECT_EQ(reader->HungCall(), "Sykean_EnrollBothIris");
    EXPECT_LT(capture.elapsed, kBound + kMargin);
}

TEST_P(BoundTest, TheReleasedEnrollCallsCompletionEndsNoLaterCapture) {
    ASSERT_TRUE(reader->Init());
    // The enroll call returns once released and starts an enrollment that
    // fails a while later; the next capture must wait for it, then have its own.
    ASSERT_EQ(SySim_SetHang("Sykean_EnrollBothIris", -1, 1), 1);
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 800);
    SySim_SetStatus(-12);
    ASSERT_FALSE(reader->Collect(Oculant::EYE_BOTH, 20));
    ASSERT_EQ(reader->Code(), Oculant::IRIS_ERR_SDK_HUNG);
    const auto names = RecordedNames();
    const int held = static_cast<int>(std::find(names.begin(), names.end(), "hang") - names.begin());
    SySim_ReleaseHang();
    // Once it has returned, it has taken its script: a failure, 800 ms on.
    ASSERT_TRUE(WaitForCall("Sykean_EnrollBothIris", held + 1, 20s));

    // No InitIris in between: its close would settle what is owed.
    SySim_SetStatus(1);
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 50);
    const Clock::time_point end = Clock::now() + 20s;
    bool ok = false;
    do {
        ok = reader->Collect(Oculant::EYE_BOTH, 20);
    } while (!ok && reader->Code() == Oculant::IRIS_ERR_SDK_HUNG && Clock::now() < end);
    EXPECT_TRUE(ok) << "code " << reader->Code() << ": the released enrollment's completion ended it";
    EXPECT_EQ(SySim_EnrollCount(), 2);
}

TEST_P(BoundTest, AGivenUpCallOutlivesItsReaderAndTheNextReaderCaptures) {
    ASSERT_TRUE(reader->Init());
    ASSERT_EQ(SySim_SetHang("Sykean_EnrollBothIris", -1, 1), 1);
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 300);
    ASSERT_FALSE(reader->Collect(Oculant::EYE_BOTH, 20));
    ASSERT_EQ(reader->Code(), Oculant::IRIS_ERR_SDK_HUNG);
    const Timed destroyed = Time([&] {
        reader.reset();
        return true;
    });
    EXPECT_LT(destroyed.elapsed, kAtOnce) << "the reader goes at once";

    // The call returns into a library whose reader is gone: it reads
    // nothing of it (the sanitizers see to that), and a reader made next
    // captures with its own images.
    SySim_ReleaseHang();
    ASSERT_TRUE(NothingStuck());
    const auto calls = RecordedCalls();
    ASSERT_EQ(calls.back().name, "Sykean_EnrollBothIris");
    EXPECT_EQ(calls.back().Text(0), "123") << "the enroll id outlives the reader";
    reader = MakeReader(GetParam());
    ASSERT_TRUE(reader->Init());
    // Init's close ended the released enrollment, whose failed completion
    // the camera delivers after the close returns: a capture whose
    // enrollment starts before it arrives takes it for its own (a race of
    // the close with the next capture, apart from what this test is about).
    ASSERT_EQ(SySim_WaitIdle(10000), 1) << "the completion of the enrollment the close ended";
    ExpectACaptureWithItsOwnImages();
}

// A capture on a thread of its own that, before its enroll call, waits for
// an earlier capture's completion, due `owedMs` on (the capture's own stop
// of it refused); its own completion comes `ownMs` after its enroll call.
class WaitingCapture {
  public:
    struct Ended {
        bool ok;
        int code;
    };

    WaitingCapture(Reader& reader, int owedMs, int ownMs) : m_reader(reader) {
        SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, owedMs);
        m_earlierTimedOut = !m_reader.Collect(Oculant::EYE_BOTH, 0);
        SySim_SetNextResult("Sykean_Stop", 0);
        SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, ownMs);
        m_from = SySim_CallCount();
        m_thread = std::thread([this] {
            m_ended.ok = m_reader.Collect(Oculant::EYE_BOTH, 20);
            m_ended.code = m_reader.Code();
        });
    }
    ~WaitingCapture() { End(); }
    WaitingCapture(const WaitingCapture&) = delete;
    WaitingCapture& operator=(const WaitingCapture&) = delete;

    // Once it waits: its stop of the earlier enrollment has been made.
    ::testing::AssertionResult Waiting() const {
        if (!m_earlierTimedOut) {
            return ::testing::AssertionFailure() << "the earlier capture did not leave its enrollment owed";
        }
        return WaitForCall("Sykean_Stop", m_from, 20s) ? ::testing::AssertionSuccess()
                                                       : ::testing::AssertionFailure() << "it never waited";
    }

    Ended End() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_ended;
    }

  private:
    Reader& m_reader;
    bool m_earlierTimedOut = false;
    int m_from = 0;
    Ended m_ended{true, 0};
    std::thread m_thread;
};

TEST_P(BoundTest, AnEnrollCallNotMadeLeavesNothingOwed) {
    ASSERT_TRUE(reader->Init());
    WaitingCapture capture(*reader, 3000, 50);
    ASSERT_TRUE(capture.Waiting());
    // Meanwhile a stop of the host's gets stuck: the capture's enroll call,
    // once the owed completion has come, is not made.
    ASSERT_EQ(SySim_SetHang("Sykean_Stop", -1, 1), 1);
    EXPECT_FALSE(reader->Stop());
    const WaitingCapture::Ended ended = capture.End();
    EXPECT_FALSE(ended.ok);
    EXPECT_EQ(ended.code, Oculant::IRIS_ERR_SDK_HUNG);
    SySim_ReleaseHang();
    ASSERT_TRUE(NothingStuck());

    // No enrollment was made, so none is waited for.
    const Timed next = Time([&] { return reader->Collect(Oculant::EYE_BOTH, 5); });
    EXPECT_TRUE(next.ok) << "code " << reader->Code();
    EXPECT_LT(next.elapsed, 4s) << "it waited for an enrollment that was never made";
}

TEST_P(BoundTest, ARefusalNamesTheCallStillStuckNotOneThatReturned) {
    ASSERT_TRUE(reader->Init());
    ASSERT_EQ(SySim_SetHang("Sykean_EnrollBothIris", -1, 1), 1);
    ASSERT_FALSE(reader->Collect(Oculant::EYE_BOTH, 20));
    // A stop stuck as well, for a while: it comes back, the enroll call not.
    ASSERT_EQ(SySim_SetHang("Sykean_Stop", 1500, 1), 1);
    EXPECT_FALSE(reader->Stop());
    EXPECT_EQ(reader->HungCall(), "Sykean_Stop");
    const Clock::time_point end = Clock::now() + 20s;
    std::string named;
    do {
        EXPECT_FALSE(reader->Init());
        named = reader->HungCall();
    } while (named != "Sykean_EnrollBothIris" && Clock::now() < end);
    EXPECT_EQ(named, "Sykean_EnrollBothIris");
    EXPECT_EQ(oculant_sdk_stuck(), 1);
}

// Busy with its capture while a stop is stuck: the refusal names the stuck
// call, which is what keeps every call out.
TEST_P(BoundTest, ARefusalForTwoReasonsNamesTheStuckCallFirst) {
    ASSERT_TRUE(reader->Init());
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 600000);
    const int from = SySim_CallCount();
    std::thread capture([&] { reader->Collect(Oculant::EYE_BOTH, 60); });
    ASSERT_TRUE(WaitForCall("Sykean_EnrollBothIris", from, 30s));
    ASSERT_EQ(SySim_SetHang("Sykean_Stop", -1, 1), 1);
    EXPECT_FALSE(Make(*reader, Call::Stop).ok);
    const Timed init = Make(*reader, Call::Init);
    EXPECT_FALSE(init.ok);
    EXPECT_EQ(reader->Code(), Oculant::IRIS_ERR_SDK_HUNG) << "not IRIS_ERR_BUSY";
    EXPECT_LT(init.elapsed, kAtOnce);
    // The stop goes in once released, and its stopped enrollment ends the
    // capture.
    SySim_ReleaseHang();
    capture.join();
}

TEST_P(BoundTest, AStopMadeBeforeTheEnrollCallAndAnsweredAfterStillStopsIt) {
    ASSERT_TRUE(reader->Init());
    // The capture may enroll once the earlier completion has come, at 200
    // ms; the host's stop, made during that wait, is answered at 800 ms.
    const int enrollments = SySim_EnrollCount() + 1;
    WaitingCapture capture(*reader, 200, 300);
    ASSERT_TRUE(capture.Waiting());
    ASSERT_EQ(SySim_SetHang("Sykean_Stop", 800, 1), 1);
    EXPECT_TRUE(reader->Stop());
    const WaitingCapture::Ended ended = capture.End();
    EXPECT_FALSE(ended.ok) << "a capture stopped before its enroll call succeeded";
    EXPECT_EQ(ended.code, Oculant::IRIS_ERR_STOPPED);
    EXPECT_EQ(SySim_EnrollCount(), enrollments) << "it made its enroll call";
}

INSTANTIATE_TEST_SUITE_P(Interfaces, BoundTest,
                         ::testing::Values(Interface::Class, Interface::C, Interface::CAsync));

// --- A given-up call that fails after all -----------------------------------------

struct LateRefusalCase {
    const char* name;
    const char* operation; // held past the bound, then answers `result`
    int result;
    bool replaced; // its reader is destroyed and the next one made before it returns
};

void PrintTo(const LateRefusalCase& c, std::ostream* os) { *os << c.name; }

class LateRefusalTest : public HangFixture,
                        public ::testing::TestWithParam<std::tuple<Interface, LateRefusalCase>> {
  protected:
    void SetUp() override { Begin(std::get<0>(GetParam())); }
    void TearDown() override { End(); }
};

// An enroll call refused late started no enrollment, and a stop that fails
// late withdraws none, even once its reader has gone: the next capture
// neither stops nor waits for one, and ends by its own completion well
// within its time-out.
TEST_P(LateRefusalTest, TheNextCaptureOwesNothingForIt) {
    const LateRefusalCase c = std::get<1>(GetParam());
    ASSERT_TRUE(reader->Init());
    ASSERT_EQ(SySim_SetHang(c.operation, -1, 1), 1);
    const bool stop = std::string(c.operation) == "Sykean_Stop";
    EXPECT_FALSE(Make(*reader, stop ? Call::Stop : Call::Collect, Oculant::EYE_BOTH, 20).ok);
    ASSERT_EQ(reader->Code(), Oculant::IRIS_ERR_SDK_HUNG);
    ASSERT_EQ(SySim_HeldCalls(), 1);
    if (c.replaced) {
        reader.reset();
        reader = MakeReader(std::get<0>(GetParam()));
    }
    ASSERT_EQ(SySim_SetNextResult(c.operation, c.result), 1);
    SySim_ReleaseHang();
    ASSERT_TRUE(NothingStuck()) << "its late result has been taken";

    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 50);
    SySim_SetStatus(1);
    const int from = SySim_CallCount();
    EXPECT_TRUE(reader->Collect(Oculant::EYE_BOTH, 2)) << "code " << reader->Code();
    const auto names = RecordedNames();
    const std::vector<std::string> made(names.begin() + from, names.end());
    const auto enroll = std::find(made.begin(), made.end(), "Sykean_EnrollBothIris");
    EXPECT_TRUE(enroll != made.end()) << "no enroll call: " << ::testing::PrintToString(made);
    EXPECT_EQ(std::count(made.begin(), enroll, "Sykean_Stop"), 0)
        << "it stopped an enrollment that was never made: " << ::testing::PrintToString(made);
}

const LateRefusalCase kLateRefusals[] = {
    {"enroll_call_answering_0", "Sykean_EnrollBothIris", 0, false},
    {"enroll_call_failing", "Sykean_EnrollBothIris", -5, false},
    {"stop_failing_after_its_reader_went", "Sykean_Stop", -5, true},
};

INSTANTIATE_TEST_SUITE_P(Calls, LateRefusalTest,
                         ::testing::Combine(::testing::Values(Interface::Class, Interface::C,
                                                              Interface::CAsync),
                                            ::testing::ValuesIn(kLateRefusals)));

// --- The setting, read strictly --------------------------------------------------

struct SettingCase {
    const char* value;
    bool valid;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << "\"" << c.value << "\""; }

class SettingTest : public HangFixture, public ::testing::TestWithParam<std::tuple<Interface, SettingCase>> {
  protected:
    void SetUp() override { Begin(std::get<0>(GetParam())); }
    void TearDown() override { End(); }
};

TEST_P(SettingTest, AValueThatIsNoBoundFailsEveryCallAtOnceWithNoSdkCall) {
    const SettingCase c = std::get<1>(GetParam());
    SetEnvUtf8(kBoundVariable, c.value);
    for (const Call call : {Call::Init, Call::Collect, Call::Stop, Call::CleanUp}) {
        const int before = SySim_CallCount();
        const Timed made = Make(*reader, call, Oculant::EYE_BOTH, 0);
        if (c.valid) {
            EXPECT_NE(reader->Code(), Oculant::IRIS_ERR_SETTING) << Name(call);
            EXPECT_GT(SySim_CallCount(), before) << Name(call);
            continue;
        }
        EXPECT_FALSE(made.ok) << Name(call);
        EXPECT_EQ(reader->Code(), Oculant::IRIS_ERR_SETTING) << Name(call);
        EXPECT_EQ(SySim_CallCount(), before) << Name(call) << " made an SDK call";
        EXPECT_LT(made.elapsed, kAtOnce) << Name(call);
    }
    if (!c.valid) {
        EXPECT_EQ(oculant_sdk_call_timeout_ms(), -1);
    }
}

// Fullwidth digits, "５０００", are no digits.
const char* const kFullwidth5000 = "\xEF\xBC\x95\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90";

// 2^64 + 5000: read into 64 bits without care, it would be 5000.
const char* const kWrapsTo5000 = "18446744073709556616";

const SettingCase kSettings[] = {
    {"abc", false},        {kFullwidth5000, false}, {"-1", false},     {"99", false},     {"3600001", false},
    {"1e3", false},        {" 100", false},         {"100 ", false},   {"+500", false},   {"0x100", false},
    {kWrapsTo5000, false}, {"100", true},           {"3600000", true}, {"0000200", true}, {"", true},
    {"3456789", true},
};

INSTANTIATE_TEST_SUITE_P(Values, SettingTest,
                         ::testing::Combine(::testing::Values(Interface::Class, Interface::C,
                                                              Interface::CAsync),
                                            ::testing::ValuesIn(kSettings)));

TEST(SettingValueTest, UnsetOrEmptyIsThirtySecondsAndAValidOneBoundsTheCall) {
    SySim_Reset();
    SetEnv(kBoundVariable, nullptr);
    EXPECT_EQ(oculant_sdk_call_timeout_ms(), 30000);
    SetEnv(kBoundVariable, "");
    EXPECT_EQ(oculant_sdk_call_timeout_ms(), 30000);
    SetEnv(kBoundVariable, "250");
    EXPECT_EQ(oculant_sdk_call_timeout_ms(), 250);
    {
        Oculant::COculant reader;
        ASSERT_EQ(SySim_SetHang("Sykean_Stop", -1, 1), 1);
        const Timed stop = Time([&] { return reader.StopCollect(); });
        EXPECT_FALSE(stop.ok);
        EXPECT_EQ(reader.GetLastErrorCode(), Oculant::IRIS_ERR_SDK_HUNG);
        EXPECT_GE(stop.elapsed, 250ms);
        EXPECT_LT(stop.elapsed, 250ms + kMargin);
        SySim_ReleaseHang();
    }
    EXPECT_EQ(SySim_WaitIdle(20000), 1);
    SetEnv(kBoundVariable, nullptr);
    SySim_Reset();
}

} // namespace
