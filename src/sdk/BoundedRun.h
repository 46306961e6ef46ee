// The one way into the camera's SDK. Every SDK call of the library is made
// here, on a thread of its own for each public call's run, and bounded: a
// call the SDK has not returned from within the bound is given up and the
// run ended at once, so it costs whoever waits for the run no more than the
// bound. The SDK behind these calls could be moved into a process of
// its own without the operator knowing.
#ifndef OCULANT_SDK_BOUNDEDRUN_H
#define OCULANT_SDK_BOUNDEDRUN_H

#include "SdkOperations.h"
#include "SyUIris.h"
#include "common/Mutex.h"
#include "common/OneShot.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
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

// Shared by the run's thread, the watch (CallWatch) and whoever hears of
// its end; the last of them frees it.
struct RunState {
    // Told once how the run ended, with the body's exception if it threw.
    using End = std::function<void(const Outcome&, std::exception_ptr)>;

    RunState(std::chrono::milliseconds bound, std::shared_ptr<LateReturns> late, End then)
        : remaining(bound), lateReturns(std::move(late)), end(std::move(then)) {}

    Mutex mutex;
    using Clock = std::chrono::steady_clock;
    Clock::duration remaining OCULANT_GUARDED_BY(mutex); // of the bound, shared by the run's calls
    bool inCall OCULANT_GUARDED_BY(mutex) = false;
    // The call in progress, or the one not made.
    Operation operation OCULANT_GUARDED_BY(mutex) = Operation::InitIris;
    Clock::time_point callStart OCULANT_GUARDED_BY(mutex);
    Clock::time_point callDeadline OCULANT_GUARDED_BY(mutex);
    bool abandoned OCULANT_GUARDED_BY(mutex) = false; // given up while `operation` was in the SDK
    bool refused OCULANT_GUARDED_BY(mutex) = false;   // `operation` was not made
    bool finished OCULANT_GUARDED_BY(mutex) = false;  // the run's thread is done with the body
    // The call that used the bound up, returning as it ran out.
    Operation spentBy OCULANT_GUARDED_BY(mutex) = Operation::InitIris;
    const std::shared_ptr<LateReturns> lateReturns;
    // Taken out by whichever ends the run, the body's thread or the watch,
    // and destroyed once it has run: what it holds goes with the run's end,
    // not with a thread that the SDK keeps.
    End end OCULANT_GUARDED_BY(mutex);
};

namespace detail {
// Starts `run` on a thread of its own, watched: a call of it that outlives
// the bound is given up and the run's end told at once, on a thread of its
// own. Throws, with nothing started and the end never told, when no thread
// can be started.
void Start(const std::shared_ptr<RunState>& state, std::function<void()> run);
// The body has returned (or thrown): tells the end unless the run was
// given up.
void Finish(RunState& state, bool value, std::exception_ptr error);
// A call of the run has begun: the watch learns its deadline.
void CallBegun();
// Gives the run up, its call in progress counted as stuck, and takes its
// end out; the caller holds the state's mutex and tells the end after
// releasing it.
RunState::End GiveUp(RunState& state) OCULANT_REQUIRES(state.mutex);
} // namespace detail

// Starts `body(Session&) -> bool` on a thread of its own, its SDK calls
// together bounded by `bound`, and returns. `end(const Outcome&,
// std::exception_ptr)` is then called once: on that thread when the body
// returns or throws, or, when a call outlives the bound, as soon as it has,
// on another thread. The body may use what the caller owns only up to its
// first SDK call that returns after the run was given up, which throws
// before anything more of the body runs. Throws, with `end` never called,
// when no thread can be started.
template <class Body, class End>
void StartBounded(std::chrono::milliseconds bound, std::shared_ptr<LateReturns> late, Body body, End end) {
    auto state = std::make_shared<RunState>(bound, std::move(late), RunState::End(std::move(end)));
    detail::Start(state, [state, body]() mutable {
        bool value = false;
        std::exception_ptr error;
        try {
            Session session(*state);
            value = body(session);
        } catch (const Abandoned&) {
            // Nothing more to tell: the end was told when the run was given up.
        } catch (...) {
            error = std::current_exception();
        }
        detail::Finish(*state, value, error);
    });
}

// StartBounded, and waits on the calling thread for the end; rethrows the
// body's exception.
template <class Body>
Outcome RunBounded(std::chrono::milliseconds bound, std::shared_ptr<LateReturns> late, Body body) {
    auto ended = std::make_shared<OneShot<std::pair<Outcome, std::exception_ptr>>>();
    StartBounded(bound, std::move(late), std::move(body),
                 [ended](const Outcome& outcome, std::exception_ptr error) {
                     ended->Set({outcome, std::move(error)});
                 });
    std::pair<Outcome, std::exception_ptr> result = ended->Wait();
    if (result.second) {
        std::rethrow_exception(result.second);
    }
    return result.first;
}

} // namespace sdk
} // namespace Oculant

#endif // OCULANT_SDK_BOUNDEDRUN_H
