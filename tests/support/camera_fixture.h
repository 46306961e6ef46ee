// The simulated camera as every test that drives it finds it and leaves it.
#ifndef OCULANT_TESTS_CAMERA_FIXTURE_H
#define OCULANT_TESTS_CAMERA_FIXTURE_H

#include "SyUIrisSim.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

// Each test starts on a reset camera and ends only once the camera owes no
// completion, so that none reaches the next test; then the camera is reset
// again. A fixture that owns a reader destroys it before its TearDown calls
// this one's, since the reader's going may still end an enrollment.
template <class Base = ::testing::Test> class CameraFixture : public Base {
  protected:
    // What a derived fixture's SetUp and TearDown call first and last.
    using Camera = CameraFixture;

    void SetUp() override { SySim_Reset(); }
    void TearDown() override { SettleCamera(); }

    // Waits up to `deadlineMs` for the camera to owe nothing, then resets it.
    static void SettleCamera(int deadlineMs = 10000) {
        EXPECT_EQ(SySim_WaitIdle(deadlineMs), 1) << "the camera still owes a completion";
        SySim_Reset();
    }
    // The images the camera saved beside the test executable, gone.
    static void ClearImages() { std::filesystem::remove_all(ImagesFolder()); }
};

using CameraTest = CameraFixture<>;
template <class Param> using CameraParamTest = CameraFixture<::testing::TestWithParam<Param>>;

#endif // OCULANT_TESTS_CAMERA_FIXTURE_H
