// The simulated camera's state: what it was told, the enrollments it owes a
// completion for, and the record of every call.
#ifndef SYUIRIS_SIM_CAMERA_H
#define SYUIRIS_SIM_CAMERA_H

#include "SimImages.h"
#include "SimReplay.h"
#include "SimSettings.h"
#include "SyUIrisSim.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// One argument of a recorded call.
struct Arg {
    int kind = SYSIM_ARG_INT;
    long long value = 0;
    bool isNull = false;
    std::string text;

    static Arg Int(long long v);
    static Arg Text(const char* t);
    static Arg Handler(Sykean_EnrollCallBack h);
};

struct CallRecord {
    std::string name;
    std::vector<Arg> args;
    int result = 0;
    unsigned long long threadId = 0;
};

class SimCamera {
  public:
    // The one camera of the process. Never destroyed: a host may exit while
    // the camera's thread still owes a completion.
    static SimCamera& Instance();

    int InitIris(long value, const char* options);
    int CloseIris();
    int SetCameraParams(int reserved, const char* json);
    int SetIrisParams(const char* json);
    int EnrollLeftIris(const char* enrollId) { return Enroll(Eyes::Left, enrollId); }
    int EnrollRightIris(const char* enrollId) { return Enroll(Eyes::Right, enrollId); }
    int EnrollBothIris(const char* enrollId) { return Enroll(Eyes::Both, enrollId); }
    int SetEnrollBothCallBack(Sykean_EnrollCallBack handler) { return SetHandler(true, handler); }
    int SetEnrollSingleCallBack(Sykean_EnrollCallBack handler) { return SetHandler(false, handler); }
    int Stop();

    void Reset();
    // Replays the trace at `path` from now on (null or empty: ends the
    // replay); false when it cannot be read. Ends reading the environment.
    bool LoadReplay(const char* path);
    // Runs `change` on the settings under the camera's lock.
    template <class Change> auto Script(Change change) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return change(m_settings);
    }
    void SetRecording(bool enabled);
    // Ends every hold now and the hang script with it.
    void ReleaseHang();
    int HeldCalls();
    bool WaitHeld(int count, int timeoutMs);
    long long LastCompletionTime() const { return m_lastCompletion.load(); }
    int EnrollCount() const { return m_enrollCount.load(); }
    int CallCount();
    bool GetCall(int index, SySimCall& out);
    bool WaitIdle(int timeoutMs);

  private:
    // The enroll calls' and the handlers' registrations' common parts.
    int Enroll(Eyes eyes, const char* enrollId);
    int SetHandler(bool both, Sykean_EnrollCallBack handler);
    struct Pending {
        Eyes eyes = Eyes::Both;
        std::chrono::steady_clock::time_point due;
        int status = 1;
        SySimImages leftImage = SYSIM_IMAGES_BMP;
        SySimImages rightImage = SYSIM_IMAGES_BMP;
        SaveOptions save;
        int stopStatus = SYSIM_STATUS_STOPPED;
        int stopDelayMs = 0;
        SySimFault fault = SYSIM_FAULT_NONE;
        SySimEye leftEye{};
        SySimEye rightEye{};
        bool stopped = false;
        // Stopped with a delay: due then, or at the next enroll call.
        bool stopDelayed = false;
        // A replayed completion: its handler, images and status as recorded.
        std::shared_ptr<const ReplayCompletion> replayed;
    };

    SimCamera() = default;

    // The result of the call, SYSIM_RESULT_BAD_SETTING whatever the script
    // says when a setting it read could not be (`settingsRead` false); its
    // arguments are made only when recorded.
    template <class MakeArgs>
    int Record(std::unique_lock<std::mutex>& lock, const char* name, MakeArgs makeArgs, int fallback,
               bool settingsRead = true);
    // While a trace is replayed, the call's result as the replay answers it,
    // after the recorded duration; nothing otherwise. `makeArgs` gives the
    // received arguments.
    template <class MakeArgs>
    std::optional<int> Replayed(std::unique_lock<std::mutex>& lock, const char* name, MakeArgs makeArgs);
    // SYUIRIS_SIM_REPLAY, while the script comes from the environment.
    void FollowReplayVariable();
    // Drops the completions an earlier replay still owes.
    void DropReplayed();
    void StartServing();
    // Blocks the call if the script holds it. False when a setting that
    // decides it could not be read: the call then fails, not held.
    bool HoldCall(std::unique_lock<std::mutex>& lock, const char* operation);
    // By a stop (`byStop`) or by a close.
    void InterruptEnrollments(bool byStop);
    void Owe(std::unique_lock<std::mutex>& lock, const Pending& enrollment, SySimCompletion how);
    void Deliver(std::unique_lock<std::mutex>& lock, const Pending& enrollment);
    void ServePending();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Settings m_settings;
    SaveOptions m_save;
    Sykean_EnrollCallBack m_bothHandler = nullptr;
    Sykean_EnrollCallBack m_singleHandler = nullptr;
    std::vector<Pending> m_pending;
    int m_delivering = 0;
    unsigned m_generation = 0;
    unsigned m_replayRuns = 0; // bumped when a replay starts or ends
    int m_held = 0;            // calls being held right now
    unsigned m_releases = 0;   // bumped to end every hold
    bool m_threadStarted = false;
    bool m_recording = true;
    bool m_open = true; // false after an accepted close, until an accepted init
    std::vector<char> m_parseBuffer = std::vector<char>(8192); // used under m_mutex
    Replay m_replay;
    std::string m_replayVariable;   // SYUIRIS_SIM_REPLAY as last read
    std::deque<CallRecord> m_calls; // a deque keeps recorded texts in place
    std::atomic<long long> m_lastCompletion{0};
    std::atomic<int> m_enrollCount{0}; // accepted since the last reset
};

} // namespace sim

#endif
