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

    bool Init(long value);
    bool Collect(IrisDataInfo& info, int eyeMode, int timeoutSec);

    // Builds both parameter documents and sends them, the camera's first.
    bool PushParams();

    // Derives the images folder from the host executable's path.
    void InitImageDir();

    // Stores and checks the image paths of a finished enrollment, on the
    // registered operator. The caller holds that operator's m_mutex.
    static void FillResultPaths();
    using ImageCheck = bool (*)(const std::string& path);
    static void FillResultPaths(ImageCheck check);

    // True when the file named by the OEM text opens and is not empty.
    static bool CheckImageFile(const std::string& path);

    int ErrorCode() const { return m_nErrorCode.load(); }
    void RecordError(int code) { m_nErrorCode.store(code); }

  private:
    friend struct C308OperatorProbe; // tests look at the state

    std::atomic<int> m_nErrorCode{0};
    const std::string m_strEnrollId{"123"};
    int m_nEyeMode = 0;
    std::string m_strImageDir;
    bool m_bDone = true;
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
