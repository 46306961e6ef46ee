// The watch over the SDK calls in progress: one thread for the process,
// made with the first run, which gives a call up once it outlives its
// bound and tells its run's end at once. No run has a thread that only
// waits for it.
#include "BoundedRun.h"

#include "platform/platform.h"

#include <algorithm>
#include <condition_variable>
#include <optional>
#include <thread>
#include <vector>

namespace Oculant::sdk {
namespace {

using Clock = RunState::Clock;

constexpr std::chrono::milliseconds kLookAgain{100};

struct Watch {
    Mutex mutex; // taken before any run's
    std::condition_variable changed;
    // The runs not yet seen finished or given up.
    std::vector<std::weak_ptr<RunState>> runs OCULANT_GUARDED_BY(mutex);
    bool started OCULANT_GUARDED_BY(mutex) = false;
};

// Never destroyed: its thread, and the runs' threads still inside the SDK,
// may go on while the process exits.
Watch& TheWatch() {
    static Watch* const watch = new Watch;
    return *watch;
}

// A run given up: its end, and what to tell it.
struct GivenUp {
    RunState::End end;
    Outcome outcome;
};

// Told on a thread of its own, so that what the end does (a host's `done`)
// never holds up the watch; on the watch's when no thread can be started.
// Shared rather than copied: the end lets go of what it holds as it runs,
// and a second copy would keep it (a reader's busy flag) beyond that.
void Tell(GivenUp givenUp) {
    std::shared_ptr<GivenUp> told;
    try {
        // Allocated before it is moved: on failure `givenUp` is whole.
        told = std::make_shared<GivenUp>(std::move(givenUp));
        std::thread([told]() { told->end(told->outcome, nullptr); }).detach();
        return;
    } catch (...) {
    }
    GivenUp& here = told ? *told : givenUp;
    here.end(here.outcome, nullptr);
}

// Drops the runs that need no watching any more; gives up the first whose
// call is past its deadline; otherwise the earliest deadline to wake at.
// The caller holds the watch's mutex.
std::optional<GivenUp> Scan(Watch& watch, Clock::time_point now, std::optional<Clock::time_point>& next)
    OCULANT_REQUIRES(watch.mutex) {
    std::optional<GivenUp> givenUp;
    for (auto it = watch.runs.begin(); it != watch.runs.end() && !givenUp;) {
        const std::shared_ptr<RunState> run = it->lock();
        bool drop = run == nullptr;
        if (run != nullptr) {
            const MutexLock lock(run->mutex);
            drop = run->finished;
            if (!drop && run->inCall && now >= run->callDeadline) {
                const Operation hung = run->operation;
                givenUp = GivenUp{detail::GiveUp(*run), Outcome{false, false, hung}};
                drop = true;
            } else if (!drop && run->inCall) {
                next = next ? std::min(*next, run->callDeadline) : run->callDeadline;
            }
        }
        it = drop ? watch.runs.erase(it) : it + 1;
    }
    return givenUp;
}

void WatchRuns(Watch& watch) {
    MutexLock lock(watch.mutex);
    for (;;) {
        std::optional<Clock::time_point> next;
        std::optional<GivenUp> givenUp = Scan(watch, Clock::now(), next);
        if (givenUp) {
            lock.Unlock();
            Tell(std::move(*givenUp));
            lock.Lock();
            continue;
        }
        // Never longer than kLookAgain: a notification that the runtime's
        // condition variable misses (OneShot.h) must not let a call outlive
        // its bound by more; and the finished runs' entries go meanwhile.
        const Clock::time_point lookAgain = Clock::now() + kLookAgain;
        watch.changed.wait_until(lock.ForWait(), next ? std::min(*next, lookAgain) : lookAgain);
    }
}

} // namespace

namespace detail {

void Start(const std::shared_ptr<RunState>& state, std::function<void()> run) {
    Watch& watch = TheWatch();
    {
        const MutexLock lock(watch.mutex);
        // The watch drops it once it has finished, at its next look.
        watch.runs.push_back(state);
        if (!watch.started) {
            std::thread(WatchRuns, std::ref(watch)).detach();
            watch.started = true;
        }
    }
    // The watch's thread and the run's go on in this library's code after
    // the host's call has returned, whatever the host unloads.
    platform::PinThisModule();
    std::thread(std::move(run)).detach();
}

void CallBegun() {
    Watch& watch = TheWatch();
    const MutexLock lock(watch.mutex);
    watch.changed.notify_all();
}

} // namespace detail
} // namespace Oculant::sdk
