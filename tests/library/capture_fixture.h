// The fixture of the captures through the exported class: a reader of its
// own on a reset camera, and a record that holds an earlier capture.
#ifndef OCULANT_TESTS_CAPTURE_FIXTURE_H
#define OCULANT_TESTS_CAPTURE_FIXTURE_H

#include "Oculant.h"
#include "SyUIrisSim.h"
#include "camera_fixture.h"
#include "sim_calls.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

inline const std::string kLeftPath = ImagesFolderText() + "enroll_left_irisimage_step0.bmp";
inline const std::string kRightPath = ImagesFolderText() + "enroll_right_irisimage_step0.bmp";
inline const std::string kCamera = "Sykean_SetCameraParams";
inline const std::string kIris = "Sykean_SetIrisParams";

// True once the camera has received an enroll call, within `deadline`.
inline bool WaitForEnrollCall(Clock::duration deadline) { return WaitForCall("Sykean_Enroll", 0, deadline); }

struct Outcome {
    bool ok;
    Clock::duration elapsed;
};

class CaptureTest : public CameraTest {
  protected:
    void SetUp() override {
        Camera::SetUp();
        ClearImages();
        reader = std::make_unique<Oculant::COculant>();
        // A record holding an earlier capture and a buffer of the host's.
        info.strLeftImagePath = "earlier-left";
        info.strRightImagePath = "earlier-right";
        buffer = new unsigned char[4];
        info.pBuffer1 = buffer;
        info.nBuffer1Len = 4;
    }

    void TearDown() override {
        reader.reset();
        Camera::TearDown();
    }

    void Init() {
        ASSERT_TRUE(reader->InitIris(0));
        firstCaptureCall = SySim_CallCount();
    }

    // An enrollment the camera was scripted never to complete stays owed
    // to the library, and to the next test's reader, whose InitIris would
    // then wait for the close to end it: a capture with a time-out of 0
    // stops it and takes it as lost.
    void TakeNeverCompletedAsLost() {
        Oculant::IrisDataInfo scratch;
        EXPECT_FALSE(reader->CollectIris(scratch, Oculant::EYE_BOTH, 0));
    }

    Outcome Capture(int eyeMode, int timeoutSec) {
        const Clock::time_point start = Clock::now();
        const bool ok = reader->CollectIris(info, eyeMode, timeoutSec);
        return {ok, Clock::now() - start};
    }

    // The calls the camera received since Init().
    std::vector<RecordedCall> CaptureCalls() const {
        const auto calls = RecordedCalls();
        return std::vector<RecordedCall>(calls.begin() + firstCaptureCall, calls.end());
    }

    void ExpectRecordUntouched() const {
        EXPECT_EQ(info.strLeftImagePath, "earlier-left");
        EXPECT_EQ(info.strRightImagePath, "earlier-right");
        EXPECT_EQ(info.pBuffer1, buffer);
        EXPECT_EQ(info.nBuffer1Len, 4);
    }

    std::unique_ptr<Oculant::COculant> reader;
    Oculant::IrisDataInfo info;
    unsigned char* buffer = nullptr;
    int firstCaptureCall = 0;
};

#endif // OCULANT_TESTS_CAPTURE_FIXTURE_H
