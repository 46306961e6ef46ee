#include "BoundedRun.h"

#include "platform/platform.h"

#include <atomic>
#include <iterator>
#include <utility>

namespace Oculant {
namespace sdk {
namespace {

using Clock = RunState::Clock;

// Calls given up and still inside the SDK, the stops among them: the
// process's, as the SDK is. Atomics with nothing to destroy, so a thread
// still inside the SDK at the process's exit finds them intact.
#define OCULANT_SDK_OPERATION_VALUE(Name, Parameters, Arguments, Kinds) Operation::Name,
constexpr Operation kEveryOperation[] = {OCULANT_SDK_OPERATIONS(OCULANT_SDK_OPERATION_VALUE)};
#undef OCULANT_SDK_OPERATION_VALUE
constexpr int kOperations = static_cast<int>(std::size(kEveryOperation));
std::atomic<int> g_stuckCalls{0};
std::atomic<int> g_stuckOf[kOperations] = {}; // of each operation
std::atomic<Operation> g_latestStuck{Operation::InitIris};

std::atomic<int>& StuckOf(Operation operation) { return g_stuckOf[static_cast<int>(operation)]; }

void HoldStuck(Operation operation) {
    g_latestStuck.store(operation);
    ++StuckOf(operation);
    ++g_stuckCalls;
}

void ReleaseStuck(Operation operation) {
    --StuckOf(operation);
    --g_stuckCalls;
}

} // namespace

const char* NameOf(Operation operation) {
    switch (operation) {
#define OCULANT_SDK_OPERATION_NAME(Name, Parameters, Arguments, Kinds)                                       \
    case Operation::Name:                                                                                    \
        return OCULANT_SDK_EXPORTED_NAME(Name);
        OCULANT_SDK_OPERATIONS(OCULANT_SDK_OPERATION_NAME)
#undef OCULANT_SDK_OPERATION_NAME
    }
    return "";
}

bool Stuck() { return g_stuckCalls.load() != 0; }

Operation StuckOperation() {
    // The latest given up, while it is still inside; else one that is.
    const Operation latest = g_latestStuck.load();
    if (StuckOf(latest).load() > 0) {
        return latest;
    }
    for (int i = 0; i < kOperations; ++i) {
        if (g_stuckOf[i].load() > 0) {
            return static_cast<Operation>(i);
        }
    }
    return latest;
}

bool Admits(Operation operation) {
    // A stop may free a stuck enrollment; a second stuck stop would not.
    return !Stuck() || (operation == Operation::Stop && StuckOf(Operation::Stop).load() == 0);
}

template <class Call> int Session::Invoke(Operation operation, Call call) {
    {
        const MutexLock lock(m_state.mutex);
        m_state.operation = operation;
        if (!Admits(operation)) {
            m_state.operation = StuckOperation();
            m_state.refused = true;
            throw NotMade{};
        }
        if (m_state.remaining <= Clock::duration::zero()) {
            // Named for the call that took the bound, not for this one.
            m_state.operation = m_state.spentBy;
            m_state.refused = true;
            throw NotMade{};
        }
        m_state.inCall = true;
        m_state.callStart = Clock::now();
        m_state.callDeadline = m_state.callStart + m_state.remaining;
    }
    // The host's thread needs no word of this: it waits no longer than the
    // bound that is left, and no call can end before that.
    const int result = call();
    {
        const MutexLock lock(m_state.mutex);
        m_state.inCall = false;
        m_state.remaining -= Clock::now() - m_state.callStart;
        if (m_state.remaining <= Clock::duration::zero()) {
            m_state.spentBy = operation;
        }
        if (!m_state.abandoned) {
            return result;
        }
    }
    // Given up: the host has left, and the reader may have gone with it.
    if (m_state.lateReturns) {
        m_state.lateReturns->Returned(operation, result);
    }
    ReleaseStuck(operation);
    throw Abandoned{};
}

int Session::InitIris(long value) {
    return Invoke(Operation::InitIris, [value] { return Sykean_InitIris(value, ""); });
}

int Session::CloseIris() {
    return Invoke(Operation::CloseIris, [] { return Sykean_CloseIris(); });
}

int Session::SetCameraParams(const std::string& json) {
    return Invoke(Operation::SetCameraParams, [&json] { return Sykean_SetCameraParams(0, json.c_str()); });
}

int Session::SetIrisParams(const std::string& json) {
    return Invoke(Operation::SetIrisParams, [&json] { return Sykean_SetIrisParams(json.c_str()); });
}

int Session::Enroll(Operation eye, const std::string& enrollId) {
    int (*enroll)(const char*) = Sykean_EnrollBothIris;
    if (eye == Operation::EnrollLeftIris) {
        enroll = Sykean_EnrollLeftIris;
    } else if (eye == Operation::EnrollRightIris) {
        enroll = Sykean_EnrollRightIris;
    }
    return Invoke(eye, [enroll, &enrollId] { return enroll(enrollId.c_str()); });
}

int Session::SetEnrollBothCallBack(Sykean_EnrollCallBack handler) {
    return Invoke(Operation::SetEnrollBothCallBack,
                  [handler] { return Sykean_SetEnrollBothCallBack(handler); });
}

int Session::SetEnrollSingleCallBack(Sykean_EnrollCallBack handler) {
    return Invoke(Operation::SetEnrollSingleCallBack,
                  [handler] { return Sykean_SetEnrollSingleCallBack(handler); });
}

int Session::Stop() {
    return Invoke(Operation::Stop, [] { return Sykean_Stop(); });
}

namespace detail {

void Finish(RunState& state, bool value, std::exception_ptr error) {
    const MutexLock lock(state.mutex);
    state.finished = true;
    state.value = value;
    state.error = std::move(error);
    // Under the lock: the host may free its part of the state once it sees
    // the run finished.
    state.changed.notify_all();
}

Outcome Await(const std::shared_ptr<RunState>& state, std::thread& thread) {
    MutexLock lock(state->mutex);
    while (!state->finished) {
        const Clock::time_point now = Clock::now();
        if (state->inCall && now >= state->callDeadline) {
            // Given up. The thread keeps what the call uses, and this
            // library's code stays mapped for it whatever the host unloads.
            state->abandoned = true;
            const Operation hung = state->operation;
            HoldStuck(hung);
            lock.Unlock();
            platform::PinThisModule();
            thread.detach();
            return Outcome{false, false, hung};
        }
        if (state->inCall) {
            state->changed.wait_until(lock.ForWait(), state->callDeadline);
        } else if (state->remaining > Clock::duration::zero()) {
            // A call begun later has a deadline no earlier than this.
            state->changed.wait_until(lock.ForWait(), now + state->remaining);
        } else {
            // No call can be made any more: the body ends by itself.
            state->changed.wait(lock.ForWait());
        }
    }
    const Outcome outcome{!state->refused, state->value, state->operation};
    std::exception_ptr error = state->error;
    lock.Unlock();
    thread.join();
    if (error) {
        std::rethrow_exception(error);
    }
    return outcome;
}

} // namespace detail
} // namespace sdk
} // namespace Oculant
