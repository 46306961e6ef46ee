// The completion of an enrollment that a close ended, through each
// interface: it comes after the close has returned, and must end no capture
// that starts after the close, nor leave that capture's own completion to
// end the one after it.
#include "Oculant.h"
#include "SyUIrisSim.h"
#include "camera_fixture.h"
#include "either_interface.h"
#include "error_codes.h"
#include "sim_calls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct CloseCase {
    const char* name;
    either::Interface interface;
    bool cleanUpFirst; // CleanUp, then InitIris; otherwise InitIris's own close
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseCompletionTest : public CameraParamTest<CloseCase> {
  protected:
    void SetUp() override {
        Camera::SetUp();
        ClearImages();
        reader = either::MakeReader(GetParam().interface);
        ASSERT_TRUE(reader->Init());
    }
    void TearDown() override {
        reader.reset();
        Camera::TearDown();
    }

    // A capture that times out while the camera needs longer: its
    // enrollment is owed. Then the close of the case ends it.
    void OweThenClose(int stopDelayMs) {
        SySim_SetStopDelay(stopDelayMs);
        SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 4000);
        ASSERT_FALSE(reader->Collect(Oculant::EYE_BOTH, 0));
        ASSERT_EQ(SySim_WaitIdle(0), 0) << "the camera still owes it";
        if (GetParam().cleanUpFirst) {
            ASSERT_TRUE(reader->CleanUp());
        }
        ASSERT_TRUE(reader->Init());
    }

    std::unique_ptr<either::Reader> reader;
};

TEST_P(CloseCompletionTest, ALateCompletionOfTheCloseEndsNeitherTheNextCaptureNorTheOneAfter) {
    // Its completion comes 300 ms after the close, or as soon as an enroll
    // call enters: a capture that enrolled at once would meet it.
    OweThenClose(300);

    SySim_SetStopDelay(0);
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 500);
    const either::Timed next = either::Make(*reader, either::Call::Collect, Oculant::EYE_BOTH, 10);
    EXPECT_TRUE(next.ok) << "ended by the close's completion, with code " << reader->Code();
    EXPECT_GE(next.elapsed, 500ms) << "it took its own enrollment's time";

    // Its own completion is no longer owed: nothing ends this one but its
    // time-out.
    SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0);
    const either::Timed after = either::Make(*reader, either::Call::Collect, Oculant::EYE_BOTH, 1);
    EXPECT_FALSE(after.ok) << "a false success, after "
                           << std::chrono::duration<double>(after.elapsed).count() << " s";
    EXPECT_EQ(reader->Code(), Oculant::IRIS_ERR_TIMEOUT);
    EXPECT_GE(after.elapsed, 1s);
    // What that capture left owed is taken as lost, so that the next test's
    // reader takes over nothing.
    EXPECT_FALSE(reader->Collect(Oculant::EYE_BOTH, 0));
}

TEST_P(CloseCompletionTest, ACloseThatDeliversNothingCostsTheNextCaptureTheCloseWindowOnce) {
    // A camera whose enrollment never completes, not even when closed.
    SySim_SetCompletion(SYSIM_COMPLETION_NEVER, 0);
    ASSERT_FALSE(reader->Collect(Oculant::EYE_BOTH, 0));
    if (GetParam().cleanUpFirst) {
        ASSERT_TRUE(reader->CleanUp());
    }
    ASSERT_TRUE(reader->Init());

    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    const int from = SySim_CallCount();
    const either::Timed waited = either::Make(*reader, either::Call::Collect, Oculant::EYE_BOTH, 0);
    EXPECT_TRUE(waited.ok) << "a time-out of 0 does not bound the close's own wait; code " << reader->Code();
    EXPECT_LT(waited.elapsed, 2s + 1500ms) << "the close's window, not more";
    const std::vector<std::string> all = RecordedNames();
    const std::vector<std::string> names(all.begin() + from, all.end());
    const std::vector<std::string> ownOnly = {"Sykean_SetCameraParams", "Sykean_SetIrisParams",
                                              "Sykean_EnrollBothIris", "completion"};
    EXPECT_EQ(names, ownOnly) << "the close ended it: nothing to stop";

    // Taken as lost once: the capture after it waits for nothing.
    const either::Timed next = either::Make(*reader, either::Call::Collect, Oculant::EYE_BOTH, 0);
    EXPECT_TRUE(next.ok);
    EXPECT_LT(next.elapsed, 1s);
}

INSTANTIATE_TEST_SUITE_P(
    Closes, CloseCompletionTest,
    ::testing::Values(CloseCase{"class_init", either::Interface::Class, false},
                      CloseCase{"class_cleanup_init", either::Interface::Class, true},
                      CloseCase{"c_init", either::Interface::C, false},
                      CloseCase{"c_cleanup_init", either::Interface::C, true},
                      CloseCase{"c_async_cleanup_init", either::Interface::CAsync, true}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

} // namespace
