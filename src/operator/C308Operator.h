// The capture operator: the state of one reader's captures, and the point
// where the camera's completions arrive.
#ifndef OCULANT_OPERATOR_C308OPERATOR_H
#define OCULANT_OPERATOR_C308OPERATOR_H

#include "EnrollmentLedger.h"
#include "Oculant.h"
#include "Registration.h"
#include "platform/platform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace Oculant {

// The capture operator of the camera model the parameter documents set up
// (camera_id "sy308"). The reader facades own one each.
//
// Its members are defined in:
//   C308Operator.cpp         the registration (constructor, destructor),
//                            Close, Accepted
//   Init.cpp                 Init
//   EnrollRun.cpp            Collect, CapturedPath, EnrollAndWait,
//                            StartEnroll, Enroll, AwaitOwedCompletions,
//                            WaitUntil
//   CompletionHandlers.cpp   Complete, CountCompletion (and the handlers)
//   ImageFiles.cpp           InitImageDir, FillResultPaths, CheckImageFile
//   ../params/PushParams.cpp PushParams
//
// Threads: the host's (every public call; Collect then waits), the capture's
// worker (EnrollAndWait), and the SDK's (Complete). Each field below says
// what guards it and which of them touch it.
class C308Operator {
  public:
    // Registers itself for the camera's completions if no operator is
    // registered yet. Makes no SDK call and starts no thread.
    C308Operator();
    // Drops the registration if it holds it, after a completion handler
    // that is working on this operator has finished. Makes no SDK call.
    ~C308Operator();

    C308Operator(const C308Operator&) = delete;
    C308Operator& operator=(const C308Operator&) = delete;

    // Closes the device, sends both documents, initialises the device and
    // registers the completion handlers. On the host's thread. False with
    // IRIS_ERR_BUSY while a capture or another Init runs.
    bool Init(long value);

    // Closes the device; true when the SDK reported exactly 1. Records no
    // code. Allowed during a capture.
    bool Close();

    // One capture: runs EnrollAndWait on a worker and, on true, copies the
    // image paths into `info`. On false `info` is untouched. False with
    // IRIS_ERR_BUSY, at once, while another capture or Init runs.
    bool Collect(IrisDataInfo& info, int eyeMode, int timeoutSec);

    // The native path of the left or the right image of the latest capture
    // that started: empty while it runs, after it failed, and for an eye it
    // did not take. Set before the next capture may start.
    platform::NativePath CapturedPath(bool left) const;

    // The capture body, on the worker: starts the enrollment and waits for
    // its completion. True only when the camera reported success and every
    // image of the eye mode is there.
    bool EnrollAndWait();

    // Sends both documents, waits for what earlier enrollments still owe,
    // then makes the enroll call for the eye mode.
    bool StartEnroll();

    // The completion handlers' entry, on the SDK's thread: finds the
    // registered operator, once, and counts the completion on it.
    static void Complete(int status);

    // Builds both parameter documents and sends them, the camera document
    // first.
    bool PushParams();

    // Derives the images folder from the host executable's path.
    void InitImageDir();

    // Stores and checks the image paths of a finished enrollment; true when
    // every image of the eye mode is there. The caller holds m_mutex.
    using ImageCheck = bool (*)(const platform::NativePath& path);
    bool FillResultPaths(ImageCheck check = &CheckImageFile);

    // True when the file that the native path names opens and is not empty.
    static bool CheckImageFile(const platform::NativePath& path);

    int ErrorCode() const { return m_nErrorCode.load(); }
    void RecordError(int code) { m_nErrorCode.store(code); }
    // True when an SDK call's result is 1 or more; otherwise records it by
    // the SDK result rule.
    bool Accepted(int result);

  private:
    friend struct C308OperatorProbe; // tests look at the state
    using Clock = std::chrono::steady_clock;

    // Counts a completion and, when it ends the running capture's
    // enrollment, records its outcome and marks the run done; wakes the
    // run either way. Called inside g_registration.Settle, under which this
    // operator stays registered.
    void CountCompletion(int status);

    // The enroll call's result is known only once it returns, but its
    // completion may come before: the enrollment is counted as started
    // first and uncounted when the SDK refuses it.
    bool Enroll(int (*enroll)(const char*));

    // Before an enrollment starts: asks the SDK to stop the enrollments
    // that still owe a completion and waits for those completions until
    // `deadline`. False when they did not all come; they are then taken as
    // lost.
    bool AwaitOwedCompletions(Clock::time_point deadline);

    // Waits on m_cond until `done()`, until `deadline`; true when done. The
    // caller holds m_mutex.
    template <class Done>
    bool WaitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point deadline, Done done);

    // Guards every field marked m_mutex, and is what m_cond waits with.
    mutable std::mutex m_mutex;
    // Signalled, under m_mutex, at every completion counted.
    std::condition_variable m_cond;

    // Atomic: recorded by all three threads, read by the host's at any time.
    std::atomic<int> m_nErrorCode{0};
    // Atomic: set while Init or a capture runs, so neither starts inside the
    // other. The host's threads.
    std::atomic<bool> m_bBusy{false};

    // Constant.
    const std::string m_strEnrollId{"123"};
    // Set by Collect before it starts the worker, inside the busy scope:
    // the worker reads them without the lock, and no other run can change
    // them meanwhile. m_nEyeMode is also read by the SDK's thread for a
    // completion, hence set under m_mutex.
    int m_nEyeMode = 0;     // m_mutex for writes and the SDK thread's reads
    int m_nTimeoutSec = 20; // host's thread before the worker; then the worker's

    // The images folder: set by Init (host's thread), read by the SDK's
    // thread at a completion and by CapturedPath. m_mutex.
    std::string m_strImageDir; // the host's text of the folder
    // The two image files as native paths, wide on Windows, losing no
    // character of the folder.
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

    // Which completion ends which enrollment. Written by the worker
    // (Enroll, AwaitOwedCompletions, EnrollAndWait), the SDK's thread
    // (CountCompletion), the host's (Close) and the registration. m_mutex.
    EnrollmentLedger m_ledger;
};

// The operator that the camera's completions reach: the first one
// constructed in the process, until it is destroyed. Not an owner.
extern std::atomic<C308Operator*> g_pActiveOperator;
// Held by a completion handler for all its work, and by an operator's
// constructor and destructor as they take and drop the registration; it
// keeps what the camera still owed a destroyed operator for the next one.
extern Registration<C308Operator> g_registration;

} // namespace Oculant

#endif // OCULANT_OPERATOR_C308OPERATOR_H
