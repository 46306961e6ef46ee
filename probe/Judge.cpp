/*
 * Turns the observations of one probe run into a verdict, with evidence in words, for each
 * assumption held about the SDK. Judge walks a table of assumptions and hands the same read-only
 * observations to each row's function, which answers Holds, Differs or NotTried. NotTried is the
 * answer when a precondition was missing, so that one cause, such as a refused handler, does not
 * show up as several differences. The functions share no mutable state. One result feeds another:
 * whether the handlers tell the eye kinds apart is worked out first, because the back-to-back
 * judgement depends on it.
 */
#include "Judge.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace probe {
namespace {

using std::chrono::milliseconds;

// The two empty strings are the id and the assumption's text. The judging functions leave them
// blank and Judge fills them in from its table.
Judged Holds(std::string evidence) { return {"", "", Verdict::Holds, std::move(evidence)}; }
Judged Differs(std::string evidence) { return {"", "", Verdict::Differs, std::move(evidence)}; }
Judged NotTried(std::string why) { return {"", "", Verdict::NotTried, std::move(why)}; }

// Why a scenario has nothing to show: it never ran.
std::string NotReached(const Observations& seen) {
    // A hung call is named before any other reason for giving up, since it is the more specific
    // explanation when both are recorded.
    if (seen.hungCall) {
        return "not reached: " + *seen.hungCall + " did not return";
    }
    return seen.abandoned ? "not reached: " + *seen.abandoned : "not reached";
}

// A scenario where the SDK refused one of its enrollments: what came beyond
// the accepted ones cannot be told from a second completion.
bool RefusedOne(const Scenario& scenario) {
    return scenario.Accepted() < static_cast<int>(scenario.enrollments.size());
}

// Every completion of a scenario's enrollments: those of its wait, then
// those that came only after the close that ended what it still owed.
std::vector<Completion> AllOf(const Scenario& scenario) {
    std::vector<Completion> all = scenario.completions;
    // Appending the late ones last keeps the order of arrival. BackToBack compares positions in
    // this list, and CompletionsOfRefused picks an element by its index.
    all.insert(all.end(), scenario.late.begin(), scenario.late.end());
    return all;
}

// Whole milliseconds below one second, seconds with two decimals from there: 999 gives "999 ms"
// and 1250 gives "1.25 s". Fractions of a millisecond are dropped by the cast.
std::string Elapsed(Clock::duration duration) {
    const long long ms = std::chrono::duration_cast<milliseconds>(duration).count();
    if (ms < 1000) {
        return std::to_string(ms) + " ms";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(ms) / 1000.0);
    return text;
}

const char* HandlerName(Handler handler) { return handler == Handler::Both ? "both" : "single"; }

// The handler a completion is expected through. Left and right share the single handler, so a
// completion alone cannot tell those two eyes apart.
Handler HandlerOf(Eye eye) { return eye == Eye::Both ? Handler::Both : Handler::Single; }

const char* EyeName(Eye eye) {
    switch (eye) {
    case Eye::Left:
        return "left";
    case Eye::Right:
        return "right";
    default:
        return "both-eye";
    }
}

// The separator goes in front of a part once there is text before it, so "a" and "b" become "a; b"
// and an empty list gives an empty string. The default suits parts that contain commas themselves,
// such as the output of Described; short parts are joined with a comma.
std::string Joined(const std::vector<std::string>& parts, const char* between = "; ") {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : between) + part;
    }
    return text;
}

// "through the single handler, status -4, 3 ms after Sykean_Stop, on thread 12"
std::string Described(const Completion& completion, Clock::time_point since, const std::string& sinceWhat) {
    return std::string("through the ") + HandlerName(completion.handler) + " handler, status " +
           std::to_string(completion.status) + ", " + Elapsed(completion.at - since) + " after " + sinceWhat +
           ", on thread " + std::to_string(completion.thread);
}

std::string DescribedAll(const Scenario& scenario) {
    std::vector<std::string> parts;
    // Times are counted from the scenario's start, not from one completion to the next, so the gap
    // between two completions is the difference of their figures.
    for (const Completion& completion : AllOf(scenario)) {
        parts.push_back(Described(completion, scenario.startedAt, "the enrollment began"));
    }
    return Joined(parts);
}

// The scenarios of one accepted enrollment, whose completions are all that
// enrollment's; back to back, they belong to two.
std::vector<const Scenario*> SingleEnrollments(const Observations& seen) {
    std::vector<const Scenario*> runs;
    const auto add = [&](const Scenario& scenario) {
        // Both conditions are needed: one accepted enrollment out of two started would leave it
        // open which of them a completion belongs to. The pointers refer into the caller's
        // Observations and are valid only as long as it is.
        if (scenario.Accepted() == 1 && scenario.enrollments.size() == 1) {
            runs.push_back(&scenario);
        }
    };
    // The list holds addresses because an initializer list of the optionals themselves would copy
    // them, and the pointers collected here would then point into copies that die with the loop.
    // The refused scenario counts here only if the SDK accepted its enrollment after all.
    for (const std::optional<Scenario>* scenario : {&seen.stopped, &seen.closed, &seen.refused}) {
        if (scenario->has_value()) {
            add(**scenario);
        }
    }
    for (const EyeScenario& eye : seen.eyes) {
        if (!eye.skipped) {
            add(eye.run);
        }
    }
    return runs;
}

