// Oculant: iris enrollment capture for a host application, on top of the
// camera vendor's SDK (SyUIris.dll).
#ifndef OCULANT_OCULANT_H
#define OCULANT_OCULANT_H

#include "oculant_build.h"
#include "oculant_export.h"
#include "oculant_version.h"

// The class shares std::string, std::unique_ptr, operator new[]/delete[] and
// its exceptions with the DLL, so only a host of the DLL's own C++ ABI can
// use it. Any other host has the C interface.
#if defined(_MSC_VER) && !OCULANT_BUILT_BY_MSVC
#error "This Oculant.dll is a MinGW-w64 build: an MSVC host cannot use its class. Use oculant_c.h instead."
#elif !defined(_MSC_VER) && OCULANT_BUILT_BY_MSVC
#error "This Oculant.dll is an MSVC build: only an MSVC host can use its class. Use oculant_c.h instead."
#endif

#include <memory>
#include <string>

// libstdc++'s old string ABI has another std::string: such a host still
// links against the DLL, and crashes when the DLL writes the record's paths.
#if defined(__GLIBCXX__) && defined(_GLIBCXX_USE_CXX11_ABI) && _GLIBCXX_USE_CXX11_ABI == 0
#error "A host of _GLIBCXX_USE_CXX11_ABI=0 cannot use Oculant's class. Use oculant_c.h instead."
#endif
// Another standard library (libc++) has another std::string, and another C
// runtime (the UCRT against msvcrt.dll) another heap for the record's
// buffers: such hosts link too, and fail only when they run.
#if OCULANT_BUILT_WITH_LIBSTDCXX && !defined(__GLIBCXX__)
#error "This Oculant.dll uses libstdc++: a host of libc++ cannot use its class. Use oculant_c.h instead."
#endif
#if defined(__MINGW32__) && !OCULANT_BUILT_BY_MSVC && defined(_UCRT) != OCULANT_BUILT_WITH_UCRT
#error "This Oculant.dll and this host use different C runtimes (msvcrt.dll, UCRT). Use oculant_c.h instead."
#endif

namespace Oculant {

// Which eyes a capture takes. Any other value fails the capture with
// IRIS_ERR_EYE_MODE.
enum EyeMode : int {
    EYE_LEFT = 1,
    EYE_RIGHT = 2,
    EYE_BOTH = 3,
};

// The codes GetLastErrorCode returns. The library's own are these; every
// other code is the SDK's failure result made positive, or a failed
// completion's status made positive. A failure the SDK gives no code for (a
// result of 0, a status of 0 or above but 1) records IRIS_ERR_SDK_FAILED,
// so no failure reads as 0. An SDK number can fall in this range (a status
// of -50003 records 50003): IsLastErrorFromSdk tells them apart.
enum ErrorCode : int {
    IRIS_ERR_EYE_MODE = 50001,   // the eye mode is not EYE_LEFT, EYE_RIGHT or EYE_BOTH
    IRIS_ERR_IMAGE_FILE = 50002, // the camera reported success, but an image is missing or empty
    IRIS_ERR_TIMEOUT = 50003,    // no completion from the camera within the time-out
    IRIS_ERR_BUSY = 50004,       // InitIris or CollectIris while a capture or InitIris runs
    // Recorded by the C interface (oculant_c.h), where the class throws
    // std::bad_alloc or std::system_error instead:
    IRIS_ERR_NO_MEMORY = 50005, // memory ran out
    IRIS_ERR_SYSTEM = 50006,    // the system refused a thread or a lock
    // The camera's SDK did not return from a call within the call bound
    // (OCULANT_SDK_CALL_TIMEOUT_MS), or such a call is still inside it, so
    // no other call was made (GetHungSdkCall names the SDK call).
    IRIS_ERR_SDK_HUNG = 50007,
    IRIS_ERR_SETTING = 50008, // OCULANT_SDK_CALL_TIMEOUT_MS holds a value that is not a bound
    // The capture was stopped before its enrollment began, or its reader was
    // destroyed during it.
    IRIS_ERR_STOPPED = 50009,
    IRIS_ERR_SDK_FAILED = 50010, // the camera's SDK reported a failure without a code
    // Another reader of this process receives the camera's completions
    // (InitIris and CollectIris, which make no SDK call).
    IRIS_ERR_NOT_ACTIVE = 50011,
    // No InitIris has registered the completion handlers in this process, so
    // no completion could end a capture (CollectIris, which makes no SDK call).
    IRIS_ERR_NOT_INITIALISED = 50012,
    // The images folder beside the executable cannot be made, or no file can
    // be created in it (InitIris, after the SDK's initialisation).
    IRIS_ERR_IMAGE_FOLDER = 50013,
    // Returned by the C interface's quality reports (oculant_image_quality_utf8
    // and the others), never recorded on a reader: the file is not an image
    // the library reads; no pupil or iris was found in it; a NULL pointer, or
    // a report too small to hold the overall score. (oculant_collect_async
    // records IRIS_ERR_ARGUMENT for a NULL done.)
    IRIS_ERR_IMAGE_FORMAT = 50014,
    IRIS_ERR_NO_EYE = 50015,
    IRIS_ERR_ARGUMENT = 50016,
};

// The result of a capture. The library fills only the two paths; the buffers
// are the host's: an array stored there must come from new[], and the record
// releases it with delete[] (inside Oculant.dll, so host and DLL must share
// one C runtime heap, as they must for any class exported from a DLL). A
// record cannot be copied (no two records may release one buffer); moving it
// hands its buffers over. Any thread, one thread at a time per record.
struct OCULANT_API IrisDataInfo {
    unsigned char* pBuffer1 = nullptr; // the host's; never read or written by the library
    int nBuffer1Len = 0;               // the host's length for pBuffer1
    unsigned char* pBuffer2 = nullptr; // as pBuffer1
    int nBuffer2Len = 0;               // as nBuffer1Len
    std::string strLeftImagePath;      // full path of the left image, OEM code page
    std::string strRightImagePath;     // full path of the right image, OEM code page

