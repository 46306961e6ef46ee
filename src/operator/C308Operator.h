// The capture operator: the state of one reader's captures, and the point
// where the camera's completions arrive.
#ifndef OCULANT_OPERATOR_C308OPERATOR_H
#define OCULANT_OPERATOR_C308OPERATOR_H

#include "BusyScope.h"
#include "CallError.h"
#include "Capture.h"
#include "CaptureStops.h"
#include "EnrollmentLedger.h"
#include "Oculant.h"
#include "Registration.h"
#include "common/ImageDir.h"
#include "common/Mutex.h"
#include "platform/platform.h"
#include "sdk/BoundedRun.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Oculant {

class C308Operator;

// The operator that the camera's completions reach: the first one
// constructed in the process, until it is destroyed; then the next that
// takes the registration. Not an owner.
extern std::atomic<C308Operator*> g_pActiveOperator;
// Held by a completion handler for all its work, and by an operator's
// constructor and destructor as they take and drop the registration; it
// keeps what the camera still owed a destroyed operator for the next one.
extern Registration<C308Operator> g_registration;
// Set once an Init has registered the completion handlers with the SDK,
// which keeps them for the process: before that no completion can come.
extern std::atomic<bool> g_bHandlersRegistered;

// The capture operator of the camera model the parameter documents set up
// (camera_id "sy308"). The reader facades own one each.
//
// Its members are defined in:
//   C308Operator.cpp         the registration (constructor, destructor,
//                            TakeRegistration), recording a code, Accepted,
//                            the refusals, the bounded runs and what a
//                            given-up call's late result does
//   Init.cpp                 Init
//   PushParams.cpp           PushParams
//   StopAndClose.cpp         Stop, Close, CloseDevice, Abort
//   EnrollRun.cpp            Collect, BeginCapture, RunCapture,
//                            AbandonCapture, EndCapture, EnrollAndWait, StartEnroll,
//                            Enroll, AwaitOwedCompletions, WaitUntil
//   CompletionHandlers.cpp   Complete, CountCompletion (and the handlers)
//   ResultImages.cpp         InitImageDir, CheckImages, CapturedPath,
//                            ImagePath
//
// Threads: the host's (every public call, which then waits; for the
// asynchronous capture, a thread of the library's in its place), the call's
// SDK thread (the body of Init, of a capture, of a stop or a close, which
// makes every SDK call through the bounded run of src/sdk), and the SDK's
// (Complete). Each field below says what guards it and which of them touch
// it.
class C308Operator {
  public:
    // Derives the images folder and registers itself for the camera's
    // completions if no operator is registered yet. Makes no SDK call and
    // starts no thread.
    C308Operator();
    // Drops the registration if it holds it, after a completion handler
    // that is working on this operator has finished. Makes no SDK call.
    ~C308Operator();

    C308Operator(const C308Operator&) = delete;
    C308Operator& operator=(const C308Operator&) = delete;

    // Each public call records its codes as the reader's and as `call`'s,
    // whichever of its threads records them.

    // Closes the device, sends both documents, initialises the device,
    // checks the images folder and registers the completion handlers, on
    // the call's SDK thread. False with IRIS_ERR_BUSY while a capture or
    // another Init runs, IRIS_ERR_NOT_ACTIVE while another operator has the
    // registration.
    bool Init(long value, CallError& call);

    // Closes the device; true when the SDK reported exactly 1, otherwise
    // its code is recorded. Allowed during a capture.
    bool Close(CallError& call);

    // Asks the SDK to stop; true when it accepted. An accepted stop ends the
    // running capture it was meant for (CaptureStops). Allowed during a
    // capture, and the one call tried while the SDK is stuck.
    bool Stop(CallError& call);

    // The reader is going: the running capture ends at once, after a stop
    // of the SDK's if any SDK call may be made. Makes no SDK call when no
    // capture runs.
    void Abort();

    // One capture: BeginCapture, then RunCapture. The eye it captured, or
    // null on failure with the code recorded.
    const Eye* Collect(int eyeMode, int timeoutSec, CallError& call);

    // A capture in two steps, the blocking one's and the asynchronous one's:
    // the admission on the host's thread, the run on any.
    // BeginCapture makes the refusals on the host's thread: null, with the
    // code recorded, with IRIS_ERR_BUSY while another capture or Init runs,
    // IRIS_ERR_NOT_ACTIVE while another operator has the registration,
    // IRIS_ERR_NOT_INITIALISED before any Init registered the handlers; all
    // with no SDK call. From its admission on, every stop is the capture's,
    // and it holds the busy flag. `call` must outlive the capture: its
    // completion records there.
    std::unique_ptr<Capture> BeginCapture(int eyeMode, int timeoutSec, CallError& call);
    // RunCapture runs the admitted capture's body (EnrollAndWait) bounded,
    // waiting on the calling thread, then ends it, its busy hold last. The
    // eye it captured, or null on failure with the code recorded; what the
    // body threw, rethrown, once the capture has ended.
    const Eye* RunCapture(std::unique_ptr<Capture> capture);
    // Ends an admitted capture that never ran, as a failure, its busy hold
    // last.
    void AbandonCapture(std::unique_ptr<Capture> capture);

