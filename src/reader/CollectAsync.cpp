// oculant_collect_async: the capture's admission on the host's thread, its
// run and the host's `done` on a thread of the library's.
#include "oculant_c.h"

#include "reader/ReaderHandle.h"

#include <memory>
#include <new>
#include <thread>
#include <utility>

namespace {

// The reader whose capture's `done` this thread runs, and whether that
// `done` destroyed it.
thread_local const oculant_reader* t_doneReader = nullptr;
thread_local bool t_destroyedInDone = false;

struct AsyncCapture {
    oculant_reader* reader = nullptr;
    oculant_capture_done done = nullptr;
    void* context = nullptr;
    // Where the capture and its completion record: it outlives both.
    Oculant::CallError call;
    std::unique_ptr<Oculant::Capture> capture;
};

// What `done` is told of a capture that did not succeed.
int FailureCode(const AsyncCapture& job) {
    bool destroying = false;
    {
        const Oculant::MutexLock lock(job.reader->callsMutex);
        destroying = job.reader->destroying;
    }
    // As oculant_last_error reads once the destruction has begun.
    if (destroying) {
        return OCULANT_ERR_BUSY;
    }
    const int code = job.call.Load().code;
    // No failure reads as success.
    return code != 0 ? code : OCULANT_ERR_SDK_FAILED;
}

// The capture's thread: runs it as the blocking capture does, tells the
// host, and ends the call that the reader's destruction waits for, unless
// `done` destroyed the reader. Not noexcept: a host's runtime may end the
// thread from inside `done` by unwinding it (glibc's pthread_exit, as
// Python does at its exit), which a noexcept frame would turn into
// std::terminate.
void RunCapture(std::unique_ptr<AsyncCapture> job) {
    oculant_reader* reader = job->reader;
    const bool captured = Oculant::Recording(
        reader, job->call, [&] { return reader->op.RunCapture(std::move(job->capture)) != nullptr; });
    int code = 0;
    try {
        code = captured ? OCULANT_OK : FailureCode(*job);
    } catch (...) {
        code = OCULANT_ERR_SYSTEM; // a lock refused
    }
    // Inside `done`, oculant_last_error gives this capture's code.
    Oculant::ForgetThisThread(reader);
    Oculant::KeepForThisThread(reader, job->call);
    t_doneReader = reader;
    t_destroyedInDone = false;
    job->done(reader, captured ? 1 : 0, code, job->context);
    t_doneReader = nullptr;
    if (!t_destroyedInDone) {
        Oculant::EndCall(reader);
    }
}

// Starts the admitted capture's thread; false, with the capture ended and
// the code recorded, when none could be started.
bool StartThread(std::unique_ptr<AsyncCapture>& job) {
    AsyncCapture* started = job.get();
    try {
        std::thread worker([started] { RunCapture(std::unique_ptr<AsyncCapture>(started)); });
        // Owned by the thread from here.
        (void)job.release();
        worker.detach();
        return true;
    } catch (const std::bad_alloc&) {
        job->reader->op.Record(job->call, Oculant::IRIS_ERR_NO_MEMORY);
    } catch (...) {
        job->reader->op.Record(job->call, Oculant::IRIS_ERR_SYSTEM);
    }
    job->reader->op.AbandonCapture(std::move(job->capture));
    return false;
}

} // namespace

namespace Oculant {

bool RunningDoneOf(const oculant_reader* reader) { return t_doneReader == reader; }

void ReaderDestroyedInDone() {
    t_destroyedInDone = true;
    // Freed: a reader made later at its address is no longer this done's.
    t_doneReader = nullptr;
}

} // namespace Oculant

extern "C" int oculant_collect_async(oculant_reader* reader, int eye_mode, int timeout_sec,
                                     oculant_capture_done done, void* context) {
    Oculant::CallScope scope(reader);
    if (!scope.Admitted()) {
        return 0;
    }
    Oculant::CallError refusal;
    std::unique_ptr<AsyncCapture> job;
    const bool started = Oculant::Recording(reader, refusal, [&] {
        if (done == nullptr) {
            reader->op.Record(refusal, Oculant::IRIS_ERR_ARGUMENT);
            return false;
        }
        job = std::make_unique<AsyncCapture>();
        job->reader = reader;
        job->done = done;
        job->context = context;
        job->capture = reader->op.BeginCapture(eye_mode, timeout_sec, job->call);
        return job->capture != nullptr && StartThread(job);
    });
    if (!started) {
        // Once the capture had its own error, the refusal is recorded there.
        const bool own = job && job->call.Load().code != 0;
        Oculant::KeepForThisThread(reader, own ? job->call : refusal);
        return 0;
    }
    // The call goes on until the capture's `done` has returned.
    scope.HandOver();
    return 1;
}
