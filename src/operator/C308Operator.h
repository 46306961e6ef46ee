// The capture operator: the state of one reader's captures, and the point
// where the camera's completions arrive.
#ifndef OCULANT_OPERATOR_C308OPERATOR_H
#define OCULANT_OPERATOR_C308OPERATOR_H

#include "Oculant.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace Oculant {

class C308Operator {
  public:
    // Registers itself for the camera's completions if no operator is
    // registered yet. Makes no SDK call and starts no thread.
    C308Operator();
    // Drops the registration if it holds it. Makes no SDK call.
    ~C308Operator();

    C308Operator(const C308Operator&) = delete;
    C308Operator& operator=(const C308Operator&) = delete;

    // Closes the device, sends both documents, initialises the device and
    // registers the completion handlers. On the host's thread.
    bool Init(long value);

    // One capture: runs EnrollAndWait on a worker and, on true, copies the
    // image paths into `info`. On false `info` is untouched.
    bool Collect(IrisDataInfo& info, int eyeMode, int timeoutSec);

    // The capture body, on the worker: starts the enrollment and waits for
    // its completion. True only when the camera reported success and every
    // image of the eye mode is there.
    bool EnrollAndWait();

    // Sends both documents, then the enroll call for the eye mode.
    bool StartEnroll();

    // The completion handlers' common work: records the outcome of an
    // enrollment on the registered operator and wakes its run.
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
    using ImageCheck = bool (*)(const std::string& path);
    static bool FillResultPaths(ImageCheck check);

    // True when the file named by the OEM text opens and is not empty.
    static bool CheckImageFile(const std::string& path);

    int ErrorCode() const { return m_nErrorCode.load(); }
    void RecordError(int code) { m_nErrorCode.store(code); }
    // True when an SDK call's result is 1 or more; otherwise records it by
    // the SDK result rule.
    bool Accepted(int result);

  private:
    friend struct C308OperatorProbe; // tests look at the state

    // Waits on m_cond until m_bDone, for at most timeoutSec seconds (none
    // when 0 or less); true when done. The caller holds m_mutex.
    bool WaitForCompletion(std::unique_lock<std::mutex>& lock, int timeoutSec);

    std::atomic<int> m_nErrorCode{0};
    const std::string m_strEnrollId{"123"};
    int m_nEyeMode = 0;
    std::string m_strImageDir;
    bool m_bDone = true;
    // Whether the completion that set m_bDone reported success with every
    // image present: the run's result.
    bool m_bCaptured = false;
    IrisDataInfo m_stResult;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    int m_nTimeoutSec = 20;
};

// The operator that the camera's completions reach: the first one
// constructed in the process, until it is destroyed. Not an owner.
extern std::atomic<C308Operator*> g_pActiveOperator;

} // namespace Oculant

#endif // OCULANT_OPERATOR_C308OPERATOR_H