// The scenarios in which a completion can be expected: the single enrollments, plus the
// back-to-back run when at least one of its two enrollments was accepted. That run may hold
// completions of two enrollments, so users of this list compare against Accepted() or look at
// completions without assigning them to an eye.
std::vector<const Scenario*> AcceptedScenarios(const Observations& seen) {
    std::vector<const Scenario*> all = SingleEnrollments(seen);
    if (seen.backToBack && seen.backToBack->Accepted() > 0) {
        all.push_back(&*seen.backToBack);
    }
    return all;
}

// Tells an SDK that delivers nothing at all from a single call that failed to bring a completion.
// EndsEnrollment and BackToBack ask it before they report a difference, so that total silence is
// reported once, under completions_delivered.
bool AnyCompletion(const Observations& seen) {
    const auto scenarios = AcceptedScenarios(seen);
    return std::any_of(scenarios.begin(), scenarios.end(),
                       [](const Scenario* scenario) { return !AllOf(*scenario).empty(); });
}

// Looks at the first initialisation only. It serves to choose the reason given for a scenario that
// did not run; InitSucceeds judges the later ones as well.
bool Initialised(const Observations& seen) { return !seen.inits.empty() && seen.inits.front().init >= 1; }

// A handler the SDK refused to register can deliver nothing: what rests on
// its completions goes untried, init_succeeds says why.
bool HandlerRefused(const Observations& seen, Handler handler) {
    return std::any_of(seen.inits.begin(), seen.inits.end(), [handler](const InitCall& call) {
        // One refusal in any of the initialisations is enough, as the observations do not say here
        // which initialisation a scenario ran under.
        return (handler == Handler::Both ? call.bothHandler : call.singleHandler) < 1;
    });
}

const char* const kHandlerRefused = "a handler's registration was refused (see init_succeeds)";

Judged SdkLoads(const Observations& seen) {
    if (seen.loaded) {
        return Holds(seen.sdkPath + " loaded, with the ten operations");
    }
    // Missing operations are named in preference to the load error, because they say exactly what
    // the SDK lacks.
    if (!seen.missing.empty()) {
        return Differs(seen.sdkPath + " lacks " + Joined(seen.missing, ", "));
    }
    return Differs(seen.sdkPath + " did not load: " + seen.loadError);
}

Judged CallsReturn(const Observations& seen) {
    if (!seen.loaded) {
        return NotTried("the SDK did not load");
    }
    // The wait is a limit for hanging, not a measure of speed: a slow call that did return still
    // holds, and its time appears in the evidence.
    if (seen.hungCall) {
        return Differs(*seen.hungCall + " did not return within " + std::to_string(seen.waitSeconds) +
                       " s; the probe stopped there");
    }
    return Holds("the slowest, " + seen.slowestCall + ", took " + Elapsed(seen.slowestTime));
}

Judged CloseWhenClosed(const Observations& seen) {
    if (!seen.closeWhenClosed || !seen.closeWhenClosed->ending) {
        return NotTried(NotReached(seen));
    }
    // The verdict rests on silence alone. The value the close returned is quoted in the evidence
    // but does not decide anything.
    const Scenario& scenario = *seen.closeWhenClosed;
    const std::string call = "Sykean_CloseIris returned " + std::to_string(scenario.ending->result);
    if (!scenario.completions.empty()) {
        return Differs(call + ", then a completion came " +
                       Described(scenario.completions.front(), scenario.ending->at, "the close"));
    }
    return Holds(call + "; no completion within " + Elapsed(milliseconds(seen.settleMs)));
}

Judged DocumentsAccepted(const Observations& seen) {
    if (seen.documents.empty()) {
        return NotTried(NotReached(seen));
    }
    int refused = 0;
    std::string first;
    for (const DocumentPush& push : seen.documents) {
        // A push counts as refused when either document is, and once even if both are. Only the
        // first refusal is quoted: with results 1 and 1, then 1 and 0, the evidence reads "1 of 2
        // pushes refused" and gives 1 and 0.
        if (push.camera < 1 || push.iris < 1) {
            ++refused;
            if (first.empty()) {
                first = "Sykean_SetCameraParams returned " + std::to_string(push.camera) +
                        ", Sykean_SetIrisParams " + std::to_string(push.iris);
            }
        }
    }
    const std::string sizes = " (camera document " + std::to_string(seen.cameraDocumentBytes) +
                              " bytes, iris document " + std::to_string(seen.irisDocumentBytes) + " bytes)";
    if (refused > 0) {
        return Differs(std::to_string(refused) + " of " + std::to_string(seen.documents.size()) +
                       " pushes refused; first " + first + sizes);
    }
    return Holds("both accepted at each of " + std::to_string(seen.documents.size()) + " pushes, first " +
                 std::to_string(seen.documents.front().camera) + " and " +
                 std::to_string(seen.documents.front().iris) + sizes);
}

