/* Oculant: iris enrollment capture through the camera vendor's SDK
 * (SyUIris.dll), as a C interface that any compiler and any language with a
 * foreign-function interface can use: an opaque reader, plain C types, paths
 * copied into the caller's buffers. C99; usable from C++ as well.
 *
 * The same Oculant.dll also exports the C++ class of Oculant.h, which only a
 * host built by the same MinGW-w64 GCC can use. This interface needs nothing
 * shared with the host but these functions: no C++ runtime, no heap, no
 * string layout. Every function uses the platform's one C calling
 * convention (x64: the Microsoft x64 convention on Windows).
 *
 * Threads: the camera's completions reach one reader of the process, the
 * active one: the first reader created, until it is destroyed. While no
 * reader is active, the next reader created becomes the active one, and so
 * does a reader that already exists at its next oculant_init or
 * oculant_collect (one not refused first as stuck, busy or for the
 * setting); it stays active until it is destroyed. On any other reader those
 * two return 0 at once with OCULANT_ERR_NOT_ACTIVE, making no SDK call. One
 * capture at a time: oculant_init or oculant_collect while a capture or an
 * oculant_init runs returns 0 at once with OCULANT_ERR_BUSY.
 * oculant_stop, oculant_cleanup and oculant_last_error may be called from
 * another thread while oculant_collect blocks.
 *
 * Codes: each thread has its own, as with Windows' GetLastError:
 * oculant_last_error gives the code of the calling thread's latest call on
 * the reader that recorded one, never another thread's (a stop refused on
 * one thread does not replace the failed capture's code on another). The
 * reader's own last code, whichever thread recorded it, is
 * oculant_reader_last_error. A call refused at once records the first that
 * applies of: OCULANT_ERR_SDK_HUNG, OCULANT_ERR_BUSY, OCULANT_ERR_SETTING,
 * OCULANT_ERR_NOT_ACTIVE, OCULANT_ERR_NOT_INITIALISED. A capture judges its
 * eye mode (OCULANT_ERR_EYE_MODE) after these, once both parameter
 * documents were sent.
 *
 * Bounds: the SDK calls of each call that reaches the SDK (oculant_init,
 * oculant_collect, oculant_stop, oculant_cleanup) are made on a thread of
 * their own and take together at most the call bound: 30 s, or what the
 * environment variable OCULANT_SDK_CALL_TIMEOUT_MS says (decimal digits
 * alone, 100 to 3600000 ms, read at each call; any other value fails the
 * call at once with OCULANT_ERR_SETTING, making no SDK call). A call the SDK
 * does not return from within the bound is given up: 0 with
 * OCULANT_ERR_SDK_HUNG (oculant_hung_call names it). Until that SDK call
 * returns, every call that would reach the SDK returns 0 at once with
 * OCULANT_ERR_SDK_HUNG, except oculant_stop, which is tried, bounded too. The
 * other functions never wait for the SDK.
 *
 * From the first oculant_init that succeeds, the first capture that comes to
 * its enroll call and the first SDK call given up, Oculant.dll (and with it
 * the SDK it imports) stays loaded until the process ends, whatever the host
 * unloads: the SDK holds the handlers and runs the enrollment on a thread of
 * its own, and a given-up call still returns into the library. A process
 * may return from main while an SDK call is stuck: it exits with its own
 * exit code.
 *
 * No function throws, aborts or writes outside the buffer it is given. */
#ifndef OCULANT_OCULANT_C_H
#define OCULANT_OCULANT_C_H

#include <stddef.h>
#include <stdint.h>

#include "oculant_export.h"
#include "oculant_version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Which eyes a capture takes; an image path is asked for by LEFT or RIGHT. */
#define OCULANT_EYE_LEFT 1
#define OCULANT_EYE_RIGHT 2
#define OCULANT_EYE_BOTH 3

/* The codes oculant_last_error returns. The library's own are these; any
 * other non-zero code is the SDK's failure result made positive, or a failed
 * completion's status made positive. A failure the SDK gives no code for (a
 * result of 0, a status of 0 or above but 1) records OCULANT_ERR_SDK_FAILED:
 * no failure reads as OCULANT_OK. An SDK number can fall in this range (a
 * status of -50003 records 50003): oculant_last_error_from_sdk tells them
 * apart. oculant_error_message describes each code, oculant_error_name
 * names it. */
