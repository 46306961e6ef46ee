// The capture operator: the state of one reader's captures, and the point
// where the camera's completions arrive.
#ifndef OCULANT_OPERATOR_C308OPERATOR_H
#define OCULANT_OPERATOR_C308OPERATOR_H

#include "BusyScope.h"
#include "CallError.h"
#include "CaptureStops.h"
#include "EnrollmentLedger.h"
#include "Oculant.h"
#include "Registration.h"
#include "common/ImageDir.h"
#include "platform/platform.h"
#include "sdk/BoundedRun.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Oculant {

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
//                            AbandonCapture, EndCapture, CapturedPath,
//                            EnrollAndWait,
//                            StartEnroll, Enroll, AwaitOwedCompletions,
//                            WaitUntil
//   CompletionHandlers.cpp   Complete, CountCompletion (and the handlers)
//   ResultImages.cpp         InitImageDir, FillResultPaths
//
// Threads: the host's (every public call, which then waits), the call's SDK
// thread (the body of Init, of a capture, of a stop or a close, which makes
// every SDK call through the bounded run of src/sdk), and the SDK's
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

    // One capture: runs EnrollAndWait on a worker and, on true, copies the
    // image paths into `info`. On false `info` is untouched. False at once,
    // with no SDK call, with IRIS_ERR_BUSY while another capture or Init
    // runs, IRIS_ERR_NOT_ACTIVE while another operator has the registration,
    // IRIS_ERR_NOT_INITIALISED before any Init registered the handlers.
    bool Collect(IrisDataInfo& info, int eyeMode, int timeoutSec, CallError& call);

    // A capture past Collect's refusals: it holds the busy flag, and every
    // stop made from its admission on is its own.
    struct CaptureTicket {
        BusyScope busy;
        std::chrono::milliseconds bound;
    };
    // Collect in two steps, for a capture that runs on a thread of the
    // library's: BeginCapture makes the refusals on the host's thread (no
    // ticket, with the code recorded, when one applies); RunCapture then runs
    // the capture anywhere, the ticket's hold ending as it returns.
    // AbandonCapture ends an admitted capture that never ran. `call` must
    // outlive the capture: its completion records there.
    std::optional<CaptureTicket> BeginCapture(int eyeMode, CallError& call);
    bool RunCapture(CaptureTicket ticket, IrisDataInfo& info, int timeoutSec, CallError& call);
    void AbandonCapture(CaptureTicket ticket);

    // The native path of the left or the right image of the latest capture
    // that started: empty while it runs, after it failed, and for an eye it
    // did not take. Set before the next capture may start.
    platform::NativePath CapturedPath(bool left) const;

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

    // The capture body, on the call's SDK thread: starts the enrollment and
    // waits for its completion. True only when the camera reported success
    // and every image of the eye mode is there.
    bool EnrollAndWait(sdk::Session& sdk, CallError& call);

    // Sends both documents, waits for what earlier enrollments still owe,
    // then makes the enroll call for the eye mode.
    bool StartEnroll(sdk::Session& sdk, CallError& call);

    // Builds both parameter documents and sends them, the camera document
    // first.
    bool PushParams(sdk::Session& sdk, CallError& call);

    // The capture's end, under m_mutex: its stops and its own enrollment
    // are over, and on success its paths are copied into `info` and become
    // the latest capture's.
    void EndCapture(bool captured, IrisDataInfo& info);

    // Derives the images folder from the host executable's path.
    void InitImageDir();

    // Stores and checks the image paths of a finished enrollment; 0 when
    // every image of the eye mode is there, else the code to record. The
    // caller holds m_mutex.
    using ImageCheck = bool (*)(const platform::NativePath& path);
    int FillResultPaths(ImageCheck check = &ImageFileSaved);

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
    // come within kCloseWindow. The caller holds m_mutex.
    void DeviceClosed();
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
    bool Enroll(sdk::Session& sdk, sdk::Operation eye, Clock::time_point deadline, CallError& call);

    // Before an enrollment starts: waits for the completions that earlier
    // enrollments still owe, or until the capture is stopped. Those a close
    // caused are waited for until the close's window ends, and then taken
    // as lost; for any other it asks the SDK to stop and waits until
    // `deadline`. False when those did not all come (they are then taken as
    // lost, with IRIS_ERR_TIMEOUT), or with IRIS_ERR_STOPPED.
    bool AwaitOwedCompletions(sdk::Session& sdk, Clock::time_point deadline, CallError& call);

    // Waits on m_cond until `done()`, until `deadline`; true when done. The
    // caller holds m_mutex.
    template <class Done>
    bool WaitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point deadline, Done done);

    // Guards every field marked m_mutex, and is what m_cond waits with.
    mutable std::mutex m_mutex;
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
    // Set by BeginCapture and RunCapture before the worker starts, inside
    // the busy scope: the worker reads them without the lock, and no other
    // run can change them meanwhile. m_nEyeMode is also read by the SDK's thread for a
    // completion, hence set under m_mutex.
    int m_nEyeMode = 0;     // m_mutex for writes and the SDK thread's reads
    int m_nTimeoutSec = 20; // RunCapture's thread before the worker; then the worker's

    // The images folder: set at construction, read by Init, by the SDK's
    // thread at a completion and by CapturedPath. m_mutex.
    std::string m_strImageDir; // the host's text of the folder
    // The folder and the two image files as native paths, wide on Windows,
    // losing no character of the folder.
    platform::NativePath m_wstrImageDir;
    platform::NativePath m_wstrLeftImage;
    platform::NativePath m_wstrRightImage;

    // The run's handshake with its completion, between the worker and the
    // SDK's thread. m_mutex.
    bool m_bDone = true;
    // Whether the completion that set m_bDone reported success with every
    // image present: the run's result.
    bool m_bCaptured = false;
    // Its paths: emptied by the worker, filled by the SDK's thread, copied
    // out by Collect on the host's. m_mutex.
    IrisDataInfo m_stResult;

    // Which images the latest capture that started has, for CapturedPath:
    // none while it runs or after it failed. The host's threads. m_mutex.
    bool m_bCapturedLeft = false;
    bool m_bCapturedRight = false;

    // Which completion ends which enrollment. Written by the capture's SDK
    // thread (Enroll, AwaitOwedCompletions, EnrollAndWait), the SDK's thread
    // (CountCompletion), a close's SDK thread, the host's when it gives a
    // capture up, a given-up call that returns late, and the registration.
    // m_mutex.
    EnrollmentLedger m_ledger;
    // When the completions the latest close caused are taken as lost, if
    // they have not come by then. Set by a close's SDK thread, or a close
    // that returned late; read by the capture's SDK thread. m_mutex.
    Clock::time_point m_closeWindowEnd;
    // Which capture a stop belongs to. The host's threads (Collect, Stop,
    // Abort) and the capture's SDK thread. m_mutex.
    CaptureStops m_stops;
    // The running capture's own error, which its completion records too:
    // set by Collect for the capture's life. m_mutex.
    CallError* m_pCaptureCall = nullptr;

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

} // namespace Oculant

#endif // OCULANT_OPERATOR_C308OPERATOR_H