Judged InitSucceeds(const Observations& seen) {
    if (seen.inits.empty()) {
        return NotTried(NotReached(seen));
    }
    std::vector<std::string> results;
    bool ready = true;
    for (const InitCall& call : seen.inits) {
        results.push_back(std::to_string(call.init) + " (handlers " + std::to_string(call.bothHandler) +
                          ", " + std::to_string(call.singleHandler) + ")");
        // Each initialisation must succeed with both of its handlers, so a failed reopening later
        // in the run differs even when the first one went well. The results are listed before this
        // test and therefore show the good ones too.
        ready = ready && call.init >= 1 && call.bothHandler >= 1 && call.singleHandler >= 1;
    }
    const std::string evidence =
        "Sykean_InitIris(" + std::to_string(seen.initValue) + ", \"\") returned " + Joined(results, ", ");
    return ready ? Holds(evidence) : Differs(evidence);
}

Judged EnrollAccepted(const Observations& seen) {
    std::vector<std::string> results;
    bool accepted = true;
    const auto add = [&](const std::optional<Scenario>& scenario) {
        // Only a scenario's first enrollment is looked at, because the second of the back-to-back
        // run starts on a busy device. The refused scenario is absent from the calls below, since
        // a refusal is what it hopes to see.
        if (scenario && !scenario->enrollments.empty()) {
            const Enrollment& first = scenario->enrollments.front();
            results.push_back(std::string(EnrollCallName(first.eye)) + " " + std::to_string(first.result));
            accepted = accepted && first.result >= 1;
        }
    };
    add(seen.stopped);
    add(seen.closed);
    add(seen.backToBack);
    for (const EyeScenario& eye : seen.eyes) {
        if (!eye.skipped) {
            add(eye.run);
        }
    }
    // If the device was ready, the reason is whatever cut the run short; otherwise the failed
    // initialisation explains it.
    if (results.empty()) {
        return NotTried(Initialised(seen) ? NotReached(seen) : "the device did not initialise");
    }
    return accepted ? Holds(Joined(results, ", ")) : Differs(Joined(results, ", "));
}

Judged CompletionsDelivered(const Observations& seen) {
    const auto scenarios = AcceptedScenarios(seen);
    if (scenarios.empty()) {
        return NotTried(seen.hungCall ? NotReached(seen) : "no enrollment was accepted");
    }
    int completed = 0;
    for (const Scenario* scenario : scenarios) {
        // Counts scenarios and not completions, so two completions in one scenario add 1. Late
        // ones count as well: this judgement asks whether a completion comes at all, not which
        // call brought it.
        completed += AllOf(*scenario).empty() ? 0 : 1;
    }
    const std::string counted = std::to_string(completed) + " of " + std::to_string(scenarios.size()) +
                                " scenarios with an accepted enrollment had a completion";
    // A refused handler excuses silence only. Once a completion has come, the path is known to
    // work and the verdict holds, with a count such as "2 of 5 scenarios" showing how many were
    // served.
    if (completed == 0 && (HandlerRefused(seen, Handler::Both) || HandlerRefused(seen, Handler::Single))) {
        return NotTried(kHandlerRefused);
    }
    if (completed == 0) {
        return Differs("no completion within " + std::to_string(seen.waitSeconds) +
                       " s of any stop or close, in " + std::to_string(scenarios.size()) +
                       (scenarios.size() == 1 ? " scenario" : " scenarios"));
    }
    return Holds(counted);
}

