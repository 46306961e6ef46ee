// Every failure of every call says why: never code 0, never another
// thread's code, and at once where nothing could end the call otherwise;
// through the class and through the C interface.
#include "Oculant.h"
#include "SyUIrisSim.h"
#include "camera_fixture.h"
#include "either_interface.h"
#include "oculant_c.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using either::Call;
using either::Interface;
using either::Make;
using either::MakeReader;
using either::Reader;
using either::Timed;

namespace {

// A call refused at once makes no SDK call and waits for nothing.
constexpr auto kAtOnce = 500ms;
constexpr int kNoCode = Oculant::IRIS_ERR_SDK_FAILED;

void RemoveImagesFolder() {
    std::error_code ignored;
    fs::permissions(ImagesFolder(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(ImagesFolder(), ignored);
}

// --- The table ---------------------------------------------------------------

struct Row {
    const char* name;
    Call call;
    bool initFirst; // a successful InitIris before the script
    int eyeMode;
    void (*script)();
    int code;
    bool fromSdk;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

template <int Result> void Refuse(const char* operation) { SySim_SetNextResult(operation, Result); }

// Long enough for any completion the camera sends, short for the one row
// that waits it out.
constexpr int kTimeoutSec = 2;

const Row kRows[] = {
    // InitIris: each of its SDK calls refused without a code and with one.
    {"Init_CameraParams_0", Call::Init, false, 0, [] { Refuse<0>("Sykean_SetCameraParams"); }, kNoCode,
     false},
    {"Init_CameraParams_Minus5", Call::Init, false, 0, [] { Refuse<-5>("Sykean_SetCameraParams"); }, 5, true},
    {"Init_IrisParams_0", Call::Init, false, 0, [] { Refuse<0>("Sykean_SetIrisParams"); }, kNoCode, false},
    {"Init_IrisParams_Minus5", Call::Init, false, 0, [] { Refuse<-5>("Sykean_SetIrisParams"); }, 5, true},
    {"Init_InitIris_0", Call::Init, false, 0, [] { Refuse<0>("Sykean_InitIris"); }, kNoCode, false},
    {"Init_InitIris_Minus5", Call::Init, false, 0, [] { Refuse<-5>("Sykean_InitIris"); }, 5, true},
    // A file where the images folder should be.
    {"Init_ImagesIsAFile", Call::Init, false, 0,
     [] {
         RemoveImagesFolder();
         std::ofstream(ImagesFolder()) << "not a folder";
     },
     Oculant::IRIS_ERR_IMAGE_FOLDER, false},
    // CollectIris: its SDK calls.
    {"Collect_CameraParams_0", Call::Collect, true, Oculant::EYE_BOTH,
     [] { Refuse<0>("Sykean_SetCameraParams"); }, kNoCode, false},
    {"Collect_CameraParams_Minus5", Call::Collect, true, Oculant::EYE_BOTH,
     [] { Refuse<-5>("Sykean_SetCameraParams"); }, 5, true},
    {"Collect_IrisParams_0", Call::Collect, true, Oculant::EYE_BOTH,
     [] { Refuse<0>("Sykean_SetIrisParams"); }, kNoCode, false},
    {"Collect_IrisParams_Minus5", Call::Collect, true, Oculant::EYE_BOTH,
     [] { Refuse<-5>("Sykean_SetIrisParams"); }, 5, true},
    {"Collect_EnrollBoth_0", Call::Collect, true, Oculant::EYE_BOTH,
     [] { Refuse<0>("Sykean_EnrollBothIris"); }, kNoCode, false},
    {"Collect_EnrollBoth_Minus5", Call::Collect, true, Oculant::EYE_BOTH,
     [] { Refuse<-5>("Sykean_EnrollBothIris"); }, 5, true},
    {"Collect_EnrollLeft_0", Call::Collect, true, Oculant::EYE_LEFT,
     [] { Refuse<0>("Sykean_EnrollLeftIris"); }, kNoCode, false},
    {"Collect_EnrollRight_Minus5", Call::Collect, true, Oculant::EYE_RIGHT,
     [] { Refuse<-5>("Sykean_EnrollRightIris"); }, 5, true},
    // Its completion's status; an SDK number in the library's range.
    {"Collect_StatusMinus12", Call::Collect, true, Oculant::EYE_BOTH, [] { SySim_SetStatus(-12); }, 12, true},
    {"Collect_Status0", Call::Collect, true, Oculant::EYE_BOTH, [] { SySim_SetStatus(0); }, kNoCode, false},
    {"Collect_Status2", Call::Collect, true, Oculant::EYE_BOTH, [] { SySim_SetStatus(2); }, kNoCode, false},
    {"Collect_SingleStatus2", Call::Collect, true, Oculant::EYE_LEFT, [] { SySim_SetStatus(2); }, kNoCode,
     false},
    {"Collect_StatusMinus50003", Call::Collect, true, Oculant::EYE_RIGHT, [] { SySim_SetStatus(-50003); },
     50003, true},
    // The library's own.
    {"Collect_EyeMode", Call::Collect, true, 9, [] {}, Oculant::IRIS_ERR_EYE_MODE, false},
    {"Collect_ImageMissing", Call::Collect, true, Oculant::EYE_BOTH,
     [] { SySim_SetEyeImages(SYSIM_IMAGES_BMP, SYSIM_IMAGES_NONE); }, Oculant::IRIS_ERR_IMAGE_FILE, false},
    {"Collect_TimeOut", Call::Collect, true, Oculant::EYE_LEFT,
     [] { SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0); }, Oculant::IRIS_ERR_TIMEOUT, false},
    // StopCollect and CleanUp, which takes exactly 1 alone.
    {"Stop_0", Call::Stop, false, 0, [] { Refuse<0>("Sykean_Stop"); }, kNoCode, false},
    {"Stop_Minus5", Call::Stop, false, 0, [] { Refuse<-5>("Sykean_Stop"); }, 5, true},
    {"CleanUp_0", Call::CleanUp, false, 0, [] { Refuse<0>("Sykean_CloseIris"); }, kNoCode, false},
    {"CleanUp_2", Call::CleanUp, false, 0, [] { Refuse<2>("Sykean_CloseIris"); }, kNoCode, false},
    {"CleanUp_Minus5", Call::CleanUp, false, 0, [] { Refuse<-5>("Sykean_CloseIris"); }, 5, true},
};

class FailureTableTest : public CameraParamTest<std::tuple<Interface, Row>> {
  protected:
    void SetUp() override {
        Camera::SetUp();
        RemoveImagesFolder();
        reader = MakeReader(std::get<0>(GetParam()));
    }
    void TearDown() override {
        // The row the camera never completes leaves its enrollment owed to
        // the next row's reader: a capture with a time-out of 0 stops it and
        // takes it as lost.
        if (std::get<1>(GetParam()).code == Oculant::IRIS_ERR_TIMEOUT) {
            reader->Collect(Oculant::EYE_BOTH, 0);
        }
        reader.reset();
        Camera::TearDown();
        RemoveImagesFolder();
    }

    std::unique_ptr<Reader> reader;
};

TEST_P(FailureTableTest, EachFailureRecordsItsOwnCode) {
    const Row row = std::get<1>(GetParam());
    if (row.initFirst) {
        ASSERT_TRUE(reader->Init());
    }
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 20);
    row.script();

    const Timed made = Make(*reader, row.call, row.eyeMode, row.call == Call::Collect ? kTimeoutSec : 0);
    EXPECT_FALSE(made.ok);
    EXPECT_EQ(reader->Code(), row.code);
    EXPECT_EQ(reader->FromSdk(), row.fromSdk);
    EXPECT_EQ(reader->ReaderCode(), row.code) << "the reader's, as no other thread recorded one";
    if (row.code != Oculant::IRIS_ERR_TIMEOUT) {
        EXPECT_LT(made.elapsed, std::chrono::seconds(kTimeoutSec)) << "a failure the camera reported ends it";
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, FailureTableTest,
                         ::testing::Combine(::testing::Values(Interface::Class, Interface::C,
                                                              Interface::CAsync),
                                            ::testing::ValuesIn(kRows)),
                         [](const ::testing::TestParamInfo<FailureTableTest::ParamType>& info) {
                             return std::string(NameOf(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

// --- A reader that does not receive the completions ----------------------------

class ActiveReaderTest : public CameraParamTest<Interface> {
  protected:
    void SetUp() override {
        Camera::SetUp();
        RemoveImagesFolder();
        SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 20);
    }

    void TearDown() override {
        SetEnv(kBoundVariable, nullptr);
        Camera::TearDown();
    }

    // Refused at once with `code`, making no SDK call.
    static void ExpectRefused(Reader& reader, Call call, int code = Oculant::IRIS_ERR_NOT_ACTIVE) {
        const int before = SySim_CallCount();
        const Timed made = Make(reader, call, Oculant::EYE_BOTH, 3);
        EXPECT_FALSE(made.ok) << either::Name(call);
        EXPECT_EQ(reader.Code(), code) << either::Name(call);
        EXPECT_EQ(SySim_CallCount(), before) << either::Name(call) << " made an SDK call";
        EXPECT_LT(made.elapsed, kAtOnce) << either::Name(call);
    }

    static constexpr const char* kBoundVariable = "OCULANT_SDK_CALL_TIMEOUT_MS";
};

TEST_P(ActiveReaderTest, ASecondReaderIsRefusedAtOnceAndTakesOverAtItsInitOnceTheFirstIsGone) {
    auto first = MakeReader(GetParam());
    ASSERT_TRUE(first->Init());
    auto second = MakeReader(GetParam());
    ExpectRefused(*second, Call::Init);
    ExpectRefused(*second, Call::Collect);
    EXPECT_TRUE(first->Collect(Oculant::EYE_BOTH, 10)) << "the first reader still captures";

    first.reset();
    EXPECT_TRUE(second->Init());
    EXPECT_TRUE(second->Collect(Oculant::EYE_BOTH, 10));
}

// The refusals come in their documented order: the setting before the reader.
TEST_P(ActiveReaderTest, ASecondReaderWithABadSettingIsRefusedForTheSetting) {
    auto first = MakeReader(GetParam());
    ASSERT_TRUE(first->Init());
    auto second = MakeReader(GetParam());
    SetEnv(kBoundVariable, "abc");
    ExpectRefused(*second, Call::Init, Oculant::IRIS_ERR_SETTING);
    ExpectRefused(*second, Call::Collect, Oculant::IRIS_ERR_SETTING);
}

// Python's `reader = Reader()` makes the new reader before the old one goes.
TEST_P(ActiveReaderTest, AReplacedReadersSuccessorCapturesOnTheSdkItInitialised) {
    auto first = MakeReader(GetParam());
    ASSERT_TRUE(first->Init());
    auto second = MakeReader(GetParam());
    first.reset();
    EXPECT_TRUE(second->Collect(Oculant::EYE_BOTH, 10)) << "code " << second->Code();
}

TEST_P(ActiveReaderTest, AReaderMadeAfterAnInitialisedOneWasDestroyedFindsTheImages) {
    {
        const auto first = MakeReader(GetParam());
        ASSERT_TRUE(first->Init());
    }
    const auto later = MakeReader(GetParam());
    EXPECT_TRUE(later->Collect(Oculant::EYE_BOTH, 10)) << "code " << later->Code();
}

INSTANTIATE_TEST_SUITE_P(Interfaces, ActiveReaderTest,
                         ::testing::Values(Interface::Class, Interface::C, Interface::CAsync));

// --- No InitIris in the process ------------------------------------------------

constexpr const char* kFreshProcess = "OCULANT_TEST_FRESH_PROCESS";

// Runs the named test of this executable alone, in a process of its own in
// which nothing has initialised the camera; true when it passed.
::testing::AssertionResult PassesInAFreshProcess(const std::string& test) {
    const ProcessOutcome outcome = RunProgram(ExecutableFolder() / (std::string("failure_test") + kExeSuffix),
                                              {"--gtest_filter=" + test}, {{kFreshProcess, "1"}}, 120000);
    if (!outcome.exited || outcome.exitCode != 0) {
        return ::testing::AssertionFailure()
               << test << " exited " << outcome.exitCode << " (see its output above)";
    }
    return ::testing::AssertionSuccess();
}

bool InAFreshProcess() { return std::getenv(kFreshProcess) != nullptr; }

TEST(NotInitialisedTest, ACaptureBeforeAnyInitIrisFailsAtOnceWithNoSdkCall) {
    if (!InAFreshProcess()) {
        EXPECT_TRUE(
            PassesInAFreshProcess("NotInitialisedTest.ACaptureBeforeAnyInitIrisFailsAtOnceWithNoSdkCall"));
        return;
    }
    for (const Interface which : {Interface::Class, Interface::C, Interface::CAsync}) {
        SySim_Reset();
        SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0); // a camera that would complete at once
        const auto reader = MakeReader(which);
        // Neither a failed InitIris nor one given a reader's place registers
        // the handlers.
        SySim_SetNextResult("Sykean_InitIris", -5);
        ASSERT_FALSE(reader->Init());
        const int before = SySim_CallCount();
        const Timed made = Make(*reader, Call::Collect, Oculant::EYE_LEFT, 3);
        EXPECT_FALSE(made.ok);
        EXPECT_EQ(reader->Code(), Oculant::IRIS_ERR_NOT_INITIALISED);
        EXPECT_EQ(SySim_CallCount(), before) << "no SDK call";
        EXPECT_LT(made.elapsed, kAtOnce);
    }
    const auto reader = MakeReader(Interface::C);
    ASSERT_TRUE(reader->Init());
    EXPECT_TRUE(reader->Collect(Oculant::EYE_LEFT, 10)) << "code " << reader->Code();
}

// --- An images folder its user cannot write ------------------------------------

#if !defined(_WIN32)
// The Windows build's tests run under Wine as the Unix user root, whom no
// folder refuses: the refusal is shown here, natively, as another user.
TEST(ImagesFolderTest, AFolderItsUserCannotWriteFailsInitIris) {
    constexpr uid_t kNobody = 65534;
    if (!InAFreshProcess()) {
        RemoveImagesFolder();
        fs::create_directory(ImagesFolder());
        const bool root = geteuid() == 0;
        // As root the folder is another user's; as anyone else, the user's own
        // without write permission.
        fs::permissions(ImagesFolder(), root ? fs::perms(0755) : fs::perms(0555));
        std::vector<std::string> arguments{
            "--gtest_filter=ImagesFolderTest.AFolderItsUserCannotWriteFailsInitIris"};
        fs::path program = ExecutableFolder() / "failure_test";
        if (root) {
            arguments.insert(arguments.begin(),
                             {"--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                              "--clear-groups", program.string()});
            program = "/usr/bin/setpriv";
        }
        const ProcessOutcome outcome = RunProgram(program, arguments, {{kFreshProcess, "1"}}, 120000);
        EXPECT_TRUE(outcome.exited && outcome.exitCode == 0) << "exited " << outcome.exitCode;
        RemoveImagesFolder();
        return;
    }
    ASSERT_NE(geteuid(), 0u) << "root writes every folder";
    for (const Interface which : {Interface::Class, Interface::C, Interface::CAsync}) {
        SySim_Reset();
        const auto reader = MakeReader(which);
        EXPECT_FALSE(reader->Init());
        EXPECT_EQ(reader->Code(), Oculant::IRIS_ERR_IMAGE_FOLDER);
        EXPECT_EQ(reader->FromSdk(), false);
        EXPECT_FALSE(reader->Collect(Oculant::EYE_BOTH, 3)) << "no handler was registered";
        EXPECT_EQ(reader->Code(), Oculant::IRIS_ERR_NOT_INITIALISED);
    }
}
#endif

// --- Each thread's own code ----------------------------------------------------

struct RaceCase {
    const char* name;
    void (*failCapture)(); // makes a capture fail with code 7
};

void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

class ThreadCodeTest : public CameraParamTest<RaceCase> {
  protected:
    void SetUp() override {
        Camera::SetUp();
        RemoveImagesFolder();
        SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 5);
        reader = oculant_reader_create();
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(oculant_init(reader, 0), 1);
    }
    void TearDown() override {
        oculant_reader_destroy(reader);
        Camera::TearDown();
    }

    oculant_reader* reader = nullptr;
};

// Stops refused with 6 on one thread, in a loop, while the other thread's
// captures fail with 7: each thread reads its own code, every time.
TEST_P(ThreadCodeTest, AStopRefusedOnAnotherThreadNeverReplacesTheCapturesCode) {
    GetParam().failCapture();
    SySim_SetResult("Sykean_Stop", -6);
    std::atomic<bool> capturing{true};
    std::atomic<int> stops{0};
    std::atomic<int> stopsReadingAnother{0};
    std::thread stopper([&] {
        while (capturing.load()) {
            oculant_stop(reader);
            stops.fetch_add(1);
            if (oculant_last_error(reader) != 6) {
                stopsReadingAnother.fetch_add(1);
            }
        }
    });
    const int captures = EnvInt("OCULANT_THREAD_CODE_CAPTURES", 100);
    int wrong = 0;
    for (int i = 0; i < captures; ++i) {
        EXPECT_EQ(oculant_collect(reader, OCULANT_EYE_LEFT, 5), 0);
        wrong += oculant_last_error(reader) != 7 ? 1 : 0;
    }
    // A success, with the stops still refused meanwhile, leaves this thread
    // its own earlier code.
    SySim_SetResult("Sykean_EnrollLeftIris", 1);
    SySim_SetStatus(1);
    EXPECT_EQ(oculant_collect(reader, OCULANT_EYE_LEFT, 5), 1);
    const int afterSuccess = oculant_last_error(reader);
    capturing.store(false);
    stopper.join();

    EXPECT_EQ(wrong, 0) << "of " << captures << " failed captures, read another thread's code";
    EXPECT_EQ(stopsReadingAnother.load(), 0) << "of " << stops.load() << " refused stops";
    EXPECT_EQ(afterSuccess, 7);
    EXPECT_GT(stops.load(), 0) << "the stops did not run alongside the captures";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ThreadCodeTest,
    ::testing::Values(RaceCase{"EnrollRefused", [] { SySim_SetResult("Sykean_EnrollLeftIris", -7); }},
                      RaceCase{"CompletionFailed", [] { SySim_SetStatus(-7); }}),
    [](const ::testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.name); });

// A host that makes a thread per capture: the reader keeps the codes of the
// 256 threads that recorded one latest, and no more.
TEST(ThreadCodeTableTest, TheReaderKeepsTheLatestThreadsCodesAndNoMore) {
    SySim_Reset();
    for (const auto& [count, kept] : {std::pair<int, int>{255, 11}, std::pair<int, int>{256, 0}}) {
        const int others = count; // a lambda of C++17 cannot capture a binding
        oculant_reader* reader = oculant_reader_create();
        ASSERT_NE(reader, nullptr);
        SySim_SetNextResult("Sykean_Stop", -11);
        ASSERT_EQ(oculant_stop(reader), 0);
        SySim_SetResult("Sykean_Stop", -6);
        // All alive at once, so that no two share a thread's number.
        std::mutex mutex;
        std::condition_variable recordedAll;
        int recorded = 0;
        int wrong = 0;
        std::vector<std::thread> threads;
        threads.reserve(static_cast<std::size_t>(others));
        for (int i = 0; i < others; ++i) {
            threads.emplace_back([&] {
                oculant_stop(reader);
                const bool own = oculant_last_error(reader) == 6;
                std::unique_lock<std::mutex> lock(mutex);
                wrong += own ? 0 : 1;
                if (++recorded == others) {
                    recordedAll.notify_all();
                }
                recordedAll.wait_for(lock, 60s, [&] { return recorded == others; });
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(oculant_last_error(reader), kept) << "after " << others << " other threads";
        EXPECT_EQ(oculant_reader_last_error(reader), 6);
        oculant_reader_destroy(reader);
        SySim_Reset();
    }
}

// --- Names ---------------------------------------------------------------------

TEST(ErrorNameTest, EachOfTheLibrarysCodesHasItsConstantsNameAndNoOtherCodeHasOne) {
    const struct {
        int code;
        const char* name;
    } kNames[] = {
        {OCULANT_OK, "OCULANT_OK"},
        {OCULANT_ERR_EYE_MODE, "OCULANT_ERR_EYE_MODE"},
        {OCULANT_ERR_IMAGE_FILE, "OCULANT_ERR_IMAGE_FILE"},
        {OCULANT_ERR_TIMEOUT, "OCULANT_ERR_TIMEOUT"},
        {OCULANT_ERR_BUSY, "OCULANT_ERR_BUSY"},
        {OCULANT_ERR_NO_MEMORY, "OCULANT_ERR_NO_MEMORY"},
        {OCULANT_ERR_SYSTEM, "OCULANT_ERR_SYSTEM"},
        {OCULANT_ERR_SDK_HUNG, "OCULANT_ERR_SDK_HUNG"},
        {OCULANT_ERR_SETTING, "OCULANT_ERR_SETTING"},
        {OCULANT_ERR_STOPPED, "OCULANT_ERR_STOPPED"},
        {OCULANT_ERR_SDK_FAILED, "OCULANT_ERR_SDK_FAILED"},
        {OCULANT_ERR_NOT_ACTIVE, "OCULANT_ERR_NOT_ACTIVE"},
        {OCULANT_ERR_NOT_INITIALISED, "OCULANT_ERR_NOT_INITIALISED"},
        {OCULANT_ERR_IMAGE_FOLDER, "OCULANT_ERR_IMAGE_FOLDER"},
        {OCULANT_ERR_IMAGE_FORMAT, "OCULANT_ERR_IMAGE_FORMAT"},
        {OCULANT_ERR_NO_EYE, "OCULANT_ERR_NO_EYE"},
        {OCULANT_ERR_ARGUMENT, "OCULANT_ERR_ARGUMENT"},
    };
    for (const auto& expected : kNames) {
        const char* name = oculant_error_name(expected.code);
        ASSERT_NE(name, nullptr) << expected.code;
        EXPECT_STREQ(name, expected.name);
    }
    for (const int code : {1, 7, 50000, 50017, INT_MAX, INT_MIN, -1}) {
        EXPECT_EQ(oculant_error_name(code), nullptr) << code;
    }
}

} // namespace
