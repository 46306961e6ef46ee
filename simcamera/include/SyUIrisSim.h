// Control API of the simulated camera, the stand-in SyUIris.dll used by the
// tests and the demo. By default it behaves like a working camera: every
// operation returns 1, and an accepted enrollment ends 1500 ms later, on a
// thread of the simulator's own, with its images saved and status 1.
// Enrollments complete in the order they started. A stop or a close ends the
// owed ones at once with SYSIM_STATUS_STOPPED. After an accepted close it
// refuses enrollments with SYSIM_RESULT_CLOSED until the next accepted
// Sykean_InitIris; until the first close it enrolls without one.
//
// Without this API the simulator reads its script from environment variables
// at each call (SYUIRIS_SIM_DELAY_MS, SYUIRIS_SIM_STATUS,
// SYUIRIS_SIM_COMPLETION, SYUIRIS_SIM_IMAGES, SYUIRIS_SIM_STOP_STATUS,
// SYUIRIS_SIM_STOP_DELAY_MS,
// SYUIRIS_SIM_FAULT, SYUIRIS_SIM_EYE, SYUIRIS_SIM_RESULT_<operation>,
// SYUIRIS_SIM_HANG, SYUIRIS_SIM_HANG_MS, SYUIRIS_SIM_HANG_CALLS);
// a value it cannot read fails the call with SYSIM_RESULT_BAD_SETTING. The
// first call of SySim_Reset or of a setter below switches it to this API
// for good (see there). SYUIRIS_SIM_TRACE=<file> is honoured in both modes.
// SYUIRIS_SIM_REPLAY=<file> (or SySim_Replay) plays back an SDK trace the
// recorder wrote instead of the script (see there).
#ifndef SYUIRIS_SIM_H
#define SYUIRIS_SIM_H

#include "SyUIris.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum SySimCompletion {
    SYSIM_COMPLETION_ASYNC = 0,  // on the simulator's thread, after the delay
    SYSIM_COMPLETION_INLINE = 1, // inside the enroll call, before it returns
    SYSIM_COMPLETION_NEVER = 2   // the camera never completes
} SySimCompletion;

typedef enum SySimImages {
    SYSIM_IMAGES_BMP = 0,   // 640 x 480 8-bit greyscale BMP of an eye
    SYSIM_IMAGES_EMPTY = 1, // files of zero bytes
    SYSIM_IMAGES_NONE = 2,  // no file: an earlier one of the same name is removed
    SYSIM_IMAGES_KEEP = 3   // nothing written: whatever files are there stay
} SySimImages;

// What the camera sees of each eye. Every image is 640 x 480; positions
// are in pixels from the top-left corner as shown (x to the right, y down),
// the pixel of column x and row y at the point (x, y): its centre is that
// integer point, and it lies inside a circle when (x - cx)^2 + (y - cy)^2
// < r^2. Positions range from -640 to 1280 (x) and -480 to 960 (y), so an
// eye may lie partly or wholly outside the frame.
typedef enum SySimEyeKind {
    SYSIM_EYE_OPEN = 0,   // an eye as the fields below draw it
    SYSIM_EYE_CLOSED = 1, // the lids shut over it: skin and a line of lashes
    SYSIM_EYE_NONE = 2,   // skin, no eye in the frame
    SYSIM_EYE_BLANK = 3,  // one grey (128), every pixel, neither blurred nor noisy
    SYSIM_EYE_NOISE = 4   // grey noise from the seed, every pixel, uniform over 0 to 255
} SySimEyeKind;

typedef struct SySimEye {
    int kind; // SySimEyeKind
    // The pupil's circle lies wholly inside the iris's: radius 2 to 399,
    // below the iris's.
    int pupilX, pupilY, pupilRadius;
    int irisX, irisY, irisRadius; // the limbus: the iris's outer boundary, radius 3 to 400
    // How much of the iris's height each lid covers, in percent of its
    // diameter (0 to 100), at the iris's centre column: the upper lid from
    // the top, the lower from the bottom.
    int upperLid, lowerLid;
    int lashes;      // lashes hanging from the upper lid's edge, 0 to 200
    int reflections; // specular reflections in the pupil or on its edge, 0 to 8
    int blur;        // Gaussian blur's sigma in tenths of a pixel, 0 to 100
    int noise;       // the noise's standard deviation in grey levels, 0 to 64
    unsigned seed;   // the iris's texture, the lashes and the noise
} SySimEye;