// A stop or a close of one running enrollment: its completion comes after
// the call, within the wait.
Judged EndsEnrollment(const Observations& seen, const std::optional<Scenario>& scenario, const char* call,
                      bool exactlyOne) {
    // The tests up to the handler check go from the broadest cause to the narrowest, and each
    // protects what follows: the enrollments must not be empty for front() and the ending must
    // exist before it is dereferenced.
    if (!scenario || scenario->enrollments.empty()) {
        return NotTried(Initialised(seen) ? NotReached(seen) : "the device did not initialise");
    }
    if (!scenario->ending) {
        return NotTried("the enrollment was refused");
    }
    // Without this test, an SDK that never delivers a completion would also appear as one whose
    // stop and close do not work.
    if (!AnyCompletion(seen)) {
        return NotTried("no enrollment had a completion at all (see completions_delivered)");
    }
    if (HandlerRefused(seen, HandlerOf(scenario->enrollments.front().eye))) {
        return NotTried(kHandlerRefused);
    }
    const Ending& ending = *scenario->ending;
    const std::string returned = std::string(call) + " returned " + std::to_string(ending.result);
    // The close must return exactly 1, while a stop may return anything from 1 up. A result of 2
    // therefore holds for Sykean_Stop and differs for Sykean_CloseIris.
    const bool resultHolds = exactlyOne ? ending.result == 1 : ending.result >= 1;
    // A completion older than the ending cannot be its effect. The enrollment was over by then, so
    // the call was not put to the test and neither Holds nor Differs would be justified.
    if (!scenario->completions.empty() && scenario->completions.front().at < ending.at) {
        return NotTried("the enrollment completed by itself before " + std::string(call) + ", " +
                        Described(scenario->completions.front(), scenario->startedAt, "it began") +
                        (scenario->endedAtOnce ? ", even when ended at once after the enroll call" : "") +
                        ": nothing was left to end");
    }
    if (scenario->completions.empty()) {
        std::string evidence = "no completion within " + std::to_string(seen.waitSeconds) + " s of " + call +
                               " (it returned " + std::to_string(ending.result) + ")";
        // A late completion does not rescue the verdict, as it took another close to bring it out.
        // It is mentioned because it shows that the enrollment was still pending and not lost.
        if (!scenario->late.empty() && scenario->drainedBy) {
            evidence += "; one came only after a later Sykean_CloseIris, " +
                        Described(scenario->late.front(), scenario->drainedBy->at, "that close");
        }
        return Differs(evidence);
    }
    std::string evidence =
        returned + "; a completion came " + Described(scenario->completions.front(), ending.at, "it");
    if (scenario->endedAtOnce) {
        evidence += " (made at once after the enroll call: made after a moment, it met a success the "
                    "enrollment may have reached by itself)";
    }
    // At this point a completion did follow the call, so the returned value alone decides.
    return resultHolds ? Holds(evidence) : Differs(evidence);
}

Judged FailureStatus(const Observations& seen) {
    std::vector<std::string> holding;
    std::vector<std::string> differing;
    const auto check = [&](const char* name, const std::optional<Scenario>& scenario) {
        // Only what a stop or a close the SDK accepted ended: not what
        // finished by itself before it, nor what a refused call left running.
        if (!scenario || !scenario->ending || scenario->ending->result < 1) {
            return;
        }
        const Clock::time_point endedAt = scenario->ending->at;
        // One completion older than the ending drops the whole scenario, because the rest could
        // not be assigned to the stop or close with certainty.
        if (std::any_of(scenario->completions.begin(), scenario->completions.end(),
                        [endedAt](const Completion& c) { return c.at < endedAt; })) {
            return;
        }
        // The late completions are left out on purpose: they followed a different close from the
        // one being judged.
        for (const Completion& completion : scenario->completions) {
            const std::string seenStatus = std::string(name) + " " + std::to_string(completion.status);
            // Negative statuses are error codes and hold. With "stopped -4" and "closed 1" the
            // verdict is Differs, and the evidence lists only "closed 1 (success)".
            if (completion.status < 0) {
                holding.push_back(seenStatus);
            } else if (completion.status == 1) {
                // Made again at once, the camera had next to no time to end it
                // by itself: its stop or close reports success.
                differing.push_back(seenStatus +
                                    (scenario->endedAtOnce
                                         ? " (success, even when ended at once after the enroll call)"
                                         : " (success)"));
            } else {
                differing.push_back(seenStatus + " (no SDK error code: the library records error 0)");
            }
        }
    };
    check("stopped", seen.stopped);
    check("closed", seen.closed);
    check("back to back", seen.backToBack);
    if (!differing.empty()) {
        return Differs("statuses " + Joined(differing, ", "));
    }
    if (holding.empty()) {
        return NotTried("no enrollment ended by a stop or a close had a completion");
    }
    return Holds("statuses " + Joined(holding, ", "));
}

Judged HandlerOfItsKind(const Observations& seen) {
    std::vector<std::string> holding;
    std::vector<std::string> differing;
    // Scenarios with two enrollments are left out, since the handler is the very thing in question
    // and nothing else in a completion tells which enrollment it belongs to.
    for (const Scenario* run : SingleEnrollments(seen)) {
        const Eye eye = run->enrollments.front().eye;
        for (const Completion& completion : AllOf(*run)) {
            const std::string what =
                std::string(EyeName(eye)) + " through the " + HandlerName(completion.handler) + " handler";
            (completion.handler == HandlerOf(eye) ? holding : differing).push_back(what);
        }
    }
    // A single completion through the wrong handler outweighs any number of right ones.
    if (!differing.empty()) {
        return Differs(Joined(differing, ", "));
    }
    if (holding.empty()) {
        return NotTried("no completion came");
    }
    return Holds(Joined(holding, ", "));
}

