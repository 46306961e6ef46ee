// The one way into the camera's SDK. Every SDK call of the library is made
// here, on a thread of its own for each public call, and bounded: the
// host's thread waits for that thread or for the bound, whichever comes
// first, so a call the SDK never returns from costs the host no more than
// the bound. The SDK behind these calls could be moved into a process of
// its own without the operator knowing.
#ifndef OCULANT_SDK_BOUNDEDRUN_H
#define OCULANT_SDK_BOUNDEDRUN_H

#include "SdkOperations.h"
#include "SyUIris.h"
#include "common/Mutex.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace Oculant {
namespace sdk {

// The SDK's ten operations.
enum class Operation {
#define OCULANT_SDK_OPERATION_ENUM(Name, Parameters, Arguments, Kinds) Name,
    OCULANT_SDK_OPERATIONS(OCULANT_SDK_OPERATION_ENUM)
#undef OCULANT_SDK_OPERATION_ENUM
};

// Its name as the SDK exports it, "Sykean_EnrollBothIris": static text.
const char* NameOf(Operation operation);

// Where the result of a call that was given up goes once the SDK returns it
// after all: to its reader, if the reader is still there. Called on the
// thread that made the call; must not throw.
class LateReturns {
  public:
    virtual void Returned(Operation operation, int result) noexcept = 0;

  protected:
    LateReturns() = default;
    ~LateReturns() = default;
    LateReturns(const LateReturns&) = default;
    LateReturns& operator=(const LateReturns&) = default;
};

// Whether a call given up is still inside the SDK: then no other call is
// made, but a stop while no stop is stuck.
bool Stuck();
bool Admits(Operation operation);
// The latest call given up, whether or not it is still inside.
Operation StuckOperation();

struct RunState;

// The SDK as one public call's body sees it, on the run's own thread. Each
// call returns the SDK's result. When the host has given up on the run, the
// call that returns late hands its result to the reader's LateReturns and
// throws Abandoned, which unwinds the body without running any more of it.
// A call that may not be made (the SDK stuck, the bound used up) is not
// made and throws NotMade: the host still waits, so the body may undo what
// it did for the call before it lets NotMade go on. Texts are the caller's
// until the call returns.
class Session {
  public:
    explicit Session(RunState& state) : m_state(state) {}

    int InitIris(long value);
    int CloseIris();
    int SetCameraParams(const std::string& json);
    int SetIrisParams(const std::string& json);
    // Operation::EnrollLeftIris, EnrollRightIris or EnrollBothIris.
    int Enroll(Operation eye, const std::string& enrollId);
    int SetEnrollBothCallBack(Sykean_EnrollCallBack handler);
    int SetEnrollSingleCallBack(Sykean_EnrollCallBack handler);
    int Stop();

  private:
    template <class Call> int Invoke(Operation operation, Call call);
    RunState& m_state;
};

// Unwinds a body whose run the host gave up on, or whose call may not be made.
struct Abandoned {};
struct NotMade : Abandoned {};

// How a run ended, for the host.
struct Outcome {
    bool finished = false; // the body returned; `value` is its result
    bool value = false;
    // Otherwise: the operation given up on; or, when a call could not be
    // made, the one stuck (or, with the bound used up, the one not made).
    Operation hung = Operation::InitIris;
};

// Shared by the host and the run's thread; the last of them frees it.
struct RunState {
    RunState(std::chrono::milliseconds bound, std::shared_ptr<LateReturns> late)
        : remaining(bound), lateReturns(std::move(late)) {}

    Mutex mutex;
    std::condition_variable changed;
    using Clock = std::chrono::steady_clock;
    Clock::duration remaining OCULANT_GUARDED_BY(mutex); // of the bound, shared by the run's calls
    bool inCall OCULANT_GUARDED_BY(mutex) = false;
    // The call in progress, or the one not made.
    Operation operation OCULANT_GUARDED_BY(mutex) = Operation::InitIris;
    Clock::time_point callStart OCULANT_GUARDED_BY(mutex);
    Clock::time_point callDeadline OCULANT_GUARDED_BY(mutex);
    bool abandoned OCULANT_GUARDED_BY(mutex) = false; // the host gave up while `operation` was in the SDK
    bool refused OCULANT_GUARDED_BY(mutex) = false;   // `operation` was not made
    bool finished OCULANT_GUARDED_BY(mutex) = false;  // the run's thread is done with the body
    // The call that used the bound up, returning as it ran out.
    Operation spentBy OCULANT_GUARDED_BY(mutex) = Operation::InitIris;
    bool value OCULANT_GUARDED_BY(mutex) = false;
    std::exception_ptr error OCULANT_GUARDED_BY(mutex);
    const std::shared_ptr<LateReturns> lateReturns;
};

namespace detail {
// Waits on the host's thread until the run finishes or its call in
// progress outlives the bound; then gives that call up (the thread goes
// on, detached). Rethrows the body's exception.
Outcome Await(const std::shared_ptr<RunState>& state, std::thread& thread);
void Finish(RunState& state, bool value, std::exception_ptr error);
} // namespace detail

// Runs `body(Session&) -> bool` on a thread of its own, its SDK calls
// together bounded by `bound`; the host's thread waits. The body may use
// what the caller owns only up to its first SDK call that returns after
// the host gave up, which throws before anything more of the body runs.
template <class Body>
Outcome RunBounded(std::chrono::milliseconds bound, std::shared_ptr<LateReturns> late, Body body) {
    auto state = std::make_shared<RunState>(bound, std::move(late));
    std::thread thread([state, body]() mutable {
        bool value = false;
        std::exception_ptr error;
        try {
            Session session(*state);
            value = body(session);
        } catch (const Abandoned&) {
            // Nothing more to tell: the host knows, or has gone.
        } catch (...) {
            error = std::current_exception();
        }
        detail::Finish(*state, value, error);
    });
    return detail::Await(state, thread);
}

} // namespace sdk
} // namespace Oculant

#endif // OCULANT_SDK_BOUNDEDRUN_H
