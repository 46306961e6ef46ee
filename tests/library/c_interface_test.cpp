// The C interface of Oculant.dll, through the real DLL: each call, the image
// paths in the caller's buffers, and every failure as a code.
#include "SyUIrisSim.h"
#include "camera_fixture.h"
#include "oculant_c.h"
#include "sim_calls.h"
#include "test_allocator.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// unique_ptr does not call its deleter for a null pointer, so a failed create leads to no destroy
// call.
struct ReaderDeleter {
    void operator()(oculant_reader* reader) const { oculant_reader_destroy(reader); }
};
using Reader = std::unique_ptr<oculant_reader, ReaderDeleter>;

// u8string() gives a std::string up to C++17. From C++20 on it gives a std::u8string, and this
// return would no longer compile.
std::string ExpectedPath(const char* name) { return (ImagesFolder() / name).u8string(); }
const std::string kLeft = ExpectedPath("enroll_left_irisimage_step0.bmp");
const std::string kRight = ExpectedPath("enroll_right_irisimage_step0.bmp");

// The path of `eye` by the two-call idiom, in UTF-8.
std::string Utf8Path(const oculant_reader* reader, int eye) {
    // The first call passes no buffer and learns the length, which does not count the NUL; hence
    // the one extra character below. With no path the length is 0, the buffer holds one character,
    // and the result is an empty string.
    const std::size_t length = oculant_image_path_utf8(reader, eye, nullptr, 0);
    // Filled with 'x' so that the NUL found at the end is known to have been written by the call.
    std::string text(length + 1, 'x');
    EXPECT_EQ(oculant_image_path_utf8(reader, eye, text.data(), text.size()), length);
    EXPECT_EQ(text[length], '\0');
    text.resize(length);
    return text;
}

// The same in UTF-16, returned as UTF-8 for comparison.
std::string Utf16PathAsUtf8(const oculant_reader* reader, int eye) {
    const std::size_t length = oculant_image_path_utf16(reader, eye, nullptr, 0);
    std::u16string text(length + 1, u'x');
    // The capacity is counted in 16-bit units, not in bytes, so size() is passed as it is.
    EXPECT_EQ(oculant_image_path_utf16(reader, eye, reinterpret_cast<uint16_t*>(text.data()), text.size()),
              length);
    EXPECT_EQ(text[length], u'\0');
    text.resize(length);
    // The path class converts from UTF-16, which makes the result directly comparable with kLeft
    // and kRight.
    return std::filesystem::path(text).u8string();
}

class CInterfaceTest : public CameraTest {
  protected:
    void SetUp() override {
        Camera::SetUp();
        // The starting point for the tests here; those that need a capture to stay under way, or
        // to time out, switch the completion themselves.
        SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
        reader.reset(oculant_reader_create());
        ASSERT_NE(reader, nullptr);
    }
    void TearDown() override {
        // A test that ended early may leave a failure armed. It is disarmed first so that it
        // cannot strike the clean-up here or the next test.
        FailNextLargeAllocation(AllocationFailure::None);
        // The reader is destroyed while the simulated camera is still set up, so this must stay
        // ahead of the camera's own TearDown.
        reader.reset();
        Camera::TearDown();
    }

    // A length of 0 means that there is no path. Both eyes are asked in both encodings, so a path
    // left behind in one of them does not go unnoticed.
    void ExpectNoPath() {
        for (const int eye : {OCULANT_EYE_LEFT, OCULANT_EYE_RIGHT}) {
            EXPECT_EQ(oculant_image_path_utf8(reader.get(), eye, nullptr, 0), 0u) << "eye " << eye;
            EXPECT_EQ(oculant_image_path_utf16(reader.get(), eye, nullptr, 0), 0u) << "eye " << eye;
        }
    }

    Reader reader;
};