    // The native path of the left or the right image of the latest capture
    // that started: empty while it runs, after it failed, and for an eye it
    // did not take. Set before the next capture may start.
    platform::NativePath CapturedPath(bool left) const;
    // Where the camera saves the left or the right image for this host.
    platform::NativePath ImagePath(bool left) const;

    // The completion handlers' entry, on the SDK's thread: finds the
    // registered operator, once, and counts the completion on it.
    static void Complete(int status);

    int ErrorCode() const { return m_error.load().code; }
    bool ErrorFromSdk() const { return m_error.load().fromSdk; }
    // Records one of the library's codes as the reader's and as `call`'s.
    void Record(CallError& call, int code) { Record(call, RecordedError{code, false}); }
    void Record(CallError& call, RecordedError error);
    // The SDK operation the latest IRIS_ERR_SDK_HUNG was about: static text,
    // null before any.
    const char* HungCall() const { return m_pHungCall.load(); }

  private:
    friend struct C308OperatorAccess; // tests reach the steps and the state
    using Clock = std::chrono::steady_clock;
    class Anchor;

    // How long after a close the completions of the enrollments it ended
    // are waited for. A camera ends them as it closes (the simulated one, and
    // the probe's close_ends_enrollment, measure 0 ms), so this is slack for
    // a loaded machine; a camera whose close delivers nothing costs the next
    // capture at most this, once per close, never its time-out.
    static constexpr std::chrono::milliseconds kCloseWindow{2000};

    // The capture body, on the capture's thread: starts the enrollment and
    // waits for its completion. True only when the camera reported success
    // and every image of the eye mode is there.
    bool EnrollAndWait(sdk::Session& sdk, Capture& capture);

    // Sends both documents, waits for what earlier enrollments still owe,
    // then makes the enroll call for the eye mode.
    bool StartEnroll(sdk::Session& sdk, Capture& capture);

    // Builds both parameter documents and sends them, the camera document
    // first.
    bool PushParams(sdk::Session& sdk, CallError& call);

    // The capture's end, the one place a capture's state is let go: its
    // stops and its own enrollment are over, and on success its images
    // become the latest capture's.
    void EndCapture(Capture& capture, bool captured) OCULANT_EXCLUDES(m_mutex);

    // Derives the images folder from the host executable's path.
    void InitImageDir();

    // Checks the images of a finished enrollment; 0 when every image of the
    // eye is there, else the code to record.
    using ImageCheck = bool (*)(const platform::NativePath& path);
    int CheckImages(const Eye& eye, ImageCheck check = &ImageFileSaved) const OCULANT_REQUIRES(m_mutex);

    // As the reader's alone.
    void RecordError(int code) { m_error.store(RecordedError{code, false}); }
    // True when an SDK call's result is 1 or more; otherwise records it by
    // the SDK result rule.
    bool Accepted(int result, CallError& call);

    // False, with IRIS_ERR_SDK_HUNG recorded, when the SDK is stuck and
    // `operation` may not be made.
    bool SdkAdmits(sdk::Operation operation, CallError& call);
    // The bound for this public call's SDK calls, or nothing, with
    // IRIS_ERR_SETTING recorded, when the setting cannot be read.
    std::optional<std::chrono::milliseconds> Bound(CallError& call);
    // Whether this operator receives the camera's completions: it holds the
    // registration, or takes it now that nobody does.
    bool TakeRegistration();
    // The refusals of Init and Collect after the stuck SDK's, in their
    // order: IRIS_ERR_BUSY unless `busy` is held, IRIS_ERR_SETTING,
    // IRIS_ERR_NOT_ACTIVE. The bound when none applies.
    std::optional<std::chrono::milliseconds> AdmitBusyCall(const BusyScope& busy, CallError& call);
    // Runs `body` bounded; its result, or false with IRIS_ERR_SDK_HUNG when
    // the run was given up or a call of it could not be made.
    template <class Body> bool RunSdk(std::chrono::milliseconds bound, CallError& call, Body body);
    void RecordHung(sdk::Operation operation, CallError& call);
    // The anchor, as the bounded runs take it.
    std::shared_ptr<sdk::LateReturns> LateReturns() const;
    // A given-up call's result that came after all, while this operator
    // lives (Anchor).
    void LateReturn(sdk::Operation operation, int result);
    // A given-up enroll call that was refused after all owes no completion.
    void WithdrawEnrollment();
    // Closes the device, and counts what the close ended; the SDK's
    // result.
    int CloseDevice(sdk::Session& sdk);
    // An accepted close: the enrollments it ended are owed completions that
    // come within kCloseWindow.
    void DeviceClosed() OCULANT_REQUIRES(m_mutex);
    // A stop that got no answer from the SDK: the capture waits for it no
    // more.
    void AnswerIfNot(const CaptureStops::Made& made, bool answered);