Judged OneCompletionEach(const Observations& seen) {
    std::vector<std::string> differing;
    std::size_t completions = 0;
    for (const Scenario* scenario : AcceptedScenarios(seen)) {
        const std::size_t came = AllOf(*scenario).size();
        completions += came;
        // More completions than accepted enrollments means a second one for some enrollment: 2 for
        // 1 differs, 2 for 2 does not. Fewer is no difference here, as CompletionsDelivered deals
        // with silence. Where an enrollment was refused, the surplus may be the refused one's, and
        // CompletionsOfRefused reports it instead.
        if (came > static_cast<std::size_t>(scenario->Accepted()) && !RefusedOne(*scenario)) {
            differing.push_back(std::to_string(came) + " completions for " +
                                std::to_string(scenario->Accepted()) + " accepted enrollment" +
                                (scenario->Accepted() == 1 ? "" : "s") + ": " + DescribedAll(*scenario));
        }
    }
    if (!differing.empty()) {
        return Differs(Joined(differing));
    }
    if (completions == 0) {
        return NotTried("no completion came");
    }
    return Holds(std::to_string(completions) +
                 " completions, none a second for its enrollment, each watched " +
                 Elapsed(milliseconds(seen.settleMs)) + " past its first");
}

// Any scenario where an enrollment was refused: what came beyond the
// accepted enrollments' completions.
std::vector<std::string> CompletionsOfRefused(const Observations& seen) {
    std::vector<std::string> found;
    const auto check = [&](const char* name, const Scenario& scenario) {
        const std::vector<Completion> all = AllOf(scenario);
        // This test also keeps the index below within range: past it there is at least one
        // completion more than there were accepted enrollments.
        if (!RefusedOne(scenario) || all.size() <= static_cast<std::size_t>(scenario.Accepted())) {
            return;
        }
        // The accepted enrollments are credited with the earliest completions and the next one is
        // reported as the extra. With one accepted of two and two completions, that is all[1];
        // with none accepted, all[0].
        const Completion& extra = all[static_cast<std::size_t>(scenario.Accepted())];
        found.push_back(std::string("in the ") + name + " scenario a completion came " +
                        Described(extra, scenario.startedAt, "it began"));
    };
    const auto checkOptional = [&](const char* name, const std::optional<Scenario>& scenario) {
        if (scenario) {
            check(name, *scenario);
        }
    };
    // The scenario meant to be refused is not checked here. RefusedEnrollmentSilent examines it
    // itself and measures from the refusal, not from the scenario's start.
    checkOptional("stopped", seen.stopped);
    checkOptional("closed", seen.closed);
    checkOptional("back-to-back", seen.backToBack);
    for (const EyeScenario& eye : seen.eyes) {
        if (!eye.skipped) {
            check(EyeName(eye.eye), eye.run);
        }
    }
    return found;
}

Judged RefusedEnrollmentSilent(const Observations& seen) {
    const std::vector<std::string> elsewhere = CompletionsOfRefused(seen);
    // Even if the dedicated scenario never ran, a refusal met by chance in another one can still
    // prove the assumption wrong, so that is looked at before giving up.
    if (!seen.refused || seen.refused->enrollments.empty()) {
        if (!elsewhere.empty()) {
            return Differs("an enrollment was refused, yet " + Joined(elsewhere));
        }
        return NotTried(Initialised(seen) ? NotReached(seen) : "the device did not initialise");
    }
    const Scenario& scenario = *seen.refused;
    const Enrollment& enrollment = scenario.enrollments.front();
    // When a close was made to prepare the refusal, its result is put in front of the
    // enrollment's, so that an unexpected acceptance can be read together with the close before
    // it.
    const std::string close = scenario.preparedBy ? "after Sykean_CloseIris returned " +
                                                        std::to_string(scenario.preparedBy->result) + ", "
                                                  : std::string();
    const std::string call = close + std::string(EnrollCallName(enrollment.eye)) + " returned " +
                             std::to_string(enrollment.result);
    if (enrollment.result < 1 && !scenario.completions.empty()) {
        return Differs(call + ", yet a completion came " +
                       Described(scenario.completions.front(), enrollment.calledAt, "the refusal"));
    }
    // Comes before the test for an accepted enrollment: a stray completion elsewhere is a real
    // difference, and "no refusal was seen" would hide it.
    if (!elsewhere.empty()) {
        return Differs(call + "; but another enrollment was refused, yet " + Joined(elsewhere));
    }
    if (enrollment.result >= 1) {
        return NotTried(call + ": accepted, so no refusal was seen");
    }
    return Holds(call + "; no completion within " + std::to_string(seen.waitSeconds) + " s");
}

