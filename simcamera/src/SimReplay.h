// The simulated camera playing back an SDK trace the recorder wrote: each
// call checked against the trace's next one, answered as recorded, and the
// recorded completions scheduled. Used under the camera's lock.
#ifndef SYUIRIS_SIM_REPLAY_H
#define SYUIRIS_SIM_REPLAY_H

#include "SimImages.h"
#include "trace/Trace.h"

#include <chrono>
#include <memory>
#include <optional>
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
        // A call the recording never saw return: held until the replay
        // ends, then it returns `result`.
        bool forever = false;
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
    // A recorded completion, due its delay after its enroll call's entry
    // (or the replay's start), and never sooner after the latest call
    // entered before it than it came after that call in the recording.
    struct Owed {
        std::optional<std::size_t> enroll;
        long long delay = 0;
        long long gap = 0; // microseconds from the latest call's entry
        std::shared_ptr<const ReplayCompletion> completion;
    };
    struct Call {
        std::string op;
        std::string described;
        std::vector<oculant::trace::Arg> args;
        int result = 0;
        long long duration = 0;
        bool returned = true;
        long long t = 0;
        std::vector<Owed> completions; // those whose latest call it is
    };
    std::vector<Call> m_calls;
    std::vector<Clock::time_point> m_entries; // each call's entry in the replay, by n
    // Those that came before any call.
    std::vector<Owed> m_fromStart;
    Clock::time_point Due(const Owed& owed, Clock::time_point latestEntry) const;
    // PATH\nREASON of each line written, for the whole process.
    std::set<std::string> m_reported;
};

} // namespace sim

#endif
