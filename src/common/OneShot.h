// A value handed from one thread to another once: set by one, waited for
// by the other.
#ifndef OCULANT_COMMON_ONESHOT_H
#define OCULANT_COMMON_ONESHOT_H

#include "Mutex.h"

#include <chrono>
#include <condition_variable>
#include <optional>
#include <utility>

namespace Oculant {

template <class Value> class OneShot {
  public:
    // Notified under the lock: once the waiter sees the value it may free
    // this, so nothing here may touch it after the lock is released.
    void Set(Value value) {
        const MutexLock lock(m_mutex);
        m_value.emplace(std::move(value));
        m_set.notify_all();
    }

    // Waits for the value without a time-out: whoever sets it is bound. In
    // slices, each looking again: under Wine the MinGW runtime's condition
    // variable was seen to miss a notification (about one hand-over in a
    // thousand, the value set and its waiter never woken).
    Value Wait() {
        MutexLock lock(m_mutex);
        while (!m_set.wait_for(lock.ForWait(), kLookAgain,
                               [this]() OCULANT_REQUIRES(m_mutex) { return m_value.has_value(); })) {
        }
        return std::move(*m_value);
    }

  private:
    static constexpr std::chrono::milliseconds kLookAgain{50};
    Mutex m_mutex;
    std::condition_variable m_set;
    std::optional<Value> m_value OCULANT_GUARDED_BY(m_mutex);
};

} // namespace Oculant

#endif // OCULANT_COMMON_ONESHOT_H