    // Counts a completion and, when it ends the running capture's
    // enrollment, records its outcome and marks the run done; wakes the
    // run either way. Called inside g_registration.Settle, under which this
    // operator stays registered.
    void CountCompletion(int status);

    // The enroll call's result is known only once it returns, but its
    // completion may come before: the enrollment is counted as started
    // first and uncounted when the SDK refuses it (or the call is not
    // made). False with IRIS_ERR_STOPPED, and no call, when the capture's
    // stop came first; a stop still unanswered is waited for, until
    // `deadline`.
    bool Enroll(sdk::Session& sdk, Capture& capture, Clock::time_point deadline);

    // Before an enrollment starts: waits for the completions that earlier
    // enrollments still owe, or until the capture is stopped. Those a close
    // caused are waited for until the close's window ends, and then taken
    // as lost; for any other it asks the SDK to stop and waits until
    // `deadline`. False when those did not all come (they are then taken as
    // lost, with IRIS_ERR_TIMEOUT), or with IRIS_ERR_STOPPED.
    bool AwaitOwedCompletions(sdk::Session& sdk, Capture& capture, Clock::time_point deadline);

    // Waits on m_cond until `done()`, until `deadline`; true when done.
    template <class Done>
    bool WaitUntil(MutexLock& lock, Clock::time_point deadline, Done done) OCULANT_REQUIRES(m_mutex);

    // Guards every field GUARDED_BY it, and is what m_cond waits with. The
    // locks nest in one order: the anchor's (a given-up call's late result),
    // then the registration's (a completion, a reader made or destroyed),
    // then this one; no SDK call is made under any of them.
    mutable Mutex m_mutex OCULANT_ACQUIRED_AFTER(g_registration.m_mutex);
    // Signalled, under m_mutex, at every completion counted.
    std::condition_variable m_cond;

    // Atomic: recorded by all three threads, read by the host's at any time.
    std::atomic<RecordedError> m_error{RecordedError{}};
    // Atomic: set with each IRIS_ERR_SDK_HUNG, read at any time.
    std::atomic<const char*> m_pHungCall{nullptr};
    // Atomic: set while Init or a capture runs, so neither starts inside the
    // other. The host's threads.
    std::atomic<bool> m_bBusy{false};

    // Constant.
    const std::string m_strEnrollId{"123"};

    // The images folder and the two image files as native paths, wide on
    // Windows, losing no character of the folder: set at construction, read
    // by Init, by the SDK's thread at a completion and by the host's. m_mutex.
    platform::NativePath m_wstrImageDir OCULANT_GUARDED_BY(m_mutex);
    platform::NativePath m_wstrLeftImage OCULANT_GUARDED_BY(m_mutex);
    platform::NativePath m_wstrRightImage OCULANT_GUARDED_BY(m_mutex);

    // The running capture, from its admission to its end; null between
    // captures. Its handshake (done, captured, decided) is reached through
    // this pointer alone, by the capture's thread and the SDK's
    // (CountCompletion).
    Capture* m_pRunning OCULANT_GUARDED_BY(m_mutex) OCULANT_PT_GUARDED_BY(m_mutex) = nullptr;
    // Which images the latest capture that started has: null while it runs
    // or after it failed. Written by BeginCapture and EndCapture, read by
    // the host's threads.
    const Eye* m_pLatest OCULANT_GUARDED_BY(m_mutex) = nullptr;

    // Which completion ends which enrollment. Written by the capture's
    // thread (Enroll, AwaitOwedCompletions, EndCapture), the SDK's thread
    // (CountCompletion), a close's run thread, a given-up call that returns
    // late, and the registration.
    EnrollmentLedger m_ledger OCULANT_GUARDED_BY(m_mutex);
    // When the completions the latest close caused are taken as lost, if
    // they have not come by then. Set by a close's run thread, or a close
    // that returned late; read by the capture's thread.
    Clock::time_point m_closeWindowEnd OCULANT_GUARDED_BY(m_mutex);
    // Which capture a stop belongs to. The host's threads (BeginCapture,
    // Stop, Abort) and the capture's.
    CaptureStops m_stops OCULANT_GUARDED_BY(m_mutex);
    // Where a given-up call's late result finds this operator, for as long
    // as it lives. Set at construction.
    std::shared_ptr<Anchor> m_anchor;
};

template <class Body> bool C308Operator::RunSdk(std::chrono::milliseconds bound, CallError& call, Body body) {
    const sdk::Outcome outcome = sdk::RunBounded(bound, LateReturns(), body);
    if (!outcome.finished) {
        RecordHung(outcome.hung, call);
        return false;
    }
    return outcome.value;
}

} // namespace Oculant

#endif // OCULANT_OPERATOR_C308OPERATOR_H