    // Null buffers, zero lengths, empty paths.
    IrisDataInfo();
    IrisDataInfo(const IrisDataInfo&) = delete;
    IrisDataInfo& operator=(const IrisDataInfo&) = delete;
    // Takes the other record's buffers and paths; the other is left empty.
    IrisDataInfo(IrisDataInfo&& other) noexcept;
    // Releases this record's buffers, then takes the other's.
    IrisDataInfo& operator=(IrisDataInfo&& other) noexcept;
    // Releases pBuffer1, then pBuffer2, with delete[].
    ~IrisDataInfo();
};

class C308Operator;

// The iris reader. The camera's completions reach one reader of the
// process, the active one: the first reader constructed, until it is
// destroyed. While no reader is active, the next reader constructed becomes
// the active one, and so does a reader that already exists at its next
// InitIris or CollectIris (one not refused first as stuck, busy or for the
// setting); it stays active until it is destroyed. On any other reader
// those two fail at once with IRIS_ERR_NOT_ACTIVE. One capture at a time:
// InitIris or CollectIris while a capture or InitIris runs returns false at
// once with IRIS_ERR_BUSY; StopCollect, CleanUp and GetLastErrorCode may be
// called from another thread while CollectIris blocks. A completion ends
// only the capture whose enrollment it ends.
//
// A call refused at once records the first that applies of:
// IRIS_ERR_SDK_HUNG, IRIS_ERR_BUSY, IRIS_ERR_SETTING, IRIS_ERR_NOT_ACTIVE,
// IRIS_ERR_NOT_INITIALISED. A capture judges its eye mode
// (IRIS_ERR_EYE_MODE) after these, once both parameter documents were sent.
//
// Every SDK call is bounded: each call that reaches the SDK makes its SDK
// calls on a thread of its own, and they take together at most the call
// bound, 30 s unless OCULANT_SDK_CALL_TIMEOUT_MS (decimal milliseconds, 100
// to 3600000, read at each call) says otherwise; a value it cannot read
// fails the call at once with IRIS_ERR_SETTING. A call the SDK does not
// return from within the bound is given up: false with IRIS_ERR_SDK_HUNG.
// Until that SDK call returns, every call that would reach the SDK returns
// false at once with IRIS_ERR_SDK_HUNG, but StopCollect, which is tried.
//
// From the first InitIris that succeeds, the first capture that comes to
// its enroll call and the first SDK call given up, Oculant.dll (and with it
// the SDK it imports) stays loaded until the process ends, whatever the host
// unloads: the SDK holds the handlers and runs the enrollment on a thread of
// its own, and a given-up call still returns into the library. A process
// may return from main while an SDK call is stuck: it exits with its own
// exit code.
//
// No method catches exceptions: running out of memory reaches the host as
// std::bad_alloc, a failed thread primitive as std::system_error. A reader
// can be neither copied nor assigned.
class OCULANT_API COculant {
  public:
    // Makes no SDK call and blocks on nothing. Throws std::bad_alloc when
    // memory runs out; then no reader exists.
    COculant();
    // Makes no SDK call: it neither stops a capture nor closes the device
    // (call CleanUp first), and returns at once even while an SDK call is
    // stuck. Not while another thread is inside a method. A completion that
    // the camera delivers later reaches no reader; one being handled as the
    // reader goes is finished first.
    ~COculant();