Judged BackToBack(const Observations& seen, bool handlersTellKinds) {
    if (!seen.backToBack || seen.backToBack->enrollments.empty()) {
        return NotTried(Initialised(seen) ? NotReached(seen) : "the device did not initialise");
    }
    const Scenario& scenario = *seen.backToBack;
    // Kept in one local list because AllOf returns a new vector at each call, and the iterators
    // compared further down must come from the same one.
    const std::vector<Completion> completions = AllOf(scenario);
    // A missing second enrollment is read as the first having been refused: the run then has no
    // pair to judge.
    if (scenario.enrollments.size() < 2) {
        return NotTried("the first enrollment was refused");
    }
    const Enrollment& second = scenario.enrollments[1];
    const std::string started = "left accepted, then " + std::string(EnrollCallName(second.eye)) +
                                " returned " + std::to_string(second.result);
    // The handlers matter only if the second enrollment was accepted. If it was refused, the
    // assumption holds whatever the state of the handlers, which is settled just below.
    if (second.result >= 1 &&
        (HandlerRefused(seen, Handler::Both) || HandlerRefused(seen, Handler::Single))) {
        return NotTried(started + ": queued, but " + kHandlerRefused);
    }
    if (second.result < 1) {
        return Holds(started + ": refused");
    }
    // Silence here counts as a difference only when completions came in other scenarios; otherwise
    // the fault is not specific to two enrollments in a row.
    if (completions.empty() && !AnyCompletion(seen)) {
        return NotTried(started + ": queued, but no enrollment had a completion at all");
    }
    std::vector<std::string> order;
    order.reserve(completions.size());
    for (const Completion& completion : completions) {
        order.push_back(HandlerName(completion.handler) + std::string(" ") +
                        std::to_string(completion.status));
    }
    const std::string came =
        started + ": queued; completions " + (order.empty() ? "none" : Joined(order, ", "));
    // Two accepted enrollments owe two completions. A lone "single -4", for instance, means that
    // one of them never ended.
    if (completions.size() < 2) {
        return Differs(came + " within " + std::to_string(seen.waitSeconds) + " s of the close");
    }
    // The order is read from the handlers alone, so it means something only if each kind is known
    // to use its own. Without that, two completions are as much as can be confirmed.
    if (!handlersTellKinds) {
        return Holds(came + "; their order not told, as the handlers do not tell the kinds apart");
    }
    // The first enrollment is the left eye's, expected through the single handler, and the second
    // is expected through the both handler. Their first occurrences stand for the two enrollments.
    const auto firstBoth = std::find_if(completions.begin(), completions.end(),
                                        [](const Completion& c) { return c.handler == Handler::Both; });
    const auto firstSingle = std::find_if(completions.begin(), completions.end(),
                                          [](const Completion& c) { return c.handler == Handler::Single; });
    // Two or more completions through the same handler leave one enrollment without its own.
    if (firstSingle == completions.end() || firstBoth == completions.end()) {
        return Differs(came + ": not one for each enrollment");
    }
    // Both iterators point into the same vector, so comparing them compares arrival: "both -4,
    // single -4" differs and "single -4, both -4" holds.
    if (firstBoth < firstSingle) {
        return Differs(came + ": the later enrollment completed first");
    }
    return Holds(came + ", in the order they started");
}

Judged SdkThread(const Observations& seen) {
    std::vector<unsigned long long> threads;
    std::size_t onCaller = 0;
    std::size_t completions = 0;
    for (const Scenario* scenario : AcceptedScenarios(seen)) {
        for (const Completion& completion : AllOf(*scenario)) {
            ++completions;
            onCaller += completion.thread == seen.callerThread ? 1 : 0;
            // Each thread is listed once, in the order first seen. Several SDK threads are
            // acceptable; what matters is that none of them is the caller's.
            if (std::find(threads.begin(), threads.end(), completion.thread) == threads.end()) {
                threads.push_back(completion.thread);
            }
        }
    }
    if (completions == 0) {
        return NotTried("no completion came");
    }
    std::vector<std::string> names;
    names.reserve(threads.size());
    for (const unsigned long long thread : threads) {
        names.push_back(std::to_string(thread));
    }
    const std::string evidence = std::to_string(completions) + " completions on thread " +
                                 Joined(names, ", ") + "; the calls on thread " +
                                 std::to_string(seen.callerThread);
    // One completion on the calling thread is enough to differ. With the caller on thread 7 and
    // completions on 12, 12 and 7, the evidence starts "1 of 3 completions on thread 12, 7".
    if (onCaller > 0) {
        return Differs(std::to_string(onCaller) + " of " + evidence);
    }
    return Holds(evidence);
}

