// The reader facade through the exported class, against the simulated camera.
#include "Oculant.h"
#include "SyUIrisSim.h"
#include "camera_fixture.h"
#include "error_codes.h"
#include "sim_calls.h"

#include <gtest/gtest.h>

#include <climits>
#include <type_traits>

using Oculant::COculant;

static_assert(!std::is_copy_constructible_v<COculant>, "a reader owns one operator");
static_assert(!std::is_copy_assignable_v<COculant>, "a reader owns one operator");
static_assert(!std::is_move_assignable_v<COculant>, "a reader cannot be assigned");

namespace {

class ReaderTest : public CameraTest {};

TEST_F(ReaderTest, ConstructionAndDestructionMakeNoSdkCall) {
    {
        // The count is read after this scope closes, so it covers the constructor, the code query
        // and the destructor together.
        COculant reader;
        EXPECT_EQ(reader.GetLastErrorCode(), 0);
    }
    EXPECT_EQ(SySim_CallCount(), 0) << "the destructor must neither close the device nor stop";
}

TEST_F(ReaderTest, DestroyingAReaderAfterUseMakesNoFurtherCall) {
    {
        COculant reader;
        EXPECT_TRUE(reader.StopCollect());
        // Clears the recorded stop while the reader is still alive, so whatever is counted below
        // can only come from its destructor.
        SySim_Reset();
    }
    EXPECT_EQ(SySim_CallCount(), 0);
}

struct StopCase {
    int sdkResult;
    bool expected;
    int codeAfter; // the earlier code is 9
};

// GoogleTest finds this by argument-dependent lookup and prints the SDK result in place of the
// struct's raw bytes.
void PrintTo(const StopCase& c, std::ostream* os) { *os << "Sykean_Stop returns " << c.sdkResult; }

class StopCollectTest : public ReaderTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopCollectTest, ResultAndRecordedCode) {
    const StopCase c = GetParam();
    COculant reader;
    // Seeding puts one SDK call in the record, which is why the stop is expected at index 1 of 2
    // below. The 9 shows whether a later result overwrites the code or leaves it.
    ASSERT_TRUE(SeedEarlierCode(reader, 9));
    SySim_SetNextResult("Sykean_Stop", c.sdkResult);

    EXPECT_EQ(reader.StopCollect(), c.expected);
    EXPECT_EQ(reader.GetLastErrorCode(), c.codeAfter);

    const auto calls = RecordedCalls();
    // Fatal, because the next lines index calls[1].
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].name, "Sykean_Stop");
    EXPECT_NE(calls[1].threadId, SySim_ThreadId())
        << "made on a thread of its own, which the bound can give up";
}

// A positive result is success and keeps the seeded 9. Zero carries no code of its own and gives
// IRIS_ERR_SDK_FAILED. A negative result is recorded negated, -7 as 7; INT_MIN has no positive
// counterpart in an int, so it is recorded as INT_MAX, the same code -INT_MAX gives.
INSTANTIATE_TEST_SUITE_P(SdkResults, StopCollectTest,
                         ::testing::Values(StopCase{1, true, 9}, StopCase{2, true, 9},
                                           StopCase{INT_MAX, true, 9},
                                           StopCase{0, false, Oculant::IRIS_ERR_SDK_FAILED},
                                           StopCase{-7, false, 7}, StopCase{-1, false, 1},
                                           StopCase{-INT_MAX, false, INT_MAX},
                                           StopCase{INT_MIN, false, INT_MAX}));

struct CleanUpCase {
    int sdkResult;
    bool expected;
    int code; // recorded when it fails
};

void PrintTo(const CleanUpCase& c, std::ostream* os) { *os << "Sykean_CloseIris returns " << c.sdkResult; }

class CleanUpTest : public ReaderTest, public ::testing::WithParamInterface<CleanUpCase> {};

TEST_P(CleanUpTest, TrueOnlyForExactlyOneAndAFailureSaysWhy) {
    const CleanUpCase c = GetParam();
    // Each result is tried on a fresh reader and on one that already holds a code, so a success is
    // seen to keep either state.
    for (int earlier : {0, 9}) {
        // Without this the second pass would also count the calls of the first, and the size check
        // at the end would fail.
        SySim_Reset();
        COculant reader;
        if (earlier != 0) {
            ASSERT_TRUE(SeedEarlierCode(reader, earlier));
        }
        SySim_SetNextResult("Sykean_CloseIris", c.sdkResult);

        EXPECT_EQ(reader.CleanUp(), c.expected);
        EXPECT_EQ(reader.GetLastErrorCode(), c.expected ? earlier : c.code);
        // A success leaves the flag as the seeding set it: true after the 9, false on a fresh
        // reader. A failure counts as the SDK's own only when the result is negative: -3 gives
        // code 3 and true, while 0 or 2 gives IRIS_ERR_SDK_FAILED and false.
        EXPECT_EQ(reader.IsLastErrorFromSdk(), c.expected ? earlier != 0 : c.sdkResult < 0);

        const auto calls = RecordedCalls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().name, "Sykean_CloseIris");
        EXPECT_NE(calls.back().threadId, SySim_ThreadId()) << "made on a thread of its own";
        EXPECT_EQ(calls.size(), earlier != 0 ? 2u : 1u);
    }
}

// Stricter than the stop: 2 and INT_MAX are successes there but failures here, since only 1 means
// the device was closed.
INSTANTIATE_TEST_SUITE_P(SdkResults, CleanUpTest,
                         ::testing::Values(CleanUpCase{1, true, 0},
                                           CleanUpCase{2, false, Oculant::IRIS_ERR_SDK_FAILED},
                                           CleanUpCase{0, false, Oculant::IRIS_ERR_SDK_FAILED},
                                           CleanUpCase{-3, false, 3},
                                           CleanUpCase{INT_MAX, false, Oculant::IRIS_ERR_SDK_FAILED},
                                           CleanUpCase{INT_MIN, false, INT_MAX}));

} // namespace