TEST(CInterfaceWithoutReaderTest, VersionIsTheHeadersAndMessagesAreNeverNull) {
    EXPECT_EQ(oculant_version(), OCULANT_VERSION_NUMBER);
    // Two decimal digits each for minor and patch: a version 1.2.3 would be 10203.
    EXPECT_EQ(oculant_version(),
              OCULANT_VERSION_MAJOR * 10000 + OCULANT_VERSION_MINOR * 100 + OCULANT_VERSION_PATCH);
    EXPECT_STREQ(oculant_version_string(), OCULANT_VERSION_STRING);
    EXPECT_EQ(std::to_string(OCULANT_VERSION_MAJOR) + "." + std::to_string(OCULANT_VERSION_MINOR) + "." +
                  std::to_string(OCULANT_VERSION_PATCH),
              oculant_version_string());

    std::set<std::string> own;
    // The texts go into a set, which drops duplicates: 17 codes go in, so a size of 17 further
    // down proves that no two share a text. A new code has to be added here and to that count.
    for (const int code :
         {OCULANT_OK, OCULANT_ERR_EYE_MODE, OCULANT_ERR_IMAGE_FILE, OCULANT_ERR_TIMEOUT, OCULANT_ERR_BUSY,
          OCULANT_ERR_NO_MEMORY, OCULANT_ERR_SYSTEM, OCULANT_ERR_SDK_HUNG, OCULANT_ERR_SETTING,
          OCULANT_ERR_STOPPED, OCULANT_ERR_SDK_FAILED, OCULANT_ERR_NOT_ACTIVE, OCULANT_ERR_NOT_INITIALISED,
          OCULANT_ERR_IMAGE_FOLDER, OCULANT_ERR_IMAGE_FORMAT, OCULANT_ERR_NO_EYE, OCULANT_ERR_ARGUMENT}) {
        ASSERT_NE(oculant_error_message(code), nullptr);
        own.insert(oculant_error_message(code));
    }
    // A stop before the enroll call and the reader's destruction during the
    // capture both give 50009: its text must not blame the one for the other.
    EXPECT_NE(std::string(oculant_error_message(OCULANT_ERR_STOPPED)).find("destroyed"), std::string::npos);
    // 7 stands for the codes that are not the library's own. They share one general text, kept
    // here as a copy and compared by content.
    const std::string sdk = oculant_error_message(7);
    EXPECT_EQ(own.size(), 17u) << "each of the library's codes has its own text";
    EXPECT_EQ(own.count(sdk), 0u);
    // 50000 and 50017 lie close to the library's own codes and still get the general text, as do
    // negative numbers and both ends of int.
    for (const int code : {1, 4, 22, 50000, 50017, INT_MAX, INT_MIN, -1}) {
        ASSERT_NE(oculant_error_message(code), nullptr) << code;
        EXPECT_EQ(oculant_error_message(code), sdk) << code;
    }
}

TEST(CInterfaceWithoutReaderTest, ANullReaderGetsADefinedResultFromEveryCall) {
    EXPECT_EQ(oculant_init(nullptr, 0), 0);
    EXPECT_EQ(oculant_collect(nullptr, OCULANT_EYE_BOTH, 1), 0);
    EXPECT_EQ(oculant_stop(nullptr), 0);
    EXPECT_EQ(oculant_cleanup(nullptr), 0);
    EXPECT_EQ(oculant_last_error(nullptr), OCULANT_ERR_NO_MEMORY) << "the null of a failed create";
    // The buffers start with other contents, so the terminator found at the front must come from
    // the call: a null reader still leaves the caller an empty string.
    char text[4] = "abc";
    EXPECT_EQ(oculant_image_path_utf8(nullptr, OCULANT_EYE_LEFT, text, sizeof text), 0u);
    EXPECT_EQ(text[0], '\0');
    uint16_t wide[4] = {1, 2, 3, 0};
    EXPECT_EQ(oculant_image_path_utf16(nullptr, OCULANT_EYE_RIGHT, wide, 4), 0u);
    EXPECT_EQ(wide[0], 0);
    oculant_reader_destroy(nullptr);
    EXPECT_EQ(RecordedCalls().size(), 0u) << "no SDK call without a reader";
}

struct ModeCase {
    int eyeMode;
    bool left;
    bool right;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << "eye mode " << c.eyeMode; }

class CCaptureTest : public CInterfaceTest, public ::testing::WithParamInterface<ModeCase> {};

// An eye that was not captured reads as an empty path rather than as an error, and both encodings
// must agree on it.
TEST_P(CCaptureTest, GivesThePathsOfTheEyesItTookAndNoOther) {
    const ModeCase mode = GetParam();
    ASSERT_EQ(oculant_init(reader.get(), 0), 1);
    ASSERT_EQ(oculant_collect(reader.get(), mode.eyeMode, 5), 1);
    EXPECT_EQ(oculant_last_error(reader.get()), 0);
    EXPECT_EQ(Utf8Path(reader.get(), OCULANT_EYE_LEFT), mode.left ? kLeft : "");
    EXPECT_EQ(Utf8Path(reader.get(), OCULANT_EYE_RIGHT), mode.right ? kRight : "");
    EXPECT_EQ(Utf16PathAsUtf8(reader.get(), OCULANT_EYE_LEFT), mode.left ? kLeft : "");
    EXPECT_EQ(Utf16PathAsUtf8(reader.get(), OCULANT_EYE_RIGHT), mode.right ? kRight : "");
}

