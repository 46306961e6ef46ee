// What the simulated camera is scripted to do: from the control API once a
// test uses it, otherwise from environment variables read at each call. A
// variable it cannot read is reported on standard error, once per value, and
// fails the call that read it.
#ifndef SYUIRIS_SIM_SETTINGS_H
#define SYUIRIS_SIM_SETTINGS_H

#include "SimEye.h"
#include "SyUIrisSim.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace sim {

struct Behaviour {
    SySimCompletion completion = SYSIM_COMPLETION_ASYNC;
    int delayMs = 1500;
    int status = 1;
    SySimImages leftImage = SYSIM_IMAGES_BMP;
    SySimImages rightImage = SYSIM_IMAGES_BMP;
    int stopStatus = SYSIM_STATUS_STOPPED;
    int stopDelayMs = 0;
    SySimFault fault = SYSIM_FAULT_NONE;
    SySimEye leftEye = DefaultEye(true);
    SySimEye rightEye = DefaultEye(false);
};

// Whether one call is held, and for how long.
struct Hold {
    bool held = false;
    int holdMs = -1; // < 0: until released
};

class Settings {
  public:
    void Reset();
    // Whether the script still comes from the environment; TakeControl ends
    // that for good, as any setter does.
    bool FromEnvironment() const { return !m_scripted; }
    void TakeControl() { m_scripted = true; }

    // False for a name that is not one of the SDK's operations.
    bool SetResult(const std::string& operation, int result);
    bool SetNextResult(const std::string& operation, int result);
    void SetCompletion(SySimCompletion how, int delayMs);
    void SetStatus(int status);
    void SetImages(SySimImages left, SySimImages right);
    void SetStopStatus(int status);
    void SetStopDelay(int delayMs);
    void SetFault(SySimFault fault);
    // One side's eye; null: its default. False, the eye unchanged, for an
    // eye that is not valid.
    bool SetEye(bool leftEye, const SySimEye* eye);
    // False for a name that is not one of the SDK's operations.
    bool SetHang(const std::string& operation, int holdMs, int calls);
    void EndHang();

    // The result of this call of `operation`: a queued next-call result,
    // else the fixed one, else `fallback`. Consumes a queued result.
    // SYSIM_RESULT_BAD_SETTING when its environment variable cannot be read.
    int TakeResult(const char* operation, int fallback);
    // What an enrollment does; nothing when one of the environment variables
    // it reads cannot be read.
    std::optional<Behaviour> Current();
    // Whether this call of `operation` is held; counts it. Nothing when one
    // of the environment variables it reads cannot be read.
    std::optional<Hold> TakeHold(const char* operation);

  private:
    // The integer or the word in variable `name`, `out` left alone when it
    // is unset or empty. False, reported (`failing` names the calls that
    // fail), when it is anything else.
    bool EnvInt(const std::string& name, long long low, long long high, int& out, const char* failing);
    template <class Value, std::size_t N>
    bool EnvWord(const char* name, const std::pair<const char*, Value> (&words)[N], Value& out);
    // SYUIRIS_SIM_EYE's fields, over each side's default eye.
    bool EnvEyes(SySimEye& left, SySimEye& right);
    void ReportUnreadable(const std::string& name, const std::string& value, const std::string& expected,
                          const char* failing);

    bool m_scripted = false;
    // NAME=VALUE of each unreadable value reported, for the whole process.
    std::set<std::string> m_reported;
    Behaviour m_behaviour;
    // Looked up by the operation's name as given, without a copy of it.
    std::map<std::string, int, std::less<>> m_fixed;
    std::map<std::string, std::deque<int>, std::less<>> m_next;
    std::string m_hangOperation; // empty: no call is held
    int m_hangMs = -1;
    int m_hangCalls = -1; // how many more calls are held; < 0: every one
    // The calls of each operation in the process, for SYUIRIS_SIM_HANG_CALLS.
    std::map<std::string, long long, std::less<>> m_callsMade;
};

bool IsOperationName(const std::string& name);

} // namespace sim

#endif
