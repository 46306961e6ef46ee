// One Init or capture at a time on an operator.
#ifndef OCULANT_OPERATOR_BUSYSCOPE_H
#define OCULANT_OPERATOR_BUSYSCOPE_H

#include <atomic>

namespace Oculant {

// Takes the flag for the scope's life, unless another scope holds it.
class BusyScope {
  public:
    explicit BusyScope(std::atomic<bool>& busy) : m_busy(busy), m_held(!busy.exchange(true)) {}
    ~BusyScope() {
        if (m_held) {
            m_busy.store(false);
        }
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    // False when another Init or capture was already running.
    bool Held() const { return m_held; }

  private:
    std::atomic<bool>& m_busy;
    const bool m_held;
};

} // namespace Oculant

#endif // OCULANT_OPERATOR_BUSYSCOPE_H