INSTANTIATE_TEST_SUITE_P(Modes, CCaptureTest,
                         ::testing::Values(ModeCase{OCULANT_EYE_LEFT, true, false},
                                           ModeCase{OCULANT_EYE_RIGHT, false, true},
                                           ModeCase{OCULANT_EYE_BOTH, true, true}));

TEST_F(CInterfaceTest, ABufferTooSmallGetsOnlyANulAndNoBufferGetsNothing) {
    ASSERT_EQ(oculant_init(reader.get(), 0), 1);
    ASSERT_EQ(oculant_collect(reader.get(), OCULANT_EYE_BOTH, 5), 1);
    const std::size_t length = kLeft.size();

    // Two characters more than the path: one for its NUL and one that has to stay 'x', which would
    // betray a write beyond the capacity.
    std::string text(length + 2, 'x');
    // The capacity must cover the NUL too. For a path of 40 characters, 40 is too small and 41 is
    // enough. The full length is returned either way, so a caller detects the short buffer by a
    // result that is not below its capacity.
    EXPECT_EQ(oculant_image_path_utf8(reader.get(), OCULANT_EYE_LEFT, text.data(), length), length);
    EXPECT_EQ(text, '\0' + std::string(length + 1, 'x')) << "capacity equal to the length: a NUL alone";
    EXPECT_EQ(oculant_image_path_utf8(reader.get(), OCULANT_EYE_LEFT, text.data(), length + 1), length);
    EXPECT_EQ(text, kLeft + '\0' + 'x') << "the path, its NUL, nothing beyond";
    EXPECT_EQ(oculant_image_path_utf8(reader.get(), OCULANT_EYE_LEFT, nullptr, 100), length)
        << "a null buffer with a capacity is only asked";

    std::u16string wide(3, u'x');
    EXPECT_EQ(oculant_image_path_utf16(reader.get(), OCULANT_EYE_RIGHT,
                                       reinterpret_cast<uint16_t*>(wide.data()), 1),
              kRight.size())
        << "ASCII folder: as many units as bytes";
    // The count of 3 is needed because the literal begins with a NUL; without it the string would
    // be empty.
    EXPECT_EQ(wide, std::u16string(u"\0xx", 3));

    // A path belongs to one eye, so even OCULANT_EYE_BOTH, valid for a capture, is refused here.
    // The buffer still becomes an empty string.
    for (const int eye : {OCULANT_EYE_BOTH, 0, -1, 4, INT_MAX}) {
        text.assign(4, 'x');
        EXPECT_EQ(oculant_image_path_utf8(reader.get(), eye, text.data(), text.size()), 0u) << eye;
        EXPECT_EQ(text[0], '\0') << eye;
    }
}

struct FailureCase {
    // Becomes part of the test's name through the generator at the end of the instantiation, so it
    // must be unique and free of spaces and punctuation.
    const char* name;
    // Changes the simulated camera just before the failing capture. A lambda fits this function
    // pointer as long as it captures nothing.
    void (*script)();
    int eyeMode;
    int timeoutSec;
    int code;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CFailureTest : public CInterfaceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CFailureTest, LeavesNoPathOfTheEarlierCapture) {
    const FailureCase failure = GetParam();
    ASSERT_EQ(oculant_init(reader.get(), 0), 1);
    // A complete success comes first, so that there are paths of both eyes for the failure to
    // clear.
    ASSERT_EQ(oculant_collect(reader.get(), OCULANT_EYE_BOTH, 5), 1);
    ASSERT_EQ(Utf8Path(reader.get(), OCULANT_EYE_LEFT), kLeft);

    failure.script();
    EXPECT_EQ(oculant_collect(reader.get(), failure.eyeMode, failure.timeoutSec), 0);
    EXPECT_EQ(oculant_last_error(reader.get()), failure.code);
    ExpectNoPath();
}

