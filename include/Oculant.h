// Oculant: iris enrollment capture for a host application, on top of the
// camera vendor's SDK (SyUIris.dll).
#ifndef OCULANT_OCULANT_H
#define OCULANT_OCULANT_H

#include <memory>
#include <string>

// Oculant_EXPORTS is defined by the build while it compiles the DLL itself;
// hosts see dllimport. OCULANT_STATIC builds the sources into a host directly.
#if defined(OCULANT_STATIC)
#define OCULANT_API
#elif defined(_WIN32)
#if defined(Oculant_EXPORTS)
#define OCULANT_API __declspec(dllexport)
#else
#define OCULANT_API __declspec(dllimport)
#endif
#else
#define OCULANT_API __attribute__((visibility("default")))
#endif

#if defined(_MSC_VER)
#pragma warning(push)
// The private owning pointer of COculant is never touched by the host.
#pragma warning(disable : 4251)
#endif

namespace Oculant {

// Which eyes a capture takes. Any other value fails the capture with
// IRIS_ERR_EYE_MODE.
enum EyeMode : int {
    EYE_LEFT = 1,
    EYE_RIGHT = 2,
    EYE_BOTH = 3,
};

// The library's own error codes. Every other code that GetLastErrorCode
// returns is the SDK's own failure code made positive (or 0).
enum ErrorCode : int {
    IRIS_ERR_EYE_MODE = 50001,   // eye mode not EYE_LEFT, EYE_RIGHT or EYE_BOTH
    IRIS_ERR_IMAGE_FILE = 50002, // an image of a finished capture is missing or empty
    IRIS_ERR_TIMEOUT = 50003,    // no completion from the camera within the time-out
};

// The result of a capture. The library fills only the two paths; the buffers
// are the host's: an array stored there must come from new[], and the record
// releases it with delete[] (inside Oculant.dll, so host and DLL must share
// one C runtime heap, as they must for any class exported from a DLL). A
// record cannot be copied (no two records may release one buffer); moving it
// hands its buffers over.
struct OCULANT_API IrisDataInfo {
    unsigned char* pBuffer1 = nullptr;
    int nBuffer1Len = 0;
    unsigned char* pBuffer2 = nullptr;
    int nBuffer2Len = 0;
    std::string strLeftImagePath;  // full path, OEM code page
    std::string strRightImagePath; // full path, OEM code page

    // Null buffers, zero lengths, empty paths.
    IrisDataInfo();
    IrisDataInfo(const IrisDataInfo&) = delete;
    IrisDataInfo& operator=(const IrisDataInfo&) = delete;
    IrisDataInfo(IrisDataInfo&& other) noexcept;
    // Releases this record's buffers, then takes the other's.
    IrisDataInfo& operator=(IrisDataInfo&& other) noexcept;
    // Releases pBuffer1, then pBuffer2, with delete[].
    ~IrisDataInfo();

  private:
    void ReleaseBuffers() noexcept;
};

class C308Operator;

// The iris reader. One reader per process: the camera's completions reach
// only the first reader constructed. Calls are made one at a time, except
// that StopCollect and GetLastErrorCode may be called from another thread
// while CollectIris blocks. A reader can be neither copied nor assigned.
class OCULANT_API COculant {
  public:
    // Makes no SDK call.
    COculant();
    // Makes no SDK call: it neither closes the device nor stops a capture.
    ~COculant();

    COculant(const COculant&) = delete;
    COculant& operator=(const COculant&) = delete;

    // Closes the device, sends the parameter documents, initialises the
    // device with `value` and registers the completion handlers. Blocks for
    // those SDK calls, made on the calling thread.
    bool InitIris(long value);

    // Captures one eye or both (an EyeMode) and, on true, puts the image paths
    // into `info`; on false, `info` is untouched. Blocks until the camera
    // completes or `timeoutSec` seconds pass.
    bool CollectIris(IrisDataInfo& info, int eyeMode, int timeoutSec);

    // Asks the SDK to stop; true when it accepted. A waiting CollectIris
    // still ends by the camera's completion or its time-out. Any thread.
    bool StopCollect();

    // Closes the device; true only when the SDK reported exactly 1. Records
    // no error code.
    bool CleanUp();

    // The last error recorded, 0 if none; a success never resets it. Any
    // thread, returns at once.
    int GetLastErrorCode() const;

  private:
    std::unique_ptr<C308Operator> m_pOperator;
};

} // namespace Oculant

#if defined(_MSC_VER)
#pragma warning(pop)
#endif

#endif // OCULANT_OCULANT_H
