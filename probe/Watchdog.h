// Bounds every SDK call: one that has not returned by its deadline is
// reported, with what was seen before it, and the process ends, since
// nothing can take back a thread stuck inside the SDK.
#ifndef OCULANT_PROBE_WATCHDOG_H
#define OCULANT_PROBE_WATCHDOG_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace probe {

class Watchdog {
  public:
    // `onHang` runs on the watchdog's thread with the call's name, while the
    // calling thread is still inside it, and must not return.
    using OnHang = std::function<void(const std::string& call)>;

    explicit Watchdog(OnHang onHang);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Runs `call` (named `name`), watched for `limit`.
    template <class Call> auto Guard(const char* name, std::chrono::milliseconds limit, Call call) {
        Begin(name, limit);
        auto result = call();
        End();
        return result;
    }

    // The slowest call so far and how long it took.
    std::string SlowestCall() const;
    std::chrono::milliseconds SlowestTime() const;

  private:
    void Begin(const char* name, std::chrono::milliseconds limit);
    void End();
    void Watch();

    OnHang m_onHang;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    const char* m_call = nullptr;                     // guarded by m_mutex; null between calls
    std::chrono::steady_clock::time_point m_began;    // guarded by m_mutex
    std::chrono::steady_clock::time_point m_deadline; // guarded by m_mutex
    std::string m_slowest;                            // guarded by m_mutex
    std::chrono::milliseconds m_slowestTime{0};       // guarded by m_mutex
    bool m_stopping = false;                          // guarded by m_mutex
    std::thread m_thread;                             // started last, joined first
};

} // namespace probe

#endif
