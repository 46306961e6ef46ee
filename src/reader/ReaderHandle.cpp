#include "reader/ReaderHandle.h"

namespace Oculant {

CallScope::CallScope(const oculant_reader* reader) noexcept : m_reader(reader) {
    if (m_reader == nullptr) {
        return;
    }
    try {
        const Oculant::MutexLock lock(m_reader->callsMutex);
        m_admitted = !m_reader->destroying;
        m_reader->calls += m_admitted ? 1 : 0;
    } catch (...) {
        m_admitted = false;
    }
}

CallScope::~CallScope() {
    if (m_admitted) {
        EndCall(m_reader);
    }
}

void EndCall(const oculant_reader* reader) {
    // A failed lock here would leave the destruction waiting for good:
    // std::mutex::lock throws only on a corrupt mutex, so none is caught.
    const Oculant::MutexLock lock(reader->callsMutex);
    --reader->calls;
    if (reader->destroying) {
        // Under the lock: the waiter frees the reader once the count is
        // what it waits for (0, or 1 inside a capture's `done`).
        reader->callsEnded.notify_all();
    }
}

RecordedError ThisThreadsCode(const oculant_reader* reader) {
    const Oculant::MutexLock lock(reader->codesMutex);
    const auto found = reader->codes.find(std::this_thread::get_id());
    return found == reader->codes.end() ? RecordedError{} : found->second.error;
}

void KeepForThisThread(oculant_reader* reader, const CallError& call) noexcept {
    const RecordedError error = call.Load();
    if (error.code == 0) {
        return;
    }
    try {
        const Oculant::MutexLock lock(reader->codesMutex);
        auto& codes = reader->codes;
        const std::thread::id self = std::this_thread::get_id();
        if (codes.size() >= oculant_reader::kThreadCodes && codes.count(self) == 0) {
            // The thread that recorded longest ago gives its place.
            auto oldest = codes.begin();
            for (auto entry = codes.begin(); entry != codes.end(); ++entry) {
                oldest = entry->second.order < oldest->second.order ? entry : oldest;
            }
            codes.erase(oldest);
        }
        codes[self] = {error, ++reader->recorded};
    } catch (...) {
        // Out of memory for the thread's entry: the reader's code has it.
    }
}

void ForgetThisThread(oculant_reader* reader) noexcept {
    try {
        const Oculant::MutexLock lock(reader->codesMutex);
        reader->codes.erase(std::this_thread::get_id());
    } catch (...) {
        // A lock refused: the entry, if any, stays.
    }
}

} // namespace Oculant