    COculant(const COculant&) = delete;
    COculant& operator=(const COculant&) = delete;

    // Brings the camera up: closes the device, sends the parameter documents,
    // initialises it with `value`, makes sure the images folder beside the
    // executable exists and takes a file, and registers the completion
    // handlers (their results are not read: oculant-probe's init_succeeds
    // tells whether a station's SDK refuses them), blocking for those SDK
    // calls (at most the call bound). False, with the SDK's code recorded,
    // when a document or the initialisation is refused;
    // IRIS_ERR_IMAGE_FOLDER when the folder cannot be made or written (the
    // device is then initialised, the handlers not registered);
    // IRIS_ERR_BUSY during a capture. Call it before capturing.
    bool InitIris(long value);

    // Captures one eye or both (an EyeMode) and blocks until the camera
    // completes this capture's enrollment or `timeoutSec` seconds pass after
    // the enroll call (0 or less: no wait). When the camera still owes the
    // completion of an earlier enrollment (of a capture that timed out or
    // was given up, or of a destroyed reader), it first asks the camera to
    // stop and waits for that completion, for at most `timeoutSec` from the
    // call; its own enrollment then has the whole `timeoutSec` again, so
    // such a call can block for up to twice `timeoutSec`. Should that
    // completion not come, it fails with IRIS_ERR_TIMEOUT without an enroll
    // call, and the completion is taken as lost. When a close (CleanUp, or
    // InitIris's own) ended that earlier enrollment, no stop is made: it
    // waits for the completion the close caused, up to 2 s after the close
    // whatever `timeoutSec` is, and then starts its own. A completion that
    // comes later than these waits (one taken as lost) is taken for the next
    // enrollment's: a camera that answers a stop or a close within them
    // never meets this. Its SDK calls (the documents, that stop, the enroll
    // call) take at most the call bound besides. On true,
    // `info` holds the image paths of the mode (the other eye's path empty);
    // on false, `info` is untouched and the code says why:
    // IRIS_ERR_EYE_MODE, IRIS_ERR_IMAGE_FILE, IRIS_ERR_TIMEOUT,
    // IRIS_ERR_BUSY, IRIS_ERR_SDK_HUNG, IRIS_ERR_SETTING, IRIS_ERR_STOPPED,
    // IRIS_ERR_SDK_FAILED, IRIS_ERR_NOT_ACTIVE, IRIS_ERR_NOT_INITIALISED (no
    // InitIris has succeeded in the process: no completion could come) or
    // the SDK's.
    bool CollectIris(IrisDataInfo& info, int eyeMode, int timeoutSec);

    // Asks the SDK to stop, from any thread, blocking for that SDK call (at
    // most the call bound). True when the SDK accepted; otherwise its code is
    // recorded. An accepted stop ends the capture running as it was made:
    // one that has not made its enroll call makes none and fails with
    // IRIS_ERR_STOPPED; for one inside its enroll call the SDK is asked to
    // stop again once the call has returned (by the capture, or by this
    // call within its bound when the SDK's answer came after), as the SDK
    // may not have begun the enrollment when the first stop reached it; after
    // it, the camera's completion of the stopped enrollment ends it (or its
    // time-out). A refused stop ends nothing. A stop while no capture runs
    // changes nothing of the next one.
    bool StopCollect();

    // Closes the device, blocking for that SDK call (at most the call
    // bound); true only when the SDK reported exactly 1. Otherwise its code
    // is recorded: a negative result made positive, IRIS_ERR_SDK_FAILED for
    // 0 or a result above 1. Allowed during a capture, which then ends by the
    // camera's completion or its time-out.
    bool CleanUp();

    // The last error code recorded on the reader (see ErrorCode), by any
    // thread's call, 0 if none; a success never resets it. Any thread;
    // returns at once.
    int GetLastErrorCode() const;

    // Whether that code is the SDK's own number (a failed result or status
    // made positive) rather than one of the library's: an SDK code can fall
    // in the library's range. False while the code is 0. Any thread; returns
    // at once. Read with GetLastErrorCode while another thread's call may
    // record, the two can belong to different codes: the C interface keeps
    // each thread's own.
    bool IsLastErrorFromSdk() const;

    // The SDK operation ("Sykean_EnrollBothIris", ...) that the latest
    // IRIS_ERR_SDK_HUNG recorded on this reader was about: static text,
    // null before any. Any thread; returns at once.
    const char* GetHungSdkCall() const;

  private:
    std::unique_ptr<C308Operator> m_pOperator;
};

} // namespace Oculant

#endif // OCULANT_OCULANT_H
