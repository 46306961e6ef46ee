// oculant_collect_async: the capture's admission and start on the host's
// thread, the host's `done` at its end, on the capture's own thread.
#include "oculant_c.h"

#include "reader/ReaderHandle.h"

#include <memory>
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

// The capture's end, on the thread that ran it (or that ended it once an
// SDK call of it was given up): tells the host, and ends the call that the
// reader's destruction waits for, unless `done` destroyed the reader. Not
// noexcept: a host's runtime may end the thread from inside `done` by
// unwinding it (glibc's pthread_exit, as Python does at its exit), which a
// noexcept frame would turn into std::terminate.
void Ended(AsyncCapture& job, const Oculant::CaptureEnd& end) {
    oculant_reader* reader = job.reader;
    // What the capture threw, recorded as the blocking capture's would be.
    if (end.error) {
        Oculant::Recording(reader, job.call, [&end]() -> bool { std::rethrow_exception(end.error); });
    }
    const bool captured = end.captured != nullptr;
    int code = 0;
    try {
        code = captured ? OCULANT_OK : FailureCode(job);
    } catch (...) {
        code = OCULANT_ERR_SYSTEM; // a lock refused
    }
    // Inside `done`, oculant_last_error gives this capture's code.
    Oculant::ForgetThisThread(reader);
    Oculant::KeepForThisThread(reader, job.call);
    t_doneReader = reader;
    t_destroyedInDone = false;
    job.done(reader, captured ? 1 : 0, code, job.context);
    t_doneReader = nullptr;
    if (!t_destroyedInDone) {
        Oculant::EndCall(reader);
    }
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
    std::shared_ptr<AsyncCapture> job;
    const bool started = Oculant::Recording(reader, refusal, [&] {
        if (done == nullptr) {
            reader->op.Record(refusal, Oculant::IRIS_ERR_ARGUMENT);
            return false;
        }
        job = std::make_shared<AsyncCapture>();
        job->reader = reader;
        job->done = done;
        job->context = context;
        std::unique_ptr<Oculant::Capture> capture = reader->op.BeginCapture(eye_mode, timeout_sec, job->call);
        if (capture == nullptr) {
            return false;
        }
        reader->op.StartCapture(std::move(capture),
                                [job](const Oculant::CaptureEnd& end) { Ended(*job, end); });
        return true;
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