// A negative result of the SDK is recorded with its sign turned: the status -7 gives code 7, and
// the refused enroll call's -3 gives 3. The other three cases record codes of the library itself.
INSTANTIATE_TEST_SUITE_P(
    Failures, CFailureTest,
    ::testing::Values(FailureCase{"FailedCompletion", [] { SySim_SetStatus(-7); }, OCULANT_EYE_BOTH, 5, 7},
                      FailureCase{"TimeOut", [] { SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0); },
                                  OCULANT_EYE_LEFT, 1, OCULANT_ERR_TIMEOUT},
                      FailureCase{"EyeMode", [] {}, 9, 5, OCULANT_ERR_EYE_MODE},
                      FailureCase{"ImageMissing",
                                  [] { SySim_SetEyeImages(SYSIM_IMAGES_BMP, SYSIM_IMAGES_NONE); },
                                  OCULANT_EYE_BOTH, 5, OCULANT_ERR_IMAGE_FILE},
                      FailureCase{"EnrollRefused", [] { SySim_SetResult("Sykean_EnrollRightIris", -3); },
                                  OCULANT_EYE_RIGHT, 5, 3}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(CInterfaceTest, StopFromAnotherThreadEndsTheCaptureAndOthersAreRefusedMeanwhile) {
    ASSERT_EQ(oculant_init(reader.get(), 0), 1);
    // The completion is set far off and the capture is given 60 seconds, so the capture stays
    // under way until the stop below ends it.
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 60000);
    // Taken before the thread starts, so that the wait below cannot miss an enroll call made
    // before it begins.
    const int from = SySim_CallCount();
    std::atomic<int> collected{-1};
    std::atomic<int> captureCode{-1};
    std::thread capture([&] {
        // The code is read on the thread that captured, because oculant_last_error answers for the
        // calling thread.
        collected = oculant_collect(reader.get(), OCULANT_EYE_BOTH, 60);
        captureCode = oculant_last_error(reader.get());
    });
    // The stop has to come after the enroll call: a stop before it would give OCULANT_ERR_STOPPED
    // instead of the camera's own status.
    ASSERT_TRUE(WaitForCall("Sykean_EnrollBothIris", from, 30s));

    EXPECT_EQ(oculant_collect(reader.get(), OCULANT_EYE_LEFT, 1), 0);
    EXPECT_EQ(oculant_last_error(reader.get()), OCULANT_ERR_BUSY);
    EXPECT_EQ(oculant_init(reader.get(), 0), 0);
    EXPECT_EQ(oculant_last_error(reader.get()), OCULANT_ERR_BUSY);
    EXPECT_EQ(oculant_stop(reader.get()), 1);
    capture.join();
    EXPECT_EQ(collected.load(), 0);
    EXPECT_EQ(captureCode.load(), -SYSIM_STATUS_STOPPED)
        << "the camera's stopped status, on the capture's thread";
    // The successful stop did not reset this thread's code, and the capture's failure was recorded
    // on another thread. The reader's code follows the latest failure on whichever thread it
    // happened.
    EXPECT_EQ(oculant_last_error(reader.get()), OCULANT_ERR_BUSY) << "this thread's own";
    EXPECT_EQ(oculant_reader_last_error(reader.get()), -SYSIM_STATUS_STOPPED) << "the reader's latest";
    ExpectNoPath();
}

// A capture refused while another runs does not touch the paths; one that
// starts as soon as the other ended, and fails, leaves none: the paths are
// published before the next capture may start.
TEST_F(CInterfaceTest, ACaptureFailingRightAfterAnotherSucceededLeavesNoPath) {
    ASSERT_EQ(oculant_init(reader.get(), 0), 1);
    int overlapped = 0;
    // Whether the two captures meet depends on the scheduler, so many rounds are run and those in
    // which they did are counted.
    for (int round = 0; round < 300; ++round) {
        std::atomic<int> collected{-1};
        const int from = SySim_CallCount();
        std::thread first([&] { collected = oculant_collect(reader.get(), OCULANT_EYE_BOTH, 5); });
        // The first capture has begun sending its documents.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (SySim_CallCount() == from && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        bool refused = false;
        int failed = 0;
        // Eye mode 9 can never succeed, so the code tells what happened: OCULANT_ERR_BUSY while
        // the first capture runs, which repeats the loop, and OCULANT_ERR_EYE_MODE once this one
        // is let in, which ends it.
        while ((failed = oculant_collect(reader.get(), 9, 5)) == 0 &&
               oculant_last_error(reader.get()) == OCULANT_ERR_BUSY) {
            refused = true;
        }
        first.join();
        ASSERT_EQ(failed, 0);
        // Without a refusal the first capture may already have ended before the second began, so
        // the round did not show the overlap and is not counted.
        if (refused) {
            // The first capture ran when the second was refused, and the
            // second ran once it had ended.
            ++overlapped;
            ASSERT_EQ(collected.load(), 1);
            ASSERT_EQ(oculant_last_error(reader.get()), OCULANT_ERR_EYE_MODE);
            ASSERT_EQ(oculant_image_path_utf8(reader.get(), OCULANT_EYE_LEFT, nullptr, 0), 0u)
                << "round " << round << ": the failed capture started after the other and is the latest";
        }
    }
    // Guards against an empty pass: with no overlap in any round, the assertions above would never
    // have run.
    EXPECT_GT(overlapped, 0) << "no round had the second capture refused while the first ran";
}

