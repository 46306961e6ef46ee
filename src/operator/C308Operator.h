// The capture operator: the state of one reader's captures, and the point
// where the camera's completions arrive.
#ifndef OCULANT_OPERATOR_C308OPERATOR_H
#define OCULANT_OPERATOR_C308OPERATOR_H

#include "Oculant.h"
#include "platform/platform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace Oculant {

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

    // The completion handlers' common work: counts the completion and, when
    // it ends the running capture's enrollment, records its outcome there
    // and wakes the capture.
    static void Complete(int status);

    // Builds both parameter documents and sends them, the camera document
    // first.
    bool PushParams();

    // Derives the images folder from the host executable's path.
    void InitImageDir();

    // Stores and checks the image paths of a finished enrollment, on the
    // registered operator; true when every image of the eye mode is there.
    // The caller holds that operator's m_mutex.
    static bool FillResultPaths();
    using ImageCheck = bool (*)(const platform::NativePath& path);
    static bool FillResultPaths(ImageCheck check);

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

    // The enroll call's result is known only once it returns, but its
    // completion may come before: the enrollment is counted as started
    // first and uncounted when the SDK refuses it.
    bool Enroll(int (*enroll)(const char*));

    // Before an enrollment starts: asks the SDK to stop the enrollments
    // that still owe a completion and waits for those completions until
    // `deadline`. False when they did not all come; they are then taken as
    // lost.
    bool AwaitOwedCompletions(Clock::time_point deadline);

    // After a close: the SDK owes nothing for the enrollments it ended,
    // except the running capture's own. The caller holds m_mutex.
    void SettleAfterClose();

    // Waits on m_cond until `done()`, until `deadline`; true when done. The
    // caller holds m_mutex.
    template <class Done>
    bool WaitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point deadline, Done done);

    std::atomic<int> m_nErrorCode{0};
    const std::string m_strEnrollId{"123"};
    int m_nEyeMode = 0;        // m_mutex for the store and the handlers' read
    std::string m_strImageDir; // m_mutex; the host's text of the folder
    // The two image files as native paths, wide on Windows, losing no
    // character of the folder. m_mutex.
    platform::NativePath m_wstrLeftImage;
    platform::NativePath m_wstrRightImage;
    bool m_bDone = true; // m_mutex
    // Whether the completion that set m_bDone reported success with every
    // image present: the run's result. m_mutex.
    bool m_bCaptured = false;
    IrisDataInfo m_stResult; // its paths: m_mutex
    // Which images the latest capture that started has, for CapturedPath:
    // none while it runs or after it failed. m_mutex.
    bool m_bCapturedLeft = false;
    bool m_bCapturedRight = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    int m_nTimeoutSec = 20;
    // The SDK finishes enrollments in the order they started, one
    // completion each. Enrollments started (the one being started included)
    // and completions counted, lost ones included. m_mutex.
    std::uint64_t m_nEnrollsStarted = 0;
    std::uint64_t m_nCompletionsCounted = 0;
    // The number of the running capture's enrollment, 0 when no capture
    // waits for one. m_mutex.
    std::uint64_t m_nOwnEnroll = 0;
    // Set while Init or a capture runs: neither may start inside the other.
    std::atomic<bool> m_bBusy{false};
};

// The operator that the camera's completions reach: the first one
// constructed in the process, until it is destroyed. Not an owner.
extern std::atomic<C308Operator*> g_pActiveOperator;
// Held by a completion handler for all its work, and by an operator's
// constructor and destructor as they take and drop the registration.
extern std::mutex g_registrationMutex;
// The completions still owed for enrollments of a registered operator that
// was destroyed: the next one registered starts with them counted as
// started. g_registrationMutex.
extern std::uint64_t g_nOrphanedEnrollments;

} // namespace Oculant

#endif // OCULANT_OPERATOR_C308OPERATOR_H
