#include "C308Operator.h"

#include "ErrorRules.h"
#include "sdk/CallBound.h"

namespace Oculant {

std::atomic<C308Operator*> g_pActiveOperator{nullptr};
Registration<C308Operator> g_registration{g_pActiveOperator};
std::atomic<bool> g_bHandlersRegistered{false};

// Where the result of a given-up call goes when the SDK returns it after
// all: the thread that made the call holds this, never the operator, which
// may be gone by then.
class C308Operator::Anchor final : public sdk::LateReturns {
  public:
    explicit Anchor(C308Operator* op) : m_op(op) {}

    void Registered() {
        MutexLock lock(m_mutex);
        m_registered = true;
    }

    // The operator goes: a later result finds it no more.
    void Drop() {
        MutexLock lock(m_mutex);
        m_op = nullptr;
    }

    void Returned(sdk::Operation operation, int result) noexcept override {
        MutexLock lock(m_mutex);
        if (m_op != nullptr) {
            m_op->LateReturn(operation, result);
            return;
        }
        // A registered operator handed its enrollment over as owed: a
        // refused one owes nothing after all, to whoever took it over.
        if (m_registered && IsEnroll(operation) && result < 1) {
            g_registration.Settle([](C308Operator& next) { next.WithdrawEnrollment(); });
        }
    }

    static bool IsEnroll(sdk::Operation operation) {
        return operation == sdk::Operation::EnrollLeftIris || operation == sdk::Operation::EnrollRightIris ||
               operation == sdk::Operation::EnrollBothIris;
    }

  private:
    Mutex m_mutex;
    C308Operator* m_op OCULANT_GUARDED_BY(m_mutex);
    bool m_registered OCULANT_GUARDED_BY(m_mutex) = false;
};

C308Operator::C308Operator() : m_anchor(std::make_shared<Anchor>(this)) {
    // It depends on the executable alone: a capture's paths are right
    // whichever reader initialised the SDK.
    InitImageDir();
    // Last step, so that a registered operator is always fully constructed.
    TakeRegistration();
}

C308Operator::~C308Operator() {
    // A late result of a call still inside the SDK no longer reaches this
    // operator; one being taken is finished first.
    m_anchor->Drop();
    // A handler that found this operator finishes first; a later completion
    // finds no operator rather than a destroyed one, and a later reader may
    // register. The wait is the handler's own work: it calls no SDK.
    g_registration.Unregister(this, [this] {
        MutexLock lock(m_mutex);
        return m_ledger.HandOver();
    });
}

bool C308Operator::TakeRegistration() {
    if (g_pActiveOperator.load() == this) {
        return true;
    }
    // The SDK is the process's: what it owes a destroyed reader comes first,
    // and is no capture's of this one.
    const bool taken = g_registration.Register(this, [this](std::uint64_t owed) {
        MutexLock lock(m_mutex);
        m_ledger.TakeOver(owed);
    });
    if (taken) {
        m_anchor->Registered();
    }
    return taken;
}

void C308Operator::Record(CallError& call, RecordedError error) {
    m_error.store(error);
    call.Store(error);
}

bool C308Operator::Accepted(int result, CallError& call) {
    if (result >= 1) {
        return true;
    }
    Record(call, RecordedError{SdkFailureCode(result), IsSdksCode(result)});
    return false;
}

bool C308Operator::SdkAdmits(sdk::Operation operation, CallError& call) {
    if (sdk::Admits(operation)) {
        return true;
    }
    RecordHung(sdk::StuckOperation(), call);
    return false;
}

std::optional<std::chrono::milliseconds> C308Operator::Bound(CallError& call) {
    const std::optional<std::chrono::milliseconds> bound = sdk::CallBound();
    if (!bound) {
        // Refused rather than taken as the default: a bound the host did not
        // mean would hold its station for longer than it planned.
        Record(call, IRIS_ERR_SETTING);
    }
    return bound;
}

std::shared_ptr<sdk::LateReturns> C308Operator::LateReturns() const { return m_anchor; }

std::optional<std::chrono::milliseconds> C308Operator::AdmitBusyCall(const BusyScope& busy, CallError& call) {
    if (!busy.Held()) {
        Record(call, IRIS_ERR_BUSY);
        return std::nullopt;
    }
    const std::optional<std::chrono::milliseconds> bound = Bound(call);
    if (!bound) {
        return std::nullopt;
    }
    // Even initialised, this reader would never hear of a completion.
    if (!TakeRegistration()) {
        Record(call, IRIS_ERR_NOT_ACTIVE);
        return std::nullopt;
    }
    return bound;
}

void C308Operator::RecordHung(sdk::Operation operation, CallError& call) {
    m_pHungCall.store(sdk::NameOf(operation));
    Record(call, IRIS_ERR_SDK_HUNG);
}

void C308Operator::LateReturn(sdk::Operation operation, int result) {
    if (Anchor::IsEnroll(operation) && result < 1) {
        WithdrawEnrollment();
    } else if (operation == sdk::Operation::CloseIris && result >= 1) {
        MutexLock lock(m_mutex);
        DeviceClosed();
    }
    // Any other result is no capture's: the call that made it has failed.
}

void C308Operator::WithdrawEnrollment() {
    MutexLock lock(m_mutex);
    m_ledger.Withdraw();
}

} // namespace Oculant
