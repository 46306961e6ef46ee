// A value handed from one thread to another once: set by one, waited for
// by the other.
#ifndef OCULANT_COMMON_ONESHOT_H
#define OCULANT_COMMON_ONESHOT_H

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace Oculant {

template <class Value> class OneShot {
  public:
    // Notified under the lock: once the waiter sees the value it may free
    // this, so nothing here may touch it after the lock is released.
    void Set(Value value) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_value.emplace(std::move(value));
        m_set.notify_all();
    }

    // Waits for the value without a time-out: whoever sets it is bound.
    Value Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_set.wait(lock, [this] { return m_value.has_value(); });
        return std::move(*m_value);
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_set;
    std::optional<Value> m_value; // m_mutex
};

} // namespace Oculant

#endif // OCULANT_COMMON_ONESHOT_H
