// One Init or capture at a time on an operator.
#ifndef OCULANT_OPERATOR_BUSYSCOPE_H
#define OCULANT_OPERATOR_BUSYSCOPE_H

#include <atomic>
#include <utility>

namespace Oculant {

// Takes the flag for the scope's life, unless another scope holds it. A
// moved scope hands its hold over: a capture admitted on the host's thread
// may run on another.
class BusyScope {
  public:
    explicit BusyScope(std::atomic<bool>& busy) : m_busy(&busy), m_held(!busy.exchange(true)) {}
    BusyScope(BusyScope&& other) noexcept
        : m_busy(other.m_busy), m_held(std::exchange(other.m_held, false)) {}
    ~BusyScope() {
        if (m_held) {
            m_busy->store(false);
        }
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    BusyScope& operator=(BusyScope&&) = delete;

    // False when another Init or capture was already running.
    bool Held() const { return m_held; }

  private:
    std::atomic<bool>* m_busy;
    bool m_held;
};

} // namespace Oculant

#endif // OCULANT_OPERATOR_BUSYSCOPE_H
