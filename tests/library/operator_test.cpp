// The operator's error rules and its registration for the camera's
// completions.
#include "operator/C308Operator.h"
#include "operator/ErrorRules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <memory>
#include <thread>

using Oculant::C308Operator;
using Oculant::g_pActiveOperator;

namespace {

// Shared by both suites below: a raw result or status from the SDK, and the error code expected
// for it.
struct CodeCase {
    int input;
    int code;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case prints as "-5 gives 5"
// rather than as raw bytes.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.input << " gives " << c.code; }

class SdkFailureCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SdkFailureCodeTest, FailedResultBecomesItsCode) {
    EXPECT_EQ(Oculant::SdkFailureCode(GetParam().input), GetParam().code);
}

// A negative result becomes its magnitude, and 0, which has none to report, becomes the general
// code. INT_MIN has no positive counterpart in an int, so plain negation would overflow; it must
// give INT_MAX, the same code as -INT_MAX.
INSTANTIATE_TEST_SUITE_P(Results, SdkFailureCodeTest,
                         ::testing::Values(CodeCase{0, Oculant::IRIS_ERR_SDK_FAILED}, CodeCase{-1, 1},
                                           CodeCase{-5, 5}, CodeCase{-INT_MAX, INT_MAX},
                                           CodeCase{INT_MIN, INT_MAX}));

class CompletionFailureCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CompletionFailureCodeTest, FailedStatusBecomesItsCode) {
    EXPECT_EQ(Oculant::CompletionFailureCode(GetParam().input), GetParam().code);
}

// Here positive statuses count as input too: 2, 3 and INT_MAX carry no code of their own and give
// the general one, while -12 gives 12.
INSTANTIATE_TEST_SUITE_P(Statuses, CompletionFailureCodeTest,
                         ::testing::Values(CodeCase{0, Oculant::IRIS_ERR_SDK_FAILED},
                                           CodeCase{2, Oculant::IRIS_ERR_SDK_FAILED},
                                           CodeCase{3, Oculant::IRIS_ERR_SDK_FAILED},
                                           CodeCase{INT_MAX, Oculant::IRIS_ERR_SDK_FAILED}, CodeCase{-12, 12},
                                           CodeCase{INT_MIN, INT_MAX}));

class RegistrationTest : public ::testing::Test {
  protected:
    // The pointer is global to the process, so a leftover registration would keep a test's first
    // operator from registering. A fatal failure here skips the test body.
    void SetUp() override {
        ASSERT_EQ(g_pActiveOperator.load(), nullptr) << "an earlier test left one registered";
    }
};

TEST_F(RegistrationTest, FirstOperatorWinsAndKeepsItsRegistration) {
    C308Operator first;
    EXPECT_EQ(first.ErrorCode(), 0);
    EXPECT_EQ(g_pActiveOperator.load(), &first);
    {
        C308Operator second;
        EXPECT_EQ(g_pActiveOperator.load(), &first);
    }
    EXPECT_EQ(g_pActiveOperator.load(), &first) << "destroying an unregistered operator changes nothing";
}

TEST_F(RegistrationTest, DestructionClearsItSoALaterOperatorRegisters) {
    auto first = std::make_unique<C308Operator>();
    ASSERT_EQ(g_pActiveOperator.load(), first.get());
    first.reset();
    EXPECT_EQ(g_pActiveOperator.load(), nullptr);

    C308Operator later;
    EXPECT_EQ(g_pActiveOperator.load(), &later);
}

TEST_F(RegistrationTest, OfTwoConstructedAtOnceExactlyOneIsRegistered) {
    for (int round = 0; round < 200; ++round) {
        std::atomic<bool> go{false};
        std::unique_ptr<C308Operator> a;
        std::unique_ptr<C308Operator> b;
        std::thread ta([&] {
            // Both threads spin until the flag is set, so that their constructors overlap as
            // closely as possible.
            while (!go.load()) {
            }
            a = std::make_unique<C308Operator>();
        });
        std::thread tb([&] {
            while (!go.load()) {
            }
            b = std::make_unique<C308Operator>();
        });
        go.store(true);
        // Only after both joins may this thread read a and b, which the other threads assign.
        ta.join();
        tb.join();

        C308Operator* registered = g_pActiveOperator.load();
        ASSERT_TRUE(registered == a.get() || registered == b.get()) << "round " << round;
        (registered == a.get() ? b : a).reset();
        // The loser goes first, while the winner is still registered; in the other order the
        // pointer would already be null and a wrong clear would not show.
        EXPECT_EQ(g_pActiveOperator.load(), registered) << "the loser must not clear the winner";
        (registered == a.get() ? a : b).reset();
        ASSERT_EQ(g_pActiveOperator.load(), nullptr);
    }
}

} // namespace
