// A mutex the thread-safety analysis knows, and its scoped lock, after
// leveldb's port::Mutex and MutexLock: std::mutex and std::unique_lock
// underneath, so a std::condition_variable waits with them as usual.
#ifndef OCULANT_COMMON_MUTEX_H
#define OCULANT_COMMON_MUTEX_H

#include "ThreadAnnotations.h"

#include <mutex>

namespace Oculant {

class OCULANT_CAPABILITY("mutex") Mutex {
  public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

  private:
    friend class MutexLock;
    std::mutex m_mutex;
};

// Holds `mutex` for its scope; Unlock and Lock let it go and take it again
// inside the scope (around an SDK call, say).
class OCULANT_SCOPED_CAPABILITY MutexLock {
  public:
    explicit MutexLock(Mutex& mutex) OCULANT_ACQUIRE(mutex) : m_lock(mutex.m_mutex) {}
    ~MutexLock() OCULANT_RELEASE() {}
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void Unlock() OCULANT_RELEASE() { m_lock.unlock(); }
    void Lock() OCULANT_ACQUIRE() { m_lock.lock(); }

    // What a std::condition_variable waits with: it lets the mutex go while
    // it waits, and holds it again when it returns.
    std::unique_lock<std::mutex>& ForWait() { return m_lock; }

  private:
    std::unique_lock<std::mutex> m_lock;
};

} // namespace Oculant

#endif // OCULANT_COMMON_MUTEX_H
