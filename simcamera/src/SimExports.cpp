// The exported C functions: the SDK's ten operations, from their one list,
// and the control API.
#include "SdkTable.h"
#include "SimCamera.h"
#include "SimEye.h"
#include "SimPlatform.h"

namespace {
sim::SimCamera& Camera() { return sim::SimCamera::Instance(); }
} // namespace

extern "C" {

// Each operation is the camera's member of the same name.
#define SIM_EXPORT(Name, Parameters, Arguments, Kinds)                                                       \
    int Sykean_##Name Parameters { return Camera().Name Arguments; }
OCULANT_SDK_OPERATIONS(SIM_EXPORT)
#undef SIM_EXPORT

void SySim_Reset(void) { Camera().Reset(); }

int SySim_SetResult(const char* operation, int result) {
    return operation != nullptr &&
           Camera().Script([&](sim::Settings& s) { return s.SetResult(operation, result); });
}

int SySim_SetNextResult(const char* operation, int result) {
    return operation != nullptr &&
           Camera().Script([&](sim::Settings& s) { return s.SetNextResult(operation, result); });
}

void SySim_SetCompletion(SySimCompletion how, int delayMs) {
    Camera().Script([&](sim::Settings& s) { s.SetCompletion(how, delayMs); });
}

void SySim_SetStatus(int status) {
    Camera().Script([&](sim::Settings& s) { s.SetStatus(status); });
}

void SySim_SetImages(SySimImages images) {
    Camera().Script([&](sim::Settings& s) { s.SetImages(images, images); });
}

void SySim_SetEyeImages(SySimImages left, SySimImages right) {
    Camera().Script([&](sim::Settings& s) { s.SetImages(left, right); });
}

void SySim_SetStopStatus(int status) {
    Camera().Script([&](sim::Settings& s) { s.SetStopStatus(status); });
}

void SySim_SetStopDelay(int delayMs) {
    Camera().Script([&](sim::Settings& s) { s.SetStopDelay(delayMs); });
}

void SySim_SetFault(SySimFault fault) {
    Camera().Script([&](sim::Settings& s) { s.SetFault(fault); });
}

int SySim_SetEye(int leftEye, const SySimEye* eye) {
    return Camera().Script([&](sim::Settings& s) { return s.SetEye(leftEye != 0, eye); });
}

void SySim_DefaultEye(int leftEye, SySimEye* eye) {
    if (eye != nullptr) {
        *eye = sim::DefaultEye(leftEye != 0);
    }
}

double SySim_UsableIrisArea(const SySimEye* eye) {
    if (eye == nullptr) {
        return -1.0;
    }
    // It draws the eye's parts in memory: no allocation failure may escape
    // to a C caller.
    try {
        return sim::UsableIrisArea(*eye);
    } catch (...) {
        return -1.0;
    }
}

int SySim_SetHang(const char* operation, int holdMs, int calls) {
    return operation != nullptr &&
           Camera().Script([&](sim::Settings& s) { return s.SetHang(operation, holdMs, calls); });
}

int SySim_Replay(const char* traceUtf8Path) { return Camera().LoadReplay(traceUtf8Path); }

void SySim_ReleaseHang(void) { Camera().ReleaseHang(); }

int SySim_HeldCalls(void) { return Camera().HeldCalls(); }

int SySim_WaitHeld(int count, int timeoutMs) { return Camera().WaitHeld(count, timeoutMs); }

int SySim_EnrollCount(void) { return Camera().EnrollCount(); }

void SySim_SetRecording(int enabled) { Camera().SetRecording(enabled != 0); }

long long SySim_LastCompletionTime(void) { return Camera().LastCompletionTime(); }

int SySim_CallCount(void) { return Camera().CallCount(); }

int SySim_GetCall(int index, SySimCall* call) { return call != nullptr && Camera().GetCall(index, *call); }

int SySim_WaitIdle(int timeoutMs) { return Camera().WaitIdle(timeoutMs); }

unsigned long long SySim_ThreadId(void) { return sim::platform::CurrentThreadId(); }

} // extern "C"
