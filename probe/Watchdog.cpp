#include "Watchdog.h"

namespace probe {

Watchdog::Watchdog(OnHang onHang) : m_onHang(std::move(onHang)), m_thread([this] { Watch(); }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void Watchdog::Begin(const char* name, std::chrono::milliseconds limit) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_call = name;
        m_began = std::chrono::steady_clock::now();
        m_deadline = m_began + limit;
    }
    m_changed.notify_all();
}

// Blocks for good when the watchdog has already fired: the process is
// ending, and what was seen must not change under its report.
void Watchdog::End() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_began);
    if (m_slowest.empty() || took > m_slowestTime) {
        m_slowest = m_call;
        m_slowestTime = took;
    }
    m_call = nullptr;
}

std::string Watchdog::SlowestCall() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_slowest;
}

std::chrono::milliseconds Watchdog::SlowestTime() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_slowestTime;
}

void Watchdog::Watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        if (m_call == nullptr) {
            m_changed.wait(lock);
        } else if (std::chrono::steady_clock::now() < m_deadline) {
            m_changed.wait_until(lock, m_deadline);
        } else {
            // Still holding the lock: End() waits, so the calling thread
            // records nothing more.
            m_onHang(m_call);
        }
    }
}

} // namespace probe
