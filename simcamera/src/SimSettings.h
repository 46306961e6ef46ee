// What the simulated camera is scripted to do: from the control API once a
// test uses it, otherwise from environment variables read at each call.
#ifndef SYUIRIS_SIM_SETTINGS_H
#define SYUIRIS_SIM_SETTINGS_H

#include "SyUIrisSim.h"

#include <deque>
#include <functional>
#include <map>
#include <string>

namespace sim {

struct Behaviour {
    SySimCompletion completion = SYSIM_COMPLETION_ASYNC;
    int delayMs = 1500;
    int status = 1;
    SySimImages leftImage = SYSIM_IMAGES_BMP;
    SySimImages rightImage = SYSIM_IMAGES_BMP;
};

class Settings {
  public:
    void Reset();

    // False for a name that is not one of the SDK's operations.
    bool SetResult(const std::string& operation, int result);
    bool SetNextResult(const std::string& operation, int result);
    void SetCompletion(SySimCompletion how, int delayMs);
    void SetStatus(int status);
    void SetImages(SySimImages left, SySimImages right);

    // The result of this call of `operation`: a queued next-call result,
    // else the fixed one, else `fallback`. Consumes a queued result.
    int TakeResult(const char* operation, int fallback);
    Behaviour Current() const;

  private:
    bool m_scripted = false;
    Behaviour m_behaviour;
    // Looked up by the operation's name as given, without a copy of it.
    std::map<std::string, int, std::less<>> m_fixed;
    std::map<std::string, std::deque<int>, std::less<>> m_next;
};

bool IsOperationName(const std::string& name);

} // namespace sim

#endif
