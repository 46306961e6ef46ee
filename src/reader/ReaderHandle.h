// The C interface's reader handle: the operator, the calls in progress that
// its destruction waits for, and each host thread's latest code.
#ifndef OCULANT_READER_READERHANDLE_H
#define OCULANT_READER_READERHANDLE_H

#include "common/Mutex.h"
#include "oculant_c.h"
#include "operator/C308Operator.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <thread>

struct oculant_reader {
    Oculant::C308Operator op;

    // The calls in progress on this reader, which its destruction waits
    // for; once it has begun, no call is let in. An asynchronous capture
    // counts as one until its `done` has returned.
    mutable Oculant::Mutex callsMutex;
    mutable std::condition_variable callsEnded;
    mutable int calls OCULANT_GUARDED_BY(callsMutex) = 0;
    mutable bool destroying OCULANT_GUARDED_BY(callsMutex) = false;

    // Each host thread's latest code on this reader, with the order in
    // which the threads recorded theirs. No word reaches the library when a
    // thread ends, so the table keeps the latest kThreadCodes threads'
    // entries; a host that makes a thread per capture cannot grow it without
    // end.
    struct ThreadCode {
        Oculant::RecordedError error;
        std::uint64_t order = 0;
    };
    static constexpr std::size_t kThreadCodes = 256;
    mutable Oculant::Mutex codesMutex;
    std::map<std::thread::id, ThreadCode> codes OCULANT_GUARDED_BY(codesMutex);
    std::uint64_t recorded OCULANT_GUARDED_BY(codesMutex) = 0;
};

namespace Oculant {

// One call in progress on a reader, for its destruction to wait for. Not
// admitted once the reader is being destroyed.
class CallScope {
  public:
    explicit CallScope(const oculant_reader* reader) noexcept;
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    bool Admitted() const { return m_admitted; }
    // The call goes on past this scope, on another thread, which ends it
    // with EndCall.
    void HandOver() { m_admitted = false; }

  private:
    const oculant_reader* m_reader;
    bool m_admitted = false;
};

// Ends a call that a CallScope handed over.
void EndCall(const oculant_reader* reader);

// The calling thread's latest code on the reader.
RecordedError ThisThreadsCode(const oculant_reader* reader);
// Keeps the call's code as the calling thread's; a call that recorded
// nothing leaves it as it was.
void KeepForThisThread(oculant_reader* reader, const CallError& call) noexcept;
// The calling thread has no code on the reader from here: a capture's thread
// may have the number of one that ended.
void ForgetThisThread(oculant_reader* reader) noexcept;

// Runs `call`, which records into `error`: its result, or false with the
// code of what it threw recorded.
template <class Call> bool Recording(oculant_reader* reader, CallError& error, Call call) noexcept {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        reader->op.Record(error, IRIS_ERR_NO_MEMORY);
    } catch (...) {
        // std::system_error from a thread or a lock. (The one other throw, a
        // client key past 4 GiB, no environment can hold.)
        reader->op.Record(error, IRIS_ERR_SYSTEM);
    }
    return false;
}

// Whether the calling thread is running the `done` of one of the reader's
// asynchronous captures, whose call ends only once `done` returns; and,
// there, that `done` destroyed the reader (CollectAsync.cpp).
bool RunningDoneOf(const oculant_reader* reader);
void ReaderDestroyedInDone();

} // namespace Oculant

#endif // OCULANT_READER_READERHANDLE_H
