// The simulated camera playing back an SDK trace the recorder wrote: each
// call checked against the trace's next one, answered as recorded, and the
// recorded completions scheduled. Used under the camera's lock.
#ifndef SYUIRIS_SIM_REPLAY_H
#define SYUIRIS_SIM_REPLAY_H

#include "SimImages.h"
#include "trace/Trace.h"

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace sim {

struct Arg;

struct ReplayCompletion {
    bool both = false;
    int status = 0;
    std::vector<ReplayImage> images;
};

class Replay {
  public:
    using Clock = std::chrono::steady_clock;

    struct Scheduled {
        Clock::time_point due;
        std::shared_ptr<const ReplayCompletion> completion;
    };

    // What one call gets.
    struct Step {
        int result = 0;
        bool played = false; // matched: it takes `duration`, then returns `result`
        std::chrono::microseconds duration{0};
        std::vector<Scheduled> completions;
    };

    bool Active() const { return m_active; }
    const std::string& Path() const { return m_path; }

    // Reads the trace at `path` (UTF-8) and its copies, and starts over.
    // False, reported once on standard error, when it cannot be replayed:
    // every call then fails with SYSIM_RESULT_BAD_TRACE.
    bool Load(const std::string& path);
    void End();

    // The call `op` with `args` (as received), entered at `entry`.
    Step Take(const char* op, const std::vector<Arg>& args, Clock::time_point entry);

  private:
    bool Prepare(const std::string& text, std::string& error);
    void Report(const std::string& reason);

    bool m_active = false;
    std::string m_path;
    std::string m_error; // not empty: the trace cannot be replayed
    bool m_offTrack = false;
    std::size_t m_next = 0;
    Clock::time_point m_start;
    struct Call {
        std::string op;
        std::string described;
        std::vector<oculant::trace::Arg> args;
        int result = 0;
        long long duration = 0;
        // The completions due after its entry, by their delay.
        std::vector<std::pair<long long, std::shared_ptr<const ReplayCompletion>>> completions;
    };
    std::vector<Call> m_calls;
    // Those due after the replay's first call.
    std::vector<std::pair<long long, std::shared_ptr<const ReplayCompletion>>> m_fromStart;
    // PATH\nREASON of each line written, for the whole process.
    std::set<std::string> m_reported;
};

} // namespace sim

#endif