#define OCULANT_OK 0
#define OCULANT_ERR_EYE_MODE 50001   /* the eye mode is not LEFT, RIGHT or BOTH (a report's: LEFT, RIGHT) */
#define OCULANT_ERR_IMAGE_FILE 50002 /* the camera reported success, but an image is missing or empty */
#define OCULANT_ERR_TIMEOUT 50003    /* no completion from the camera within the time-out */
#define OCULANT_ERR_BUSY 50004       /* init or collect while a capture or an init runs */
#define OCULANT_ERR_NO_MEMORY 50005  /* memory ran out */
#define OCULANT_ERR_SYSTEM 50006     /* the system refused a thread or a lock */
#define OCULANT_ERR_SDK_HUNG 50007   /* the SDK did not return from a call within the call bound */
#define OCULANT_ERR_SETTING 50008    /* OCULANT_SDK_CALL_TIMEOUT_MS holds a value that is not a bound */
/* The capture was stopped before its enrollment began, or its reader was
 * destroyed during it. */
#define OCULANT_ERR_STOPPED 50009
#define OCULANT_ERR_SDK_FAILED 50010 /* the camera's SDK reported a failure without a code */
/* Another reader of this process receives the camera's completions. */
#define OCULANT_ERR_NOT_ACTIVE 50011
/* No oculant_init has registered the completion handlers in this process. */
#define OCULANT_ERR_NOT_INITIALISED 50012
/* The images folder beside the executable cannot be made or written. */
#define OCULANT_ERR_IMAGE_FOLDER 50013
/* The file is not an image the library reads: an uncompressed 8-bit BMP
 * with a grey palette, no side above 8192 pixels. */
#define OCULANT_ERR_IMAGE_FORMAT 50014
/* No pupil or no iris was found in the image. */
#define OCULANT_ERR_NO_EYE 50015
/* A NULL pointer where one is needed (a quality call's, oculant_collect_async's
 * done), or an oculant_quality whose size is too small to hold the overall
 * score. */
#define OCULANT_ERR_ARGUMENT 50016

/* A reader: the camera's state for one host. Opaque. */
typedef struct oculant_reader oculant_reader;

/* A new reader. Makes no SDK call. NULL when memory runs out. */
OCULANT_API oculant_reader* oculant_reader_create(void);

/* Destroys a reader. It does not close the device (call oculant_cleanup
 * first). While no other thread is inside a call on this reader it makes no
 * SDK call and returns at once. While one is, it stops the running capture
 * (the capture returns 0 unless the camera's completion ends it first, and
 * the SDK is asked to stop unless an SDK call is stuck), waits for every
 * call in progress on the reader to return (each is bounded), and only then
 * frees it. Meanwhile every call on the reader returns 0 at once, and
 * oculant_last_error OCULANT_ERR_BUSY: a capture the destruction ended has
 * no code to read, as its reader is going. Only a call the host knows to
 * have begun before the destruction is safe: one that may begin after it
 * returned is a call on a freed handle, the host's fault. NULL: does
 * nothing. */
OCULANT_API void oculant_reader_destroy(oculant_reader* reader);

/* Brings the camera up: closes the device, sends the parameter documents,
 * initialises it with `value`, makes sure the images folder beside the
 * executable exists and takes a file (one is created there and removed),
 * and registers the completion handlers (their results are not read:
 * oculant-probe's init_succeeds tells whether a station's SDK refuses
 * them). 1 on success; 0 on failure, with
 * the code recorded: the SDK's, OCULANT_ERR_IMAGE_FOLDER (the device is
 * then initialised, the handlers not registered), or a refusal. */
OCULANT_API int oculant_init(oculant_reader* reader, long value);