TEST_F(CInterfaceTest, ACaptureRefusedByARunningCaptureKeepsNoOtherPathThanTheRunningOnes) {
    ASSERT_EQ(oculant_init(reader.get(), 0), 1);
    ASSERT_EQ(oculant_collect(reader.get(), OCULANT_EYE_LEFT, 5), 1);
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 60000);
    const int from = SySim_CallCount();
    std::atomic<int> collected{-1};
    std::thread capture([&] { collected = oculant_collect(reader.get(), OCULANT_EYE_RIGHT, 60); });
    ASSERT_TRUE(WaitForCall("Sykean_EnrollRightIris", from, 30s));
    // The left path is already gone while the capture of the right eye still runs: paths are
    // dropped when a capture starts, not when it ends.
    EXPECT_EQ(oculant_image_path_utf8(reader.get(), OCULANT_EYE_LEFT, nullptr, 0), 0u)
        << "the running capture is the latest; the earlier one's path is gone";
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    EXPECT_EQ(oculant_stop(reader.get()), 1);
    capture.join();
    EXPECT_EQ(collected.load(), 0);
}

TEST_F(CInterfaceTest, SdkRefusalsOfStopAndCleanUp) {
    // The scripted result serves a single call: the second cleanup below succeeds without anything
    // being set back.
    SySim_SetNextResult("Sykean_Stop", -9);
    EXPECT_EQ(oculant_stop(reader.get()), 0);
    EXPECT_EQ(oculant_last_error(reader.get()), 9);
    EXPECT_EQ(oculant_last_error_from_sdk(reader.get()), 1);
    // Anything but 1 counts as a failure. As 2 is no negative status, the library records its own
    // OCULANT_ERR_SDK_FAILED, and the code does not count as the SDK's.
    SySim_SetNextResult("Sykean_CloseIris", 2);
    EXPECT_EQ(oculant_cleanup(reader.get()), 0) << "only exactly 1 is a close";
    EXPECT_EQ(oculant_last_error(reader.get()), OCULANT_ERR_SDK_FAILED) << "a failed close says why";
    EXPECT_EQ(oculant_last_error_from_sdk(reader.get()), 0);
    EXPECT_EQ(oculant_cleanup(reader.get()), 1);
    EXPECT_EQ(oculant_last_error(reader.get()), OCULANT_ERR_SDK_FAILED) << "a success resets nothing";
    SySim_SetNextResult("Sykean_InitIris", 0);
    EXPECT_EQ(oculant_init(reader.get(), 0), 0);
    EXPECT_EQ(oculant_last_error(reader.get()), OCULANT_ERR_SDK_FAILED) << "a result of 0 is no success";
}

TEST_F(CInterfaceTest, AnExceptionInsideTheLibraryBecomesACodeOnTheReader) {
    NATIVE_ONLY();
    ASSERT_EQ(oculant_init(reader.get(), 0), 1);
    ASSERT_EQ(oculant_collect(reader.get(), OCULANT_EYE_BOTH, 5), 1);
    const struct {
        AllocationFailure failure;
        int code;
    } cases[] = {{AllocationFailure::BadAlloc, OCULANT_ERR_NO_MEMORY},
                 {AllocationFailure::SystemError, OCULANT_ERR_SYSTEM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // One arming fails one allocation, so it is repeated before oculant_init further down.
        FailNextLargeAllocation(c.failure);
        EXPECT_EQ(oculant_collect(reader.get(), OCULANT_EYE_BOTH, 5), 0);
        // Without this check the capture could have failed for some other reason while the
        // injected failure was still waiting.
        EXPECT_FALSE(LargeAllocationFailureArmed()) << "the injected failure was used";
        EXPECT_EQ(oculant_last_error(reader.get()), c.code);
        ExpectNoPath();
        FailNextLargeAllocation(c.failure);
        EXPECT_EQ(oculant_init(reader.get(), 0), 0);
        EXPECT_EQ(oculant_last_error(reader.get()), c.code);
    }
    // The same reader goes on after four injected failures, two in captures and two in
    // oculant_init, without being created anew.
    EXPECT_EQ(oculant_init(reader.get(), 0), 1);
    EXPECT_EQ(oculant_collect(reader.get(), OCULANT_EYE_LEFT, 5), 1) << "the reader is whole";
    EXPECT_EQ(Utf8Path(reader.get(), OCULANT_EYE_LEFT), kLeft);
}

} // namespace
