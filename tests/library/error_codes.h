// The error codes a reader records, as the tests expect them: the SDK result
// rule, stated once, and an earlier code put into a reader before the call
// under test, so that the test sees whether that call records a code or
// keeps the one there.
#ifndef OCULANT_TESTS_ERROR_CODES_H
#define OCULANT_TESTS_ERROR_CODES_H

#include "Oculant.h"
#include "SyUIrisSim.h"

#include <gtest/gtest.h>

#include <climits>

// The code recorded for a failed SDK result or completion status r: -r when
// r is negative, INT_MAX for INT_MIN (which has no positive counterpart),
// IRIS_ERR_SDK_FAILED otherwise, so that no failure reads as 0. Written here
// apart from the library's own rule, which the tests check against it.
constexpr int ExpectedFailureCode(int r) {
    return r == INT_MIN ? INT_MAX : r < 0 ? -r : static_cast<int>(Oculant::IRIS_ERR_SDK_FAILED);
}

// Leaves `code` (1 or more) as the reader's last error, through a stop the
// camera refuses with -code. One SDK call, Sykean_Stop.
inline ::testing::AssertionResult SeedEarlierCode(Oculant::COculant& reader, int code) {
    SySim_SetNextResult("Sykean_Stop", -code);
    if (reader.StopCollect()) {
        return ::testing::AssertionFailure() << "the stop refused with " << -code << " succeeded";
    }
    const int recorded = reader.GetLastErrorCode();
    if (recorded != code) {
        return ::testing::AssertionFailure() << "seeding " << code << " left " << recorded;
    }
    return ::testing::AssertionSuccess();
}

#endif