// A camera that breaks one promise of its contract (SYUIRIS_SIM_FAULT, by
// the word after SYSIM_FAULT_ in lower case). The script is taken at each
// enroll call, for that enrollment.
typedef enum SySimFault {
    SYSIM_FAULT_NONE = 0,
    SYSIM_FAULT_SILENT_STOP = 1,       // Sykean_Stop ends it with no completion
    SYSIM_FAULT_REFUSED_COMPLETES = 2, // refused, it completes all the same
    SYSIM_FAULT_OTHER_HANDLER = 3,     // completes through the other kind's handler
    SYSIM_FAULT_TWICE = 4,             // its handler is called twice
    SYSIM_FAULT_SLOW_ENROLL = 5        // the enroll call itself takes the delay
} SySimFault;

// The status an enrollment ends with, by default, when Sykean_Stop or
// Sykean_CloseIris interrupts it.
#define SYSIM_STATUS_STOPPED (-4)
// The result of an enroll call after an accepted Sykean_CloseIris, until the
// next accepted Sykean_InitIris.
#define SYSIM_RESULT_CLOSED (-8)
// The result of Sykean_SetCameraParams and Sykean_SetIrisParams for a
// document that is not a flat JSON object of string values.
#define SYSIM_RESULT_BAD_DOCUMENT (-22)
// The result of a call for which the simulator read an environment variable
// it cannot read: SYUIRIS_SIM_RESULT_<operation> for that operation,
// SYUIRIS_SIM_HANG for every call of the ten operations,
// SYUIRIS_SIM_HANG_MS and SYUIRIS_SIM_HANG_CALLS for every call of the
// operation SYUIRIS_SIM_HANG names (held or not; neither is read while it
// names none), and the eight read at each enroll call (SYUIRIS_SIM_DELAY_MS,
// SYUIRIS_SIM_STATUS, SYUIRIS_SIM_COMPLETION, SYUIRIS_SIM_IMAGES,
// SYUIRIS_SIM_STOP_STATUS, SYUIRIS_SIM_STOP_DELAY_MS, SYUIRIS_SIM_FAULT,
// SYUIRIS_SIM_EYE) for every
// enroll call. Such a call is not held.
// It names the variable and the value in one line on standard error, once per
// variable and value in the process.
#define SYSIM_RESULT_BAD_SETTING (-90)
// The result of a call that a replayed trace does not hold next: another
// operation, other arguments, or a call past the trace's last one. The first
// such call is named on standard error in one line ("SyUIris (simulated):
// replay of <file>: call <n> differs: expected <call>, got <call>", "the
// trace's end" when there is none); every later call returns it too, without
// a word, until another trace is loaded or SySim_Reset.
#define SYSIM_RESULT_REPLAY_MISMATCH (-91)
// The result of every call while the trace to replay cannot be: the file
// cannot be read, is not a well-formed trace of the format's version, names
// an image or a copy that is not a plain file name (a path separator, ':',
// "." or ".."), or a copy that cannot be read or whose size or SHA-256 is not the
// recorded one. Named on standard error in one line ("SyUIris (simulated):
// replay of <file>: cannot read the trace: <reason>; each call returns
// -92"), once per file and reason in the process.
#define SYSIM_RESULT_BAD_TRACE (-92)

enum { SYSIM_ARG_INT = 0, SYSIM_ARG_TEXT = 1, SYSIM_ARG_HANDLER = 2 };

typedef struct SySimArg {
    int kind;         // SYSIM_ARG_INT, SYSIM_ARG_TEXT or SYSIM_ARG_HANDLER
    long long value;  // the integer; for a handler 1 when set, 0 when null
    const char* text; // the text's bytes, NULL when a null pointer was passed
    int textLength;
} SySimArg;

// One call the simulator received, or one completion it delivered (name
// "completion", arguments the kind, "both" or "single", and the status;
// result the handler's return value).
typedef struct SySimCall {
    char name[40];
    int argCount;
    SySimArg args[2];
    int result;
    unsigned long long threadId; // as SySim_ThreadId() reports it
} SySimCall;

