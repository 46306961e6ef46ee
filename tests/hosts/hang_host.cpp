// A host that shuts down while the camera is stuck inside a call: it loads
// Oculant.dll at run time, as C#, Python and plug-in hosts do, runs the
// steps its arguments name, one reader throughout, and returns 7 from main
// when each went as it should; any other exit code names what did not. The
// camera's hang comes from its environment (SYUIRIS_SIM_HANG...): the host
// calls no setter of its control API, only functions that report or wait.
//   init          oculant_init succeeds
//   init-hung     oculant_init is given up on Sykean_InitIris
//   collect-hung  a both-eye capture is given up on Sykean_EnrollBothIris
//   stop-hung     oculant_stop is given up on Sykean_Stop
//   capture       a both-eye capture on a thread of the host's own, which
//                 blocks, the enrollment accepted, until the process ends
//   destroy       the reader destroyed, at once
//   free          FreeLibrary on Oculant.dll, which must stay mapped
//   held          one call is held inside the camera right now
//   idle          the camera has nothing held or owed within 10 s
//   completed     the camera has called a completion handler
// A call given up must return within the call bound plus a margin for the
// scheduling, and not before. The last line is the wall-clock time, in
// milliseconds since 1970, at which main returns, for the caller to bound
// the exit by.
#include "oculant_c.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr int kExpected = 7;
// What a loaded machine adds, under Wine, to a call given up at the bound.
constexpr long long kMarginMs = 400;