/* Captures one eye or both (OCULANT_EYE_*) and blocks until the camera
 * completes this capture's enrollment or `timeout_sec` seconds pass (0 or
 * less: no wait) after the enroll call. When the camera still owes the
 * completion of an earlier enrollment (of a capture that timed out or was
 * given up, or of a destroyed reader), it first asks the camera to stop and
 * waits for that completion, for at most `timeout_sec` from the call; its
 * own enrollment then has the whole `timeout_sec` again, so such a call can
 * block for up to twice it. Should that completion not come, the call fails
 * with OCULANT_ERR_TIMEOUT without an enroll call, and the completion is
 * taken as lost. When a close (oculant_cleanup, or oculant_init's own) ended
 * that earlier enrollment, no stop is made: it waits for the completion the
 * close caused, up to 2 s after the close whatever `timeout_sec` is, and
 * then starts its own. A completion that comes later than these waits (one
 * taken as lost) is taken for the next enrollment's: a camera that answers a
 * stop or a close within them never meets this. Its SDK calls (the
 * documents, that stop, the enroll call) take at most the call bound
 * besides. 1 when every image of the mode was saved (ask
 * oculant_image_path_*); 0 otherwise, with the code recorded. Until an oculant_init has succeeded in the
 * process it returns 0 at once with OCULANT_ERR_NOT_INITIALISED, making no SDK call: no completion could
 * come. */
OCULANT_API int oculant_collect(oculant_reader* reader, int eye_mode, int timeout_sec);

/* Called once when a capture started by oculant_collect_async ends:
 * `captured` is 1 when every image of the mode was saved, else 0; `code` is
 * that capture's own code, 0 on success, else what oculant_last_error would
 * give after the same oculant_collect (OCULANT_ERR_BUSY when the reader's
 * destruction ended it). `context` is the one given to oculant_collect_async.
 * It must not throw or longjmp out. */
typedef void (*oculant_capture_done)(oculant_reader* reader, int captured, int code, void* context);

/* oculant_collect without blocking: starts the capture and returns at once.
 * 1 when it started: `done` will then be called exactly once, on a thread of
 * the library's, never inside this call, and never while the library holds
 * a lock. 0 when it did not, with the code recorded as for any call, and
 * `done` is never called: every refusal of oculant_collect that comes before
 * its SDK calls (OCULANT_ERR_SDK_HUNG, OCULANT_ERR_BUSY, OCULANT_ERR_SETTING,
 * OCULANT_ERR_NOT_ACTIVE, OCULANT_ERR_NOT_INITIALISED), OCULANT_ERR_ARGUMENT
 * for a NULL `done`, OCULANT_ERR_SYSTEM or OCULANT_ERR_NO_MEMORY when no
 * thread could be started; 0 and nothing recorded for a NULL reader. The
 * eye mode, as in oculant_collect, is judged later and fails through
 * `done`. Every bound of oculant_collect holds: the time-out, the call
 * bound, OCULANT_ERR_BUSY for oculant_init and other captures until the
 * capture has ended. oculant_stop stops it, from its start on, as it stops
 * a blocking capture. The capture's code reaches `done`, and inside it
 * oculant_last_error and oculant_last_error_from_sdk (the thread is the
 * capture's), and oculant_reader_last_error; not the starting thread's
 * oculant_last_error.
 *
 * Inside `done` the reader may be used as after oculant_collect returned:
 * the image paths and oculant_capture_quality are this capture's (until
 * another capture starts); oculant_collect_async may start the next capture
 * (a chain of captures, each `done` on a thread of its own); oculant_stop
 * stops nothing that has ended, and oculant_cleanup closes the device; and
 * oculant_reader_destroy destroys the reader: it ends any other call in
 * progress, and the reader is freed when it returns, so `done` must not use
 * it after that. oculant_reader_destroy called on another thread while the
 * capture runs ends it, and returns only once `done` has returned: after it
 * no `done` of that reader comes. A blocking call inside `done` blocks only
 * that capture's thread. */
OCULANT_API int oculant_collect_async(oculant_reader* reader, int eye_mode, int timeout_sec,
                                      oculant_capture_done done, void* context);

/* Asks the SDK to stop, from any thread, blocking for that SDK call (at most
 * the call bound). 1 when the SDK accepted; otherwise 0 with its code
 * recorded. An accepted stop ends the capture running as it was made: one
 * that has not made its enroll call makes none and fails with
 * OCULANT_ERR_STOPPED; for one inside its enroll call the SDK is asked to
 * stop again once the call has returned (by the capture, or by this call
 * within its bound when the SDK's answer came after), as the SDK may not
 * have begun the enrollment when the first stop reached it; after it, the
 * camera's completion of the stopped enrollment ends it (or its time-out).
 * A refused stop ends nothing. A stop while no capture runs changes nothing
 * of the next one. */