// The setters. The first call of SySim_Reset, SySim_SetResult,
// SySim_SetNextResult or SySim_SetHang (even with an unknown operation name,
// though not with a null one), SySim_SetCompletion, SySim_SetStatus,
// SySim_SetImages, SySim_SetEyeImages, SySim_SetStopStatus,
// SySim_SetStopDelay, SySim_SetFault,
// SySim_SetEye (even with an eye it refuses), SySim_ReleaseHang or
// SySim_Replay (even with a trace it refuses) makes the
// simulator stop reading its SYUIRIS_SIM_ variables for the rest of the
// process: what no setter has set keeps its default, whatever those
// variables hold, readable or not. SYUIRIS_SIM_TRACE still counts, read at
// every line traced. SySim_SetRecording, SySim_WaitIdle, SySim_WaitHeld,
// SySim_DefaultEye, SySim_UsableIrisArea and the functions that only report
// switch nothing.

// Back to a working camera: default settings, no scripted results, no
// handlers, no owed completion (pending ones are dropped undelivered), an
// empty record, no iris document received, no call held: held calls are
// released and go on under the default script.
SYUIRIS_API void SySim_Reset(void);

// The result `operation` (a Sykean_ name) returns from now on, or for its
// next call only; queued next-call results are used first, in order.
// Return 0 for an unknown operation name.
SYUIRIS_API int SySim_SetResult(const char* operation, int result);
SYUIRIS_API int SySim_SetNextResult(const char* operation, int result);

SYUIRIS_API void SySim_SetCompletion(SySimCompletion how, int delayMs);
SYUIRIS_API void SySim_SetStatus(int status);
SYUIRIS_API void SySim_SetImages(SySimImages images);
// The status of an enrollment that a stop or a close interrupts
// (SYUIRIS_SIM_STOP_STATUS), SYSIM_STATUS_STOPPED by default.
SYUIRIS_API void SySim_SetStopStatus(int status);
// How long after a stop or a close the completion of an enrollment it
// interrupts comes (SYUIRIS_SIM_STOP_DELAY_MS), 0 (at once) by default; an
// enroll call that enters meanwhile ends the delay, so the completion then
// comes while that call's enrollment is new. Negative values count as 0.
SYUIRIS_API void SySim_SetStopDelay(int delayMs);
SYUIRIS_API void SySim_SetFault(SySimFault fault);
// The images of each eye apart: a both-eye enrollment can save one and not
// the other. SySim_SetImages(x) is SySim_SetEyeImages(x, x).
SYUIRIS_API void SySim_SetEyeImages(SySimImages left, SySimImages right);

// The eye the camera sees from now on on one side (left: leftEye not 0,
// right: 0), saved as SYSIM_IMAGES_BMP by the enrollments that start after
// it; NULL: that side's default eye again. Returns 0, the eye unchanged, for
// an eye out of the ranges above, with pupilRadius >= irisRadius or with
// its pupil not inside its iris. SySim_Reset gives both sides their
// defaults again. From the environment: SYUIRIS_SIM_EYE, read at each
// enroll call, a comma-separated list of name=value, each name once, whose
// fields replace those of both eyes' defaults: kind=open|closed|none|blank|
// noise, pupil_x, pupil_y, pupil_r, iris_x, iris_y, iris_r, upper_lid,
// lower_lid, lashes, reflections, blur, noise, seed (integers, as the other
// variables' are); unset or empty, the defaults.
SYUIRIS_API int SySim_SetEye(int leftEye, const SySimEye* eye);
// Each side's default eye: open, centred on (306, 236) left and (334, 236)
// right, pupil and iris radii 34/102 pixels (left) and 40/96 (right), lids
// covering 10 to 15% of the iris, a few lashes, one or two reflections, a
// slight blur and noise. Does nothing with NULL.
SYUIRIS_API void SySim_DefaultEye(int leftEye, SySimEye* eye);
// The truth about an eye as the simulator draws it: the percentage of the
// iris annulus's pixels within the frame (between the pupil's circle and
// the iris's) that no lid, lash or reflection covers, before the blur; 0
// when none of them is in the frame. -1 for NULL, for an eye SySim_SetEye
// would refuse or that is not SYSIM_EYE_OPEN.
SYUIRIS_API double SySim_UsableIrisArea(const SySimEye* eye);

