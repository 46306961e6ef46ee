// The scenarios, run in a fixed order against the loaded SDK: each records
// its calls' results and the completions that followed in the observations.
#ifndef OCULANT_PROBE_RUNNER_H
#define OCULANT_PROBE_RUNNER_H

#include "Observations.h"
#include "Sdk.h"
#include "Watchdog.h"

#include <functional>

namespace probe {

class Runner {
  public:
    // Asked before each eye's enrollment; false skips it.
    using AskOperator = std::function<bool(Eye eye)>;

    Runner(const Sdk& sdk, Observations& seen, Watchdog& watchdog, AskOperator ask);
    void RunAll();

  private:
    template <class Function> int Call(const char* name, Function function);
    void PushDocuments();
    bool Initialise();
    bool EnsureOpen();
    Ending Close();
    Scenario Begin() const;
    int Enroll(Scenario& scenario, Eye eye);
    void EndBy(Scenario& scenario, const char* call);
    void AwaitCompletions(Scenario& scenario, Clock::time_point deadline);
    void Finish(Scenario& scenario, const char* name);
    bool MayGoOn() const;

    void CloseWhenClosed();
    void EndedEarly(std::optional<Scenario>& into, Eye eye, const char* endCall);
    std::optional<Scenario> EndedAfter(Clock::duration moment, Eye eye, const char* endCall);
    void Refused();
    void BackToBack();
    std::optional<Scenario> BackToBackEndedAfter(Clock::duration moment);
    void EyeEnrollment(Eye eye);

    const probe::Sdk& m_sdk;
    Observations& m_seen;
    Watchdog& m_watchdog;
    AskOperator m_ask;
    std::size_t m_completionsAtStart = 0; // of the scenario running
    bool m_open = false;                  // initialised, and not closed since
};

} // namespace probe

#endif