OCULANT_API int oculant_stop(oculant_reader* reader);

/* Closes the device; 1 only when the SDK reported exactly 1. Otherwise 0,
 * with the code recorded: a negative result made positive,
 * OCULANT_ERR_SDK_FAILED for 0 or a result above 1. Allowed during a
 * capture, which then ends by the camera's completion or its time-out. */
OCULANT_API int oculant_cleanup(oculant_reader* reader);

/* The code of the calling thread's latest call on the reader that recorded
 * one, 0 if none did; a success never resets it. Another thread's calls
 * never change it. The reader keeps the codes of the 256 threads that
 * recorded one latest: a thread older than those reads 0 again, and so may
 * a new thread, or one with the number of a thread that ended (the system
 * reuses them). Returns at once. NULL: OCULANT_ERR_NO_MEMORY, as the one
 * null reader a host can hold is the one oculant_reader_create could not
 * make; OCULANT_ERR_BUSY while the reader is being destroyed. */
OCULANT_API int oculant_last_error(const oculant_reader* reader);

/* 1 when that code is the SDK's own number (its failed result or
 * completion status made positive), 0 when it is one of the library's
 * codes, 0 or there is none. Returns at once. */
OCULANT_API int oculant_last_error_from_sdk(const oculant_reader* reader);

/* The last code recorded on the reader by any thread's call, or by a
 * completion, 0 if none; a success never resets it. Any thread; returns at
 * once. NULL and while the reader is being destroyed: as
 * oculant_last_error. */
OCULANT_API int oculant_reader_last_error(const oculant_reader* reader);

/* The full path of an image of the reader's latest capture: `eye` is
 * OCULANT_EYE_LEFT or OCULANT_EYE_RIGHT. Without loss, whatever characters
 * the folder holds: UTF-8, or UTF-16 (wchar_t text on Windows). (A lone
 * surrogate, which a folder name should never hold, becomes U+FFFD in
 * UTF-8; the UTF-16 path is the system's own.)
 *
 * Returns the path's length in code units, without the terminating NUL; 0
 * when there is no such path: before any capture, while one runs, after a
 * failed one (so an earlier capture's images are never handed out), for the
 * eye a capture did not take, for another `eye`, or for a NULL reader. A
 * call refused with OCULANT_ERR_BUSY, oculant_init and oculant_cleanup leave
 * the paths as they were. When `capacity` is
 * larger than the length, the path and a NUL are written to `buffer`;
 * otherwise only a NUL is written, at buffer[0] (nothing when `capacity` is
 * 0 or `buffer` is NULL). So: ask with NULL and 0, allocate the length plus
 * one, ask again. */
OCULANT_API size_t oculant_image_path_utf8(const oculant_reader* reader, int eye, char* buffer,
                                           size_t capacity);
OCULANT_API size_t oculant_image_path_utf16(const oculant_reader* reader, int eye, uint16_t* buffer,
                                            size_t capacity);

/* The quality of one eye's image. The caller sets `size` to
 * sizeof(oculant_quality) before the call, so that later versions can add
 * fields at the end; the library fills only the fields that fit whole.
 * Positions and lengths are in pixels from the image's top-left corner as
 * shown (x to the right, y down). docs/quality.md defines each measure. */
typedef struct oculant_quality {
    size_t size;
    double overall;                    /* 0 to 100; see docs/quality.md */
    double usable_iris_area;           /* percent of the iris not hidden */
    double iris_sclera_contrast;       /* percent */
    double iris_pupil_contrast;        /* percent */
    double pupil_boundary_circularity; /* 0 to 100 */
    double grey_scale_utilisation;     /* bits, 0 to 8 */
    double iris_diameter;              /* pixels */
    double pupil_iris_ratio;           /* percent */
    double iris_pupil_concentricity;   /* 0 to 100 */
    double margin_adequacy;            /* percent */
    double sharpness;                  /* 0 to 100 */
    double pupil_x, pupil_y, pupil_radius;
    double iris_x, iris_y, iris_radius;
} oculant_quality;