Judged EyeEnrollment(const Observations& seen, Eye eye) {
    if (!seen.withEyes) {
        return NotTried("needs an eye: run with --with-eyes");
    }
    const auto found = std::find_if(seen.eyes.begin(), seen.eyes.end(),
                                    [eye](const EyeScenario& s) { return s.eye == eye; });
    if (found == seen.eyes.end()) {
        return NotTried(Initialised(seen) ? NotReached(seen) : "the device did not initialise");
    }
    // Tested before the run is touched, so that the first enrollment is read only for an eye that
    // was really tried.
    if (found->skipped) {
        return NotTried("skipped by the operator");
    }
    const Scenario& scenario = found->run;
    const Enrollment& enrollment = scenario.enrollments.front();
    if (enrollment.result < 1) {
        return Differs(std::string(EnrollCallName(eye)) + " returned " + std::to_string(enrollment.result));
    }
    // A completion at or after the ending was brought about by the stop and does not show that the
    // eye was captured. The message may use the ending's time because this branch is entered with
    // a completion only when an ending exists.
    if (scenario.completions.empty() ||
        (scenario.ending && scenario.completions.front().at >= scenario.ending->at)) {
        return Differs("no completion within " + std::to_string(seen.eyeWaitSeconds) + " s" +
                       (scenario.completions.empty() ? ""
                                                     : ", then " + Described(scenario.completions.front(),
                                                                             scenario.ending->at, "a stop")));
    }
    const std::string evidence =
        "completed " + Described(scenario.completions.front(), enrollment.calledAt, "the enroll call");
    // Only status 1 is success; another positive value or zero differs just as an error code does.
    return scenario.completions.front().status == 1 ? Holds(evidence) : Differs(evidence);
}

Judged ImagesSaved(const Observations& seen) {
    if (!seen.withEyes) {
        return NotTried("needs an eye: run with --with-eyes");
    }
    std::vector<std::string> holding;
    std::vector<std::string> differing;
    for (const EyeScenario& eye : seen.eyes) {
        // Images are expected only after a success, so skipped, silent and failed enrollments are
        // passed over here and left to their own judgements.
        if (eye.skipped || eye.run.completions.empty() || eye.run.completions.front().status != 1) {
            continue;
        }
        for (const ImageFile& image : eye.images) {
            const std::string name = std::string(EyeName(eye.eye)) + ": " + image.path;
            // The tests run from the coarsest to the finest and stop at the first that fails, so
            // each image gets one reason. A file left from before exists but was not written by
            // the enrollment, and is told apart from a missing one.
            if (!image.exists) {
                differing.push_back(name + " does not exist");
            } else if (!image.written) {
                differing.push_back(name + " was not written by the enrollment");
            } else if (image.size == 0) {
                differing.push_back(name + " is empty");
            } else if (!image.bmp.readable) {
                differing.push_back(name + " is not a readable BMP: " + image.bmp.problem);
            } else {
                // The height keeps its sign, so an image whose rows are stored top down shows as
                // 640 x -480.
                holding.push_back(name + " " + std::to_string(image.bmp.width) + " x " +
                                  std::to_string(image.bmp.height) + ", " +
                                  std::to_string(image.bmp.bitsPerPixel) + " bits, " +
                                  std::to_string(image.size) + " bytes");
            }
        }
    }
    if (!differing.empty()) {
        return Differs(Joined(differing));
    }
    if (holding.empty()) {
        return NotTried("no eye's enrollment completed with status 1");
    }
    return Holds(Joined(holding));
}

std::string OneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

Judged ImagesUsable(const Observations& seen) {
    if (!seen.withEyes) {
        return NotTried("needs an eye: run with --with-eyes");
    }
    using Oculant::quality::Outcome;
    std::vector<std::string> holding;
    std::vector<std::string> differing;
    for (const EyeScenario& eye : seen.eyes) {
        for (const ImageFile& image : eye.images) {
            // The enrollment's status is not asked here, unlike in ImagesSaved: an image that was
            // written and can be read is worth scoring however the enrollment ended.
            if (!image.written || !image.bmp.readable) {
                continue; // images_saved says why
            }
            const std::string name = std::string(EyeName(eye.eye)) + ": " + image.path;
            const Oculant::quality::Report& q = image.quality.report;
            // Built before the outcome is known, but used only in the last branch, since the
            // report means something only when the outcome is Ok.
            const std::string measures = " (sharpness " + OneDecimal(q.sharpness) + ", usable iris area " +
                                         OneDecimal(q.usableIrisArea) + " %, iris diameter " +
                                         OneDecimal(q.irisDiameter) + " px)";
            std::string line = name;
            // The two failures are named and whatever remains is taken as scored. A new outcome in
            // the library would fall into the last branch unless it gets one of its own here.
            if (image.quality.outcome == Outcome::ImageFormat) {
                differing.push_back(line.append(" is not an 8-bit grey BMP the library measures"));
            } else if (image.quality.outcome == Outcome::NoEye) {
                differing.push_back(line.append(" holds no pupil or iris the library finds"));
            } else {
                // The unrounded score is compared: 59.96 prints as 60.0 and still differs, while
                // exactly 60 holds. The assumption's text in Judge spells out the limit as 60, so
                // it has to change together with kUsableScore.
                line.append(" scores ").append(OneDecimal(q.overall)).append(measures);
                (q.overall < kUsableScore ? differing : holding).push_back(line);
            }
        }
    }
    if (!differing.empty()) {
        return Differs(Joined(differing));
    }
    if (holding.empty()) {
        return NotTried("no enrollment saved a readable image");
    }
    return Holds(Joined(holding));
}