// An export of a module, as a function pointer of its own type: FARPROC's
// type is not the export's.
template <class Function> Function Export(HMODULE module, const char* name) {
    return module == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The camera's, looked up at each use: the host holds no reference of its
// own to SyUIris.dll, which came in as Oculant.dll's import.
template <class Function> Function Camera(const char* name) {
    return Export<Function>(GetModuleHandleW(L"SyUIris.dll"), name);
}

struct Library {
    decltype(&oculant_reader_create) create = nullptr;
    decltype(&oculant_reader_destroy) destroy = nullptr;
    decltype(&oculant_init) init = nullptr;
    decltype(&oculant_collect) collect = nullptr;
    decltype(&oculant_stop) stop = nullptr;
    decltype(&oculant_last_error) lastError = nullptr;
    decltype(&oculant_hung_call) hungCall = nullptr;
    decltype(&oculant_sdk_call_timeout_ms) boundMs = nullptr;

    bool Load(HMODULE module) {
        create = Export<decltype(create)>(module, "oculant_reader_create");
        destroy = Export<decltype(destroy)>(module, "oculant_reader_destroy");
        init = Export<decltype(init)>(module, "oculant_init");
        collect = Export<decltype(collect)>(module, "oculant_collect");
        stop = Export<decltype(stop)>(module, "oculant_stop");
        lastError = Export<decltype(lastError)>(module, "oculant_last_error");
        hungCall = Export<decltype(hungCall)>(module, "oculant_hung_call");
        boundMs = Export<decltype(boundMs)>(module, "oculant_sdk_call_timeout_ms");
        return create && destroy && init && collect && stop && lastError && hungCall && boundMs;
    }
};

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Exit codes of the unexpected, each printed with its reason.
enum Failure {
    kNotLoaded = 10,
    kExportMissing = 11,
    kUnknownStep = 12,
    kWrongResult = 13,
    kOutOfBound = 14,
    kUnmapped = 15,
    kNotIdle = 16,
    kNotHeld = 17,
    kNoCompletion = 18,
};

int Fail(int code, const char* why) {
    std::printf("%s\n", why);
    return code;
}

class Host {
  public:
    Host(const Library& library, HMODULE module, oculant_reader* reader, long long boundMs)
        : m_lib(library), m_module(module), m_reader(reader), m_boundMs(boundMs) {}

    // 0 when the step went as it should, else the exit code.
    int Run(const char* step) {
        if (std::strcmp(step, "init") == 0) {
            return m_lib.init(m_reader, 0) == 1 ? 0 : Fail(kWrongResult, "init failed");
        }
        if (std::strcmp(step, "init-hung") == 0) {
            return GivenUp(step, "Sykean_InitIris", [this] { return m_lib.init(m_reader, 0); });
        }
        if (std::strcmp(step, "collect-hung") == 0) {
            return GivenUp(step, "Sykean_EnrollBothIris",
                           [this] { return m_lib.collect(m_reader, OCULANT_EYE_BOTH, 20); });
        }
        if (std::strcmp(step, "stop-hung") == 0) {
            return GivenUp(step, "Sykean_Stop", [this] { return m_lib.stop(m_reader); });
        }
        if (std::strcmp(step, "capture") == 0) {
            return Capture();
        }
        if (std::strcmp(step, "destroy") == 0) {
            return Destroy();
        }
        if (std::strcmp(step, "free") == 0) {
            return Free();
        }
        if (std::strcmp(step, "held") == 0) {
            return Held();
        }
        if (std::strcmp(step, "idle") == 0) {
            return Idle();
        }
        if (std::strcmp(step, "completed") == 0) {
            const auto lastCompletion = Camera<long long (*)()>("SySim_LastCompletionTime");
            if (lastCompletion == nullptr) {
                return Fail(kUnmapped, "SyUIris.dll is gone");
            }
            if (lastCompletion() == 0) {
                return Fail(kNoCompletion, "the camera called no handler");
            }
            std::printf("completed: the camera called a handler\n");
            return 0;
        }
        return Fail(kUnknownStep, step);
    }

  private:
    template <class Call> int GivenUp(const char* step, const char* operation, Call call) {
        const Clock::time_point start = Clock::now();
        const int result = call();
        const long long took = MsSince(start);
        const int code = m_lib.lastError(m_reader);
        const char* hung = m_lib.hungCall(m_reader);
        std::printf("%s: %d, code %d, hung %s, after %lld ms\n", step, result, code, hung ? hung : "(none)",
                    took);
        if (result != 0 || code != OCULANT_ERR_SDK_HUNG || hung == nullptr ||
            std::strcmp(hung, operation) != 0) {
            return Fail(kWrongResult, "not given up as expected");
        }
        // Not before the bound either: the camera had not answered.
        if (took < m_boundMs * 9 / 10 || took > m_boundMs + kMarginMs) {
            return Fail(kOutOfBound, "given up outside the call bound");
        }
        return 0;
    }

    int Capture() {
        const auto enrollCount = Camera<int (*)()>("SySim_EnrollCount");
        if (enrollCount == nullptr) {
            return Fail(kExportMissing, "SySim_EnrollCount is missing");
        }
        const int before = enrollCount();
        // Never joined: it is still blocked when the process ends.
        std::thread([library = m_lib, reader = m_reader] {
            (void)library.collect(reader, OCULANT_EYE_BOTH, 20);
        }).detach();
        // Until the camera has accepted the enrollment, so that the capture
        // waits for its completion; no signal but the count tells of that.
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        while (enrollCount() == before) {
            if (Clock::now() > deadline) {
                return Fail(kWrongResult, "the capture made no enrollment");
            }
            std::this_thread::yield();
        }
        return 0;
    }

    int Destroy() {
        const Clock::time_point start = Clock::now();
        m_lib.destroy(m_reader);
        const long long took = MsSince(start);
        std::printf("destroy: after %lld ms\n", took);
        m_reader = nullptr;
        // At once: waiting out a call bound would take the whole of one.
        return took < m_boundMs / 2 ? 0 : Fail(kOutOfBound, "destroy waited");
    }

    int Free() {
        if (FreeLibrary(m_module) == 0) {
            return Fail(kWrongResult, "FreeLibrary failed");
        }
        // Unmapped, a thread still inside the camera would return into freed
        // code, and the camera would call handlers that are gone.
        if (GetModuleHandleW(L"Oculant.dll") == nullptr || GetModuleHandleW(L"SyUIris.dll") == nullptr) {
            return Fail(kUnmapped, "unloaded while the camera may still call it");
        }
        std::printf("free: Oculant.dll and SyUIris.dll still mapped\n");
        return 0;
    }

    int Held() {
        const auto heldCalls = Camera<int (*)()>("SySim_HeldCalls");
        if (heldCalls == nullptr) {
            return Fail(kUnmapped, "SyUIris.dll is gone");
        }
        const int held = heldCalls();
        std::printf("held: %d\n", held);
        return held == 1 ? 0 : Fail(kNotHeld, "the camera holds no call");
    }

    int Idle() {
        const auto waitIdle = Camera<int (*)(int)>("SySim_WaitIdle");
        if (waitIdle == nullptr) {
            return Fail(kUnmapped, "SyUIris.dll is gone");
        }
        const Clock::time_point start = Clock::now();
        const int idle = waitIdle(10000);
        std::printf("idle: %d after %lld ms\n", idle, MsSince(start));
        return idle == 1 ? 0 : Fail(kNotIdle, "the camera still holds a call or owes a completion");
    }

    const Library m_lib;
    const HMODULE m_module;
    oculant_reader* m_reader;
    const long long m_boundMs;
};

int Finish(int code) {
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    std::printf("main returns %d at %lld\n", code, now);
    std::fflush(stdout);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    HMODULE module = LoadLibraryW(L"Oculant.dll");
    if (module == nullptr) {
        std::printf("Oculant.dll did not load\n");
        return Finish(kNotLoaded);
    }
    Library library;
    if (!library.Load(module)) {
        std::printf("an export is missing\n");
        return Finish(kExportMissing);
    }
    const int boundMs = library.boundMs();
    oculant_reader* reader = library.create();
    if (boundMs < 0 || reader == nullptr) {
        std::printf("no call bound, or no reader\n");
        return Finish(kWrongResult);
    }
    Host host(library, module, reader, boundMs);
    for (int i = 1; i < argc; ++i) {
        const int failed = host.Run(argv[i]);
        if (failed != 0) {
            std::printf("step %s failed\n", argv[i]);
            return Finish(failed);
        }
    }
    return Finish(kExpected);
}
