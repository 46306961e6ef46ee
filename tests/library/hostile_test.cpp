// Every SDK call answering with extreme results, through the exported class:
// each gives a defined result and code.
#include "Oculant.h"
#include "SyUIrisSim.h"
#include "camera_fixture.h"
#include "error_codes.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>

namespace {

enum class Call { InitIris, CollectIris, StopCollect, CleanUp };

// How the exported call treats the SDK operation's result.
enum class Rule {
    Success,    // 1 or more succeeds; otherwise the SDK result rule
    Ignored,    // the call succeeds whatever the result
    ExactlyOne, // CleanUp: true only for 1, no code
};

struct Operation {
    Call call;
    const char* name;
    Rule rule;
};

void PrintTo(const Operation& op, std::ostream* os) { *os << op.name; }

const Operation kOperations[] = {
    {Call::InitIris, "Sykean_CloseIris", Rule::Ignored},
    {Call::InitIris, "Sykean_SetCameraParams", Rule::Success},
    {Call::InitIris, "Sykean_SetIrisParams", Rule::Success},
    {Call::InitIris, "Sykean_InitIris", Rule::Success},
    {Call::InitIris, "Sykean_SetEnrollBothCallBack", Rule::Ignored},
    {Call::InitIris, "Sykean_SetEnrollSingleCallBack", Rule::Ignored},
    {Call::CollectIris, "Sykean_SetCameraParams", Rule::Success},
    {Call::CollectIris, "Sykean_SetIrisParams", Rule::Success},
    {Call::CollectIris, "Sykean_EnrollBothIris", Rule::Success},
    {Call::StopCollect, "Sykean_Stop", Rule::Success},
    {Call::CleanUp, "Sykean_CloseIris", Rule::ExactlyOne},
};

constexpr int kEarlierCode = 9;

class HostileResultTest : public CameraParamTest<std::tuple<Operation, int>> {};

TEST_P(HostileResultTest, DefinedResultAndCode) {
    const Operation op = std::get<0>(GetParam());
    const int result = std::get<1>(GetParam());
    Oculant::COculant reader;
    ASSERT_TRUE(SeedEarlierCode(reader, kEarlierCode));
    if (op.call == Call::CollectIris) {
        ASSERT_TRUE(reader.InitIris(0));
    }
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    SySim_SetImages(SYSIM_IMAGES_EMPTY); // a capture that completes fails its image check: 50002
    SySim_SetNextResult(op.name, result);

    bool ok = false;
    Oculant::IrisDataInfo info;
    switch (op.call) {
    case Call::InitIris:
        ok = reader.InitIris(0);
        break;
    case Call::CollectIris:
        ok = reader.CollectIris(info, Oculant::EYE_BOTH, 5);
        break;
    case Call::StopCollect:
        ok = reader.StopCollect();
        break;
    case Call::CleanUp:
        ok = reader.CleanUp();
        break;
    }

    const int failureCode = ExpectedFailureCode(result);
    switch (op.rule) {
    case Rule::Ignored:
        EXPECT_TRUE(ok);
        EXPECT_EQ(reader.GetLastErrorCode(), kEarlierCode);
        break;
    case Rule::ExactlyOne:
        // A result other than 1 fails, and a failure says why.
        EXPECT_EQ(ok, result == 1);
        EXPECT_EQ(reader.GetLastErrorCode(), result == 1 ? kEarlierCode : failureCode);
        break;
    case Rule::Success:
        if (op.call == Call::CollectIris) {
            EXPECT_FALSE(ok) << "an accepted capture ends in the image check here";
            EXPECT_EQ(reader.GetLastErrorCode(), result >= 1 ? Oculant::IRIS_ERR_IMAGE_FILE : failureCode);
        } else {
            EXPECT_EQ(ok, result >= 1);
            EXPECT_EQ(reader.GetLastErrorCode(), result >= 1 ? kEarlierCode : failureCode);
        }
        break;
    }
}

std::string Name(const ::testing::TestParamInfo<HostileResultTest::ParamType>& info) {
    static const char* const kCalls[] = {"InitIris", "CollectIris", "StopCollect", "CleanUp"};
    const Operation op = std::get<0>(info.param);
    const int result = std::get<1>(info.param);
    const std::string value = result == INT_MIN   ? "IntMin"
                              : result == INT_MAX ? "IntMax"
                              : result < 0        ? "Minus" + std::to_string(-result)
                                                  : std::to_string(result);
    return std::string(kCalls[static_cast<int>(op.call)]) + "_" + (op.name + 7) + "_" + value;
}

INSTANTIATE_TEST_SUITE_P(SdkResults, HostileResultTest,
                         ::testing::Combine(::testing::ValuesIn(kOperations),
                                            ::testing::Values(INT_MIN, -1, 0, 2, INT_MAX)),
                         Name);

} // namespace
