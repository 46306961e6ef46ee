// The operator's bookkeeping on sequences of events, without a camera: the
// enrollment ledger, the registration, and which capture a stop ends.
#include "operator/CaptureStops.h"
#include "operator/EnrollmentLedger.h"
#include "operator/Registration.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using Oculant::EnrollmentLedger;
using Arrival = EnrollmentLedger::Arrival;

namespace {

// Applies each space-separated event of `events` in turn, with the words that
// name it in a failure.
template <class Apply> void ForEachEvent(const char* events, Apply apply) {
    std::istringstream words(events);
    std::string event;
    for (int step = 1; words >> event; ++step) {
        apply(event, "event " + std::to_string(step) + ", " + event);
    }
}

// A sequence of events, space-separated, each checked as it is applied:
//   begin end refused withdraw lost         the ledger's events
//   closed:B                                a close, which ended one owed (B 1)
//                                           or nothing more (B 0)
//   own earlier unowed                      a completion arrives, and is that
//   owes settled                            whether anything is still owed
//   onlyclosed notonlyclosed                whether all that is owed is the
//                                           completions a close caused
//   takeover:N handover:N                   a reader's hand-over
struct LedgerCase {
    const char* name;
    const char* events;
};

void PrintTo(const LedgerCase& c, std::ostream* os) { *os << c.name; }

class LedgerTest : public ::testing::TestWithParam<LedgerCase> {};

TEST_P(LedgerTest, EachEventAsTheRuleSays) {
    EnrollmentLedger ledger;
    ForEachEvent(GetParam().events, [&ledger](const std::string& event, const std::string& at) {
        if (event == "begin") {
            ledger.BeginOwn();
        } else if (event == "end") {
            ledger.EndOwn();
        } else if (event == "refused") {
            ledger.Refused();
        } else if (event == "withdraw") {
            ledger.Withdraw();
        } else if (event == "lost") {
            ledger.WriteOffLost();
        } else if (event == "closed:1" || event == "closed:0") {
            EXPECT_EQ(ledger.EndedByClose(), event == "closed:1") << at;
        } else if (event == "onlyclosed") {
            EXPECT_TRUE(ledger.OwesOnlyClosed()) << at;
        } else if (event == "notonlyclosed") {
            EXPECT_FALSE(ledger.OwesOnlyClosed()) << at;
        } else if (event == "own") {
            EXPECT_EQ(ledger.Arrive(), Arrival::Own) << at;
        } else if (event == "earlier") {
            EXPECT_EQ(ledger.Arrive(), Arrival::Earlier) << at;
        } else if (event == "unowed") {
            EXPECT_EQ(ledger.Arrive(), Arrival::Unowed) << at;
        } else if (event == "owes") {
            EXPECT_TRUE(ledger.Owes()) << at;
        } else if (event == "settled") {
            EXPECT_FALSE(ledger.Owes()) << at;
        } else if (event.rfind("takeover:", 0) == 0) {
            ledger.TakeOver(std::stoull(event.substr(9)));
        } else if (event.rfind("handover:", 0) == 0) {
            EXPECT_EQ(ledger.HandOver(), std::stoull(event.substr(9))) << at;
        } else {
            FAIL() << "unknown " << at;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, LedgerTest,
    ::testing::Values(
        LedgerCase{"a_fresh_ledger_owes_nothing", "settled unowed settled handover:0"},
        LedgerCase{"the_own_completion_ends_its_capture", "begin owes own settled unowed"},
        LedgerCase{"an_inline_completion_before_the_call_returned", "begin own settled end unowed"},
        // A timed-out capture's completion comes during the next capture.
        LedgerCase{"an_earlier_completion_ends_no_capture", "begin end begin owes earlier owes own settled"},
        LedgerCase{"two_timed_out_then_own", "begin end begin end begin earlier earlier own settled"},
        LedgerCase{"a_completion_after_its_capture_stopped_waiting", "begin end earlier settled unowed"},
        LedgerCase{"a_refused_enrollment_owes_nothing", "begin refused settled unowed"},
        LedgerCase{"refused_after_the_earlier_ones_still_owe",
                   "begin end begin refused owes earlier settled"},
        LedgerCase{"a_refused_enrollment_that_completed_all_the_same", "begin own refused settled unowed"},
        LedgerCase{"after_a_refusal_the_next_capture_counts_afresh", "begin refused begin own settled"},
        LedgerCase{"a_lost_completion_is_written_off", "begin end lost settled unowed begin own"},
        // The one limit of counting: written off, it is taken for the next.
        LedgerCase{"written_off_then_it_comes_after_all", "begin end lost begin own settled"},
        // A close ends the earlier enrollments but not the running one's;
        // their completions, which come after it, are still owed.
        LedgerCase{"a_close_leaves_its_completions_owed",
                   "begin end begin end closed:1 owes onlyclosed earlier earlier settled unowed"},
        LedgerCase{"a_close_leaves_the_running_capture_its_own",
                   "begin end begin closed:1 owes notonlyclosed earlier own settled"},
        LedgerCase{"a_close_after_the_own_completion_came", "begin own closed:0 settled"},
        LedgerCase{"a_close_with_nothing_started", "closed:0 settled notonlyclosed begin own"},
        LedgerCase{"a_second_close_ends_nothing_more",
                   "begin end closed:1 closed:0 onlyclosed earlier settled"},
        LedgerCase{"an_enrollment_after_the_close_is_not_the_closes",
                   "begin end closed:1 begin end notonlyclosed earlier earlier settled"},
        LedgerCase{"a_close_whose_completion_was_lost", "begin end closed:1 lost settled begin own"},
        LedgerCase{"closed_then_refused_after_all", "begin end closed:1 withdraw settled unowed"},
        LedgerCase{"a_given_up_enrollment_stays_owed", "end begin end owes earlier settled"},
        LedgerCase{"a_given_up_enrollment_refused_after_all", "begin end withdraw settled unowed begin own"},
        LedgerCase{"withdrawn_after_its_completion_was_counted", "begin end earlier withdraw settled unowed"},
        LedgerCase{"what_a_destroyed_reader_was_owed", "begin end begin end earlier handover:1"},
        LedgerCase{"taken_over_by_the_next_reader", "takeover:2 owes begin earlier earlier own settled"},
        LedgerCase{"taken_over_then_closed",
                   "takeover:3 closed:1 onlyclosed earlier earlier earlier settled"}));

// A sequence of a capture's and its stops' events, space-separated:
//   begin end abort            a capture starts, ends; the reader goes
//   made:X                     stop X begins
//   answered:X:A=T             the SDK answers stop X (A 1: accepted), and
//                              the stopping thread then does T (nothing,
//                              wake, again)
//   may=B enter=B              the capture may decide on its enroll call;
//                              it may make it
//   returned:A=B               its enroll call returned (A 1: accepted), and
//                              it must stop again (B)
struct StopsCase {
    const char* name;
    const char* events;
};

void PrintTo(const StopsCase& c, std::ostream* os) { *os << c.name; }

class CaptureStopsTest : public ::testing::TestWithParam<StopsCase> {};

using Oculant::CaptureStops;

CaptureStops::Then ThenOf(const std::string& word) {
    return word == "wake"    ? CaptureStops::Then::Wake
           : word == "again" ? CaptureStops::Then::StopAgain
                             : CaptureStops::Then::Nothing;
}

TEST_P(CaptureStopsTest, EachStopEndsTheCaptureItWasMeantFor) {
    CaptureStops stops;
    std::map<std::string, CaptureStops::Made> made;
    ForEachEvent(GetParam().events, [&stops, &made](const std::string& event, const std::string& at) {
        const std::size_t equals = event.find('=');
        const std::string head = event.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : event.substr(equals + 1);
        if (head == "begin") {
            stops.Begin();
        } else if (head == "end") {
            stops.End();
        } else if (head == "abort") {
            stops.Abort();
        } else if (head.rfind("made:", 0) == 0) {
            made[head.substr(5)] = stops.StopMade();
        } else if (head.rfind("answered:", 0) == 0) {
            const std::string name = head.substr(9, head.find(':', 9) - 9);
            const bool accepted = head.back() == '1';
            EXPECT_EQ(stops.Answered(made.at(name), accepted), ThenOf(value)) << at;
        } else if (head == "may") {
            EXPECT_EQ(stops.MayEnroll(), value == "1") << at;
        } else if (head == "enter") {
            EXPECT_EQ(stops.EnterEnroll(), value == "1") << at;
        } else if (head.rfind("returned:", 0) == 0) {
            EXPECT_EQ(stops.EnrollReturned(head.back() == '1'), value == "1") << at;
        } else {
            FAIL() << "unknown " << at;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CaptureStopsTest,
    ::testing::Values(
        StopsCase{"a_stop_before_the_enroll_call_means_none", "begin made:a answered:a:1=wake enter=0"},
        StopsCase{"a_refused_stop_stops_nothing", "begin made:a answered:a:0=wake enter=1 returned:1=0"},
        StopsCase{"an_unanswered_stop_holds_the_enroll_call_back",
                  "begin made:a may=0 answered:a:1=wake may=1 enter=0"},
        // Stopped already: the other stop's answer can change nothing.
        StopsCase{"an_accepted_stop_decides_with_another_still_unanswered",
                  "begin made:a made:b answered:a:1=wake may=1 enter=0"},
        StopsCase{"a_stop_during_the_enroll_call_is_made_again_after_it",
                  "begin enter=1 made:a answered:a:1=nothing returned:1=1"},
        StopsCase{"no_second_stop_for_a_refused_enroll_call",
                  "begin enter=1 made:a answered:a:1=nothing returned:0=0"},
        StopsCase{"made_before_the_call_answered_after_it",
                  "begin made:a enter=1 returned:1=0 answered:a:1=again"},
        // The SDK may not have begun the enrollment when the stop reached it.
        StopsCase{"made_during_the_call_answered_after_it",
                  "begin enter=1 made:a returned:1=0 answered:a:1=again"},
        StopsCase{"after_the_enroll_call_the_sdk_decides",
                  "begin enter=1 returned:1=0 made:a answered:a:1=nothing"},
        StopsCase{"a_stop_while_no_capture_runs_is_no_captures",
                  "made:a begin answered:a:1=nothing may=1 enter=1"},
        // Still in the SDK, it may stop whatever enrollment runs when it
        // arrives: the next capture waits for its answer, then enrolls.
        StopsCase{"an_earlier_captures_stop_is_not_this_ones_but_holds_its_enroll_call_back",
                  "begin made:a end begin may=0 answered:a:1=wake may=1 enter=1"},
        StopsCase{"an_earlier_captures_stop_answered_between_captures",
                  "begin enter=1 made:a returned:1=0 end answered:a:1=nothing begin may=1 enter=1"},
        StopsCase{"destroying_the_reader_ends_this_capture_and_every_later_one",
                  "begin abort may=1 enter=0 end begin enter=0"}));

// A reader for the registration: it counts what reaches it.
struct FakeReader {
    int completions = 0;
    std::uint64_t takenOver = 0;
};

using FakeRegistration = Oculant::Registration<FakeReader>;

TEST(RegistrationRulesTest, TheFirstReaderHoldsItUntilItIsDropped) {
    std::atomic<FakeReader*> active{nullptr};
    FakeRegistration registration(active);
    FakeReader first;
    FakeReader second;
    auto takeOver = [](FakeReader& reader) {
        return [&reader](std::uint64_t owed) { reader.takenOver = owed; };
    };

    EXPECT_TRUE(registration.Register(&first, takeOver(first)));
    EXPECT_FALSE(registration.Register(&second, takeOver(second)));
    EXPECT_EQ(active.load(), &first);
    EXPECT_FALSE(registration.Unregister(&second, [] { return std::uint64_t{7}; }))
        << "a reader that never registered drops nothing";
    EXPECT_EQ(active.load(), &first);
    EXPECT_EQ(registration.Orphaned(), 0u) << "nor hands anything over";

    registration.Settle([](FakeReader& reader) { ++reader.completions; });
    EXPECT_EQ(first.completions, 1);
    EXPECT_EQ(second.completions, 0);

    EXPECT_TRUE(registration.Unregister(&first, [] { return std::uint64_t{0}; }));
    EXPECT_EQ(active.load(), nullptr);
    EXPECT_TRUE(registration.Register(&second, takeOver(second))) << "a later reader registers";
}

TEST(RegistrationRulesTest, WhatADestroyedReaderWasOwedGoesToTheNextOne) {
    std::atomic<FakeReader*> active{nullptr};
    FakeRegistration registration(active);
    FakeReader first;
    ASSERT_TRUE(registration.Register(&first, [](std::uint64_t) {}));
    ASSERT_TRUE(registration.Unregister(&first, [] { return std::uint64_t{3}; }));
    EXPECT_EQ(registration.Orphaned(), 3u);

    // A completion while no reader exists is one of those owed.
    int reached = 0;
    registration.Settle([&reached](FakeReader&) { ++reached; });
    EXPECT_EQ(reached, 0);
    EXPECT_EQ(registration.Orphaned(), 2u);

    FakeReader next;
    ASSERT_TRUE(registration.Register(&next, [&next](std::uint64_t owed) { next.takenOver = owed; }));
    EXPECT_EQ(next.takenOver, 2u);
    EXPECT_EQ(registration.Orphaned(), 0u) << "taken over once, by one reader";
}

TEST(RegistrationRulesTest, NothingOwedGoesBelowNothing) {
    std::atomic<FakeReader*> active{nullptr};
    FakeRegistration registration(active);
    registration.Settle([](FakeReader&) {});
    EXPECT_EQ(registration.Orphaned(), 0u);
    FakeReader reader;
    std::uint64_t takenOver = 99;
    ASSERT_TRUE(registration.Register(&reader, [&takenOver](std::uint64_t owed) { takenOver = owed; }));
    EXPECT_EQ(takenOver, 0u);
}

} // namespace
