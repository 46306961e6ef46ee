// A camera that breaks a promise of its contract, through the real DLL: an
// enrollment it refuses but completes all the same must not cost the next
// capture anything.
#include "Oculant.h"
#include "SyUIrisSim.h"
#include "camera_fixture.h"
#include "either_interface.h"
#include "error_codes.h"
#include "oculant_c.h"
#include "sim_calls.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kLeftName = "enroll_left_irisimage_step0.bmp";
constexpr const char* kRightName = "enroll_right_irisimage_step0.bmp";
// Short, so that a capture left waiting for a completion nobody owes fails
// quickly.
constexpr int kTimeoutSec = 2;

// `enrollCall` has to be the SDK call that `eyeMode` leads to: the refusal is queued under that
// name, so with a mismatch the first capture would not be refused.
struct RefusedCase {
    const char* name;
    bool viaC;
    int eyeMode;
    const char* enrollCall;
    SySimCompletion completion; // of the refused enrollment
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedEnrollmentTest : public CameraParamTest<RefusedCase> {
  protected:
    void SetUp() override {
        // Overriding SetUp hides the base version, so it is called explicitly, and first, before
        // the images are cleared and the reader is made.
        Camera::SetUp();
        ClearImages();
        reader = either::MakeReader(GetParam().viaC ? either::Interface::C : either::Interface::Class);
    }
    void TearDown() override {
        // The reader is destroyed before the camera fixture is taken down, the reverse of the
        // order in SetUp.
        reader.reset();
        Camera::TearDown();
    }

    std::unique_ptr<either::Reader> reader;
};

// Runs two captures on one reader. The first is refused although its completion arrives; the
// second must then behave as if no enrollment had come before it, neither waiting for a completion
// nor stopping one.
TEST_P(RefusedEnrollmentTest, ThatCompletedLeavesTheNextCaptureNothingOwed) {
    const RefusedCase c = GetParam();
    ASSERT_TRUE(reader->Init());

    SySim_SetFault(SYSIM_FAULT_REFUSED_COMPLETES);
    // An inline completion arrives while the enroll call is still running, before its refusal is
    // known. The asynchronous one is due 100 ms later, when the call has already returned -7.
    SySim_SetCompletion(c.completion, c.completion == SYSIM_COMPLETION_ASYNC ? 100 : 0);
    SySim_SetNextResult(c.enrollCall, -7);
    EXPECT_FALSE(reader->Collect(c.eyeMode, kTimeoutSec)) << "refused, whatever completed";
    EXPECT_EQ(reader->Code(), ExpectedFailureCode(-7));
    // The enrollment completed, but a refused capture must not report its images.
    EXPECT_EQ(reader->LeftPath(), "");
    EXPECT_EQ(reader->RightPath(), "");
    // Its completion has been delivered, inside the call or after it.
    ASSERT_EQ(SySim_WaitIdle(10000), 1);

    // The fault is lifted only once the camera is idle, so the second capture meets a camera that
    // keeps its contract.
    SySim_SetFault(SYSIM_FAULT_NONE);
    // The 50 ms leave a real wait, far below the 2 s time-out. A capture that first waited for a
    // completion not owed would use up those 2 s and fail.
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 50);
    // Marks where the second capture starts in the record. It is taken after the camera went idle,
    // so the first capture's late completion lies before it.
    const int from = SySim_CallCount();
    // Both eyes are captured whatever the refused mode was, so both paths can be checked in each
    // case.
    ASSERT_TRUE(reader->Collect(Oculant::EYE_BOTH, kTimeoutSec)) << "failed with " << reader->Code();
    EXPECT_EQ(reader->Code(), ExpectedFailureCode(-7)) << "a success resets nothing";
    EXPECT_EQ(reader->LeftPath(), reader->ExpectedPath(kLeftName));
    EXPECT_EQ(reader->RightPath(), reader->ExpectedPath(kRightName));

    // Nothing was owed: no stop for an earlier enrollment, only its own.
    ASSERT_EQ(SySim_WaitIdle(10000), 1);
    const std::vector<std::string> all = RecordedNames();
    const std::vector<std::string> names(all.begin() + from, all.end());
    // The whole sequence is compared in order, so an extra Sykean_Stop anywhere, or a second
    // completion, fails the test.
    const std::vector<std::string> expected = {"Sykean_SetCameraParams", "Sykean_SetIrisParams",
                                               "Sykean_EnrollBothIris", "completion"};
    EXPECT_EQ(names, expected);
}

// Inline and later completions run through both interfaces; the later ones use the both-eyes mode
// only.
INSTANTIATE_TEST_SUITE_P(Completions, RefusedEnrollmentTest,
                         ::testing::Values(RefusedCase{"class_left_inline", false, Oculant::EYE_LEFT,
                                                       "Sykean_EnrollLeftIris", SYSIM_COMPLETION_INLINE},
                                           RefusedCase{"class_right_inline", false, Oculant::EYE_RIGHT,
                                                       "Sykean_EnrollRightIris", SYSIM_COMPLETION_INLINE},
                                           RefusedCase{"class_both_inline", false, Oculant::EYE_BOTH,
                                                       "Sykean_EnrollBothIris", SYSIM_COMPLETION_INLINE},
                                           RefusedCase{"class_both_later", false, Oculant::EYE_BOTH,
                                                       "Sykean_EnrollBothIris", SYSIM_COMPLETION_ASYNC},
                                           RefusedCase{"c_left_inline", true, Oculant::EYE_LEFT,
                                                       "Sykean_EnrollLeftIris", SYSIM_COMPLETION_INLINE},
                                           RefusedCase{"c_both_inline", true, Oculant::EYE_BOTH,
                                                       "Sykean_EnrollBothIris", SYSIM_COMPLETION_INLINE},
                                           RefusedCase{"c_both_later", true, Oculant::EYE_BOTH,
                                                       "Sykean_EnrollBothIris", SYSIM_COMPLETION_ASYNC}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique, which the `name` of a new case must
                             // respect.
                             return std::string(info.param.name);
                         });

} // namespace