// A camera whose calls hang. From this call on, the first `calls` calls of
// `operation` (a Sykean_ name; every one when calls < 0) are held: each
// blocks on entry for holdMs milliseconds (until released when holdMs < 0),
// the camera's lock released so that other calls, stops and completions go
// on meanwhile, then goes on exactly as scripted. It replaces an earlier
// hang script; calls already held stay held. Returns 0 for an unknown
// operation name, the script then unchanged.
// A held call is recorded and traced twice: when it starts to be held, as
// "hang" with one text argument, the operation's name, and result 0 (trace
// line "hang\t<operation>"), and when it returns, as any call.
// From the environment: SYUIRIS_SIM_HANG names the operation,
// SYUIRIS_SIM_HANG_MS holdMs (unset: until the process ends) and
// SYUIRIS_SIM_HANG_CALLS calls (unset: every one), counted from the
// operation's first call in the process.
SYUIRIS_API int SySim_SetHang(const char* operation, int holdMs, int calls);
// Plays back the SDK trace at traceUtf8Path (UTF-8, any characters), from
// its first call, instead of the script: each call of the ten operations is
// checked against the trace's next call (the same operation; integers
// exactly, texts byte for byte, the iris document's with its client key
// redacted as the recorder writes it, handlers as set or null) and, when it
// matches, takes the recorded duration (the camera's lock released, as for a
// held call; SySim_Reset or another trace ends the wait) and returns the
// recorded result. A call the trace has entered but never returned is held
// until the replay ends, then returns SYSIM_RESULT_REPLAY_MISMATCH. Either
// wait counts as a held call (SySim_HeldCalls, SySim_WaitHeld,
// SySim_WaitIdle). A
// handler set so is the one the replayed completions call. Each recorded
// completion is delivered on the simulator's thread its recorded delay after
// the entry of the enroll call it follows (after the replay's first call
// when none), and no sooner after the call recorded just before it than it
// came after that call in the recording: first its images, into the images folder (created if need
// be), each as recorded: the copy's bytes beside the trace, else a picture
// of that side's default eye cut or padded with zeros to the recorded size,
// an absent one removed; then the handler of the recorded kind, if the host
// set one, with the recorded status. Calls and completions are recorded and
// traced as the script's are. Hangs and scripted results do not apply while
// it replays. Returns 1 when the trace is loaded, 0 when it cannot be read
// (every call then returns SYSIM_RESULT_BAD_TRACE). NULL or "" ends the
// replay (returns 1); so does SySim_Reset. Completions an earlier replay
// still owes are dropped. From the environment: SYUIRIS_SIM_REPLAY, read at
// each call of the ten operations; a value other than the last one read
// loads that trace and starts over, unset or empty ends the replay.
SYUIRIS_API int SySim_Replay(const char* traceUtf8Path);

// Releases every held call at once and ends the hang script: no further
// call is held.
SYUIRIS_API void SySim_ReleaseHang(void);
// How many calls are held right now.
SYUIRIS_API int SySim_HeldCalls(void);
// 1 once at least `count` calls are held, 0 if that did not happen within
// timeoutMs.
SYUIRIS_API int SySim_WaitHeld(int count, int timeoutMs);

// The record, oldest first. Texts stay valid until SySim_Reset.
SYUIRIS_API int SySim_CallCount(void);
SYUIRIS_API int SySim_GetCall(int index, SySimCall* call); // 0 when out of range

// 1 once no completion is owed or being delivered and no call is held, 0 if
// that did not happen within timeoutMs. Completions of SYSIM_COMPLETION_NEVER
// are never owed.
SYUIRIS_API int SySim_WaitIdle(int timeoutMs);

// With 0, calls and completions are neither recorded nor traced from now on,
// so a process can run any number of captures in constant memory; 1 (the
// default, and after SySim_Reset) records them again.
SYUIRIS_API void SySim_SetRecording(int enabled);

// When the latest completion's handler was called: std::chrono::steady_clock
// of this process in nanoseconds since its epoch, read just before the call.
// 0 before the first completion.
SYUIRIS_API long long SySim_LastCompletionTime(void);

// How many enroll calls the camera accepted since SySim_Reset, counted
// whether or not calls are recorded.
SYUIRIS_API int SySim_EnrollCount(void);

// The calling thread's id, in the terms of SySimCall::threadId.
SYUIRIS_API unsigned long long SySim_ThreadId(void);

#ifdef __cplusplus
}
#endif

#endif // SYUIRIS_SIM_H