// One row of Judge's table. Some evidence texts refer the reader to another row by its id, such as
// init_succeeds or completions_delivered, so renaming an id means changing those texts too. The
// judge is a std::function because some rows are lambdas that capture locals of Judge.
struct Assumption {
    const char* id;
    const char* text;
    std::function<Judged(const Observations&)> judge;
};

} // namespace

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::Holds:
        return "holds";
    case Verdict::Differs:
        return "differs";
    default:
        return "not tried";
    }
}

std::vector<Judged> Judge(const Observations& seen) {
    // Worked out before the table and even when the SDK did not load; without completions it is
    // NotTried, which makes handlersTellKinds false.
    const Judged handlers = HandlerOfItsKind(seen); // read by two judgements
    const bool handlersTellKinds = handlers.verdict == Verdict::Holds;
    // The order of the rows is the order of the results. Two lambdas capture handlers and
    // handlersTellKinds by reference, so the table must not outlive this call.
    const Assumption assumptions[] = {
        {"sdk_loads", "the SDK beside the probe loads and has the ten operations", SdkLoads},
        {"calls_return", "every SDK call returns within the wait", CallsReturn},
        {"close_when_closed", "closing a closed device ends nothing, so no completion follows",
         CloseWhenClosed},
        {"documents_accepted", "the library's camera and iris documents are accepted (1 or more)",
         DocumentsAccepted},
        {"init_succeeds", "Sykean_InitIris returns 1 or more, the device ready, and both handlers register",
         InitSucceeds},
        {"enroll_accepted", "an enrollment on a ready, idle device is accepted (1 or more)", EnrollAccepted},
        {"completions_delivered",
         "an accepted enrollment ends with a completion through a registered handler", CompletionsDelivered},
        {"stop_ends_enrollment",
         "Sykean_Stop returns 1 or more and ends a running enrollment with its completion",
         [](const Observations& s) { return EndsEnrollment(s, s.stopped, "Sykean_Stop", false); }},
        {"close_ends_enrollment",
         "Sykean_CloseIris returns 1 and ends a running enrollment with its completion",
         [](const Observations& s) { return EndsEnrollment(s, s.closed, "Sykean_CloseIris", true); }},
        {"failure_status",
         "an enrollment ended by a stop or a close completes with a negative status, an SDK error code",
         FailureStatus},
        {"handler_of_its_kind",
         "a both-eye enrollment completes through the both handler, a left or right one through the single "
         "handler",
         [&](const Observations&) { return Judged(handlers); }},
        {"one_completion_each", "no enrollment gets a second completion", OneCompletionEach},
        {"refused_enrollment_silent", "a refused enrollment delivers no completion", RefusedEnrollmentSilent},
        {"back_to_back",
         "of two enrollments started back to back, the second is refused, or each completes in the order "
         "they started",
         [&](const Observations& s) { return BackToBack(s, handlersTellKinds); }},
        {"sdk_thread", "completions come on a thread of the SDK's, not on the thread that called it",
         SdkThread},
        {"left_enrollment", "a left-eye enrollment completes with status 1",
         [](const Observations& s) { return EyeEnrollment(s, Eye::Left); }},
        {"right_enrollment", "a right-eye enrollment completes with status 1",
         [](const Observations& s) { return EyeEnrollment(s, Eye::Right); }},
        {"both_enrollment", "a both-eye enrollment completes with status 1",
         [](const Observations& s) { return EyeEnrollment(s, Eye::Both); }},
        {"images_saved",
         "after status 1 the images are at the predicted paths, written by the enrollment, not empty, "
         "readable as BMP",
         ImagesSaved},
        {"images_usable", "each image saved holds an eye whose quality the library scores at least 60 of 100",
         ImagesUsable},
    };
    std::vector<Judged> judged;
    for (const Assumption& assumption : assumptions) {
        // When the SDK did not load, only sdk_loads is judged and the other rows get the same
        // reason. The row is recognised by its id, compared as a string and not as a pointer, so
        // the two spellings must stay equal.
        Judged verdict = seen.loaded || std::string(assumption.id) == "sdk_loads"
                             ? assumption.judge(seen)
                             : NotTried("the SDK did not load");
        // Fills the blanks left by the judging functions. This includes the copy of the handler
        // verdict made before the loop.
        verdict.id = assumption.id;
        verdict.assumption = assumption.text;
        judged.push_back(std::move(verdict));
    }
    return judged;
}

} // namespace probe
