// The one reader that the camera's completions reach. The handlers carry no
// context, so the process has one registration: the first reader
// constructed, while it exists.
#ifndef OCULANT_OPERATOR_REGISTRATION_H
#define OCULANT_OPERATOR_REGISTRATION_H

#include "common/Mutex.h"

#include <atomic>
#include <cstdint>

namespace Oculant {

// `Reader` is the registered type; the registration owns none of them.
template <class Reader> class Registration {
  public:
    explicit Registration(std::atomic<Reader*>& active) : m_active(active) {}
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    // Registers `reader` if no reader is registered; then `takeOver` gets
    // what the camera still owed a destroyed reader. False when another
    // reader holds the registration.
    template <class TakeOver> bool Register(Reader* reader, TakeOver takeOver) {
        const MutexLock lock(m_mutex);
        Reader* expected = nullptr;
        if (!m_active.compare_exchange_strong(expected, reader)) {
            return false;
        }
        takeOver(m_orphaned);
        m_orphaned = 0;
        return true;
    }

    // Drops the registration if `reader` holds it, once no completion works
    // on it; `handOver()` says what the camera still owes it. False when
    // `reader` was not registered.
    template <class HandOver> bool Unregister(Reader* reader, HandOver handOver) {
        const MutexLock lock(m_mutex);
        Reader* expected = reader;
        if (!m_active.compare_exchange_strong(expected, nullptr)) {
            return false;
        }
        m_orphaned = handOver();
        return true;
    }

    // A completion, or an enrollment withdrawn: `onReader` runs on the
    // registered reader, which stays registered until it returns. With no
    // reader registered, it takes one off what a destroyed reader was owed.
    template <class OnReader> void Settle(OnReader onReader) {
        const MutexLock lock(m_mutex);
        Reader* reader = m_active.load();
        if (reader == nullptr) {
            m_orphaned -= m_orphaned > 0 ? 1 : 0;
            return;
        }
        onReader(*reader);
    }

    // What a destroyed reader was owed that no reader has taken over.
    std::uint64_t Orphaned() const {
        const MutexLock lock(m_mutex);
        return m_orphaned;
    }

  private:
    std::atomic<Reader*>& m_active; // written under m_mutex, read anywhere
    std::uint64_t m_orphaned OCULANT_GUARDED_BY(m_mutex) = 0;

  public:
    // Held by every call above for its whole work.
    mutable Mutex m_mutex;
};

} // namespace Oculant

#endif // OCULANT_OPERATOR_REGISTRATION_H