/* The quality of the image file at `path` (UTF-8, or UTF-16: wchar_t text on
 * Windows). Returns OCULANT_OK and fills `report`, or a code, `report` then
 * left as it was: OCULANT_ERR_IMAGE_FILE (no such file, not a file, or it
 * cannot be read), OCULANT_ERR_IMAGE_FORMAT, OCULANT_ERR_NO_EYE,
 * OCULANT_ERR_NO_MEMORY, or OCULANT_ERR_ARGUMENT (a NULL path or report, or a report whose size is
 * below offsetof(oculant_quality, overall) + sizeof(double)). The code is
 * returned only: oculant_last_error does not change. Any thread, any number
 * at once; the camera is not involved. */
OCULANT_API int oculant_image_quality_utf8(const char* path, oculant_quality* report);
OCULANT_API int oculant_image_quality_utf16(const uint16_t* path, oculant_quality* report);

/* The quality of an image of the reader's latest capture, `eye` as for
 * oculant_image_path_utf8: as oculant_image_quality_utf16 on that path.
 * OCULANT_ERR_EYE_MODE for an `eye` that is not OCULANT_EYE_LEFT or
 * OCULANT_EYE_RIGHT, OCULANT_ERR_IMAGE_FILE when the reader has no path for
 * it (see oculant_image_path_utf8), OCULANT_ERR_ARGUMENT for a NULL reader,
 * OCULANT_ERR_BUSY while the reader is being destroyed. It records no code
 * on the reader either. */
OCULANT_API int oculant_capture_quality(oculant_reader* reader, int eye, oculant_quality* report);

/* A short English description of a code: static text, never NULL. */
OCULANT_API const char* oculant_error_message(int code);

/* The name of a code as this header defines it, "OCULANT_ERR_TIMEOUT" for
 * OCULANT_ERR_TIMEOUT and "OCULANT_OK" for 0, so that a log carries a stable
 * token: static text. NULL for any code this header does not define, which
 * can only be the SDK's. */
OCULANT_API const char* oculant_error_name(int code);

/* The SDK operation ("Sykean_EnrollBothIris", ...) that the latest
 * OCULANT_ERR_SDK_HUNG recorded on the reader was about: static text, NULL
 * before any and for a NULL reader. Returns at once. */
OCULANT_API const char* oculant_hung_call(const oculant_reader* reader);

/* 1 while an SDK call that was given up is still inside the SDK (so that
 * only oculant_stop reaches it), 0 once every such call has returned: a
 * station can show that the camera does not answer, and when it does again.
 * The process's, as the SDK is. Returns at once. */
OCULANT_API int oculant_sdk_stuck(void);

/* The call bound in milliseconds as OCULANT_SDK_CALL_TIMEOUT_MS holds it
 * now (30000 when it is unset or empty); -1 when it holds a value that is
 * not a bound. */
OCULANT_API int oculant_sdk_call_timeout_ms(void);

/* A version as one number, MAJOR * 10000 + MINOR * 100 + PATCH (MINOR and
 * PATCH below 100), which orders versions as they were released: compare
 * oculant_version() with OCULANT_MAKE_VERSION(0, 3, 0), say. Usable in #if. */
#define OCULANT_MAKE_VERSION(major, minor, patch) ((major)*10000 + (minor)*100 + (patch))
/* The version of these headers, the one the host is built with (the same
 * number as OCULANT_VERSION_NUMBER of oculant_version.h). */
#define OCULANT_VERSION                                                                                      \
    OCULANT_MAKE_VERSION(OCULANT_VERSION_MAJOR, OCULANT_VERSION_MINOR, OCULANT_VERSION_PATCH)

/* The version of the loaded library, as OCULANT_MAKE_VERSION makes it: a
 * host compares it with OCULANT_VERSION, the version it was built with. */
OCULANT_API int oculant_version(void);
/* The same as text, "MAJOR.MINOR.PATCH"; static, never NULL. */
OCULANT_API const char* oculant_version_string(void);

#ifdef __cplusplus
}
#endif

#endif /* OCULANT_OCULANT_C_H */
