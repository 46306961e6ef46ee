// From the moment the camera calls the completion handler to the moment
// CollectIris returns, against a bare condition-variable notify-to-wake
// between two threads. A third chain, the bare shape of this design (a
// std::async worker woken through a condition variable, its caller blocked on
// the future), shows what the design itself costs on top of one wake-up; a
// fourth, that chain with the two image checks a successful completion must
// make before it wakes anyone, shows what of the rest is theirs.
#include "figures.h"
#include "lean_camera.h"

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

constexpr int kDelayMs = 1;

// A thread like the camera's: it sleeps until the time it was armed for,
// then sets a flag under a mutex and notifies, noting when it began.
class Notifier {
  public:
    Notifier() : m_thread([this] { Run(); }) {}
    ~Notifier() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_armed.notify_all();
        m_thread.join();
    }
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    void Arm(bench::Clock::duration delay, bool checkImages = false) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_checkImages = checkImages;
        m_due = bench::Clock::now() + delay;
        m_pending = true;
        m_done = false;
        m_armed.notify_all();
    }

    // Blocks until notified; gives the moment the notifier began.
    bench::Clock::time_point Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_doneCond.wait(lock, [this] { return m_done; });
        return m_notifiedAt;
    }

  private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_armed.wait(lock, [this] { return m_pending || m_quit; });
            if (m_quit) {
                return;
            }
            m_pending = false;
            const bench::Clock::time_point due = m_due;
            while (!m_quit && bench::Clock::now() < due) {
                m_armed.wait_until(lock, due);
            }
            m_notifiedAt = bench::Clock::now();
            if (m_checkImages) {
                benchmark::DoNotOptimize(bench::CheckImage(bench::ImageFile(true)));
                benchmark::DoNotOptimize(bench::CheckImage(bench::ImageFile(false)));
            }
            m_done = true;
            m_doneCond.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_armed;
    std::condition_variable m_doneCond;
    bench::Clock::time_point m_due{};
    bench::Clock::time_point m_notifiedAt{};
    bool m_pending = false;
    bool m_checkImages = false;
    bool m_done = false;
    bool m_quit = false;
    std::thread m_thread;
};

double SinceCompletion(bench::Clock::time_point end) {
    const auto handlerCalled = bench::Clock::time_point(std::chrono::nanoseconds(SySim_LastCompletionTime()));
    return bench::Microseconds(end - handlerCalled);
}

void BM_WakeUp(benchmark::State& state) {
    bench::LeanCamera camera(SYSIM_COMPLETION_ASYNC, kDelayMs);
    if (!camera.Ready(state)) {
        return;
    }
    Notifier notifier;
    Oculant::IrisDataInfo info;
    std::vector<double> floors, designs, checking, captures;
    for (auto _ : state) {
        notifier.Arm(std::chrono::milliseconds(kDelayMs));
        const auto notified = notifier.Wait();
        floors.push_back(bench::Microseconds(bench::Clock::now() - notified));

        for (const bool checkImages : {false, true}) {
            notifier.Arm(std::chrono::milliseconds(kDelayMs), checkImages);
            std::future<bench::Clock::time_point> worker =
                std::async(std::launch::async, [&notifier] { return notifier.Wait(); });
            const auto workerNotified = worker.get();
            (checkImages ? checking : designs)
                .push_back(bench::Microseconds(bench::Clock::now() - workerNotified));
        }

        if (!camera.Reader().CollectIris(info, Oculant::EYE_BOTH, 20)) {
            state.SkipWithError("a capture failed");
            return;
        }
        captures.push_back(SinceCompletion(bench::Clock::now()));
    }
    const double floor50 = bench::Percentile(floors, 50);
    const double floor99 = bench::Percentile(floors, 99);
    const double design50 = bench::Percentile(designs, 50);
    const double checking50 = bench::Percentile(checking, 50);
    const double checking99 = bench::Percentile(checking, 99);
    const double capture50 = bench::Percentile(captures, 50);
    const double capture99 = bench::Percentile(captures, 99);
    state.counters["capture_p50_us"] = capture50;
    state.counters["floor_p50_us"] = floor50;
    bench::Publish("wake50", {"2. wake-up, handler called to CollectIris returned (median)", "us", capture50,
                              "condition-variable notify to wake", floor50, "ratio <= 1.2",
                              capture50 <= 1.2 * floor50});
    bench::Publish("wake99", {"2. wake-up (99th percentile)", "us", capture99, "notify to wake, 99th",
                              floor99, "ratio <= 1.2", capture99 <= 1.2 * floor99});
    bench::Publish("wake50design", {"2. wake-up (median), against the design's bare chain", "us", capture50,
                                    "notify, async worker returns, future", design50, "ratio <= 1.25",
                                    capture50 <= 1.25 * design50});
    bench::Publish("wake50checks", {"2. wake-up (median), against that chain with the image checks", "us",
                                    capture50, "the chain, two image checks before the notify", checking50,
                                    "ratio <= 1.25", capture50 <= 1.25 * checking50});
    bench::Publish("wake99checks", {"2. wake-up (99th percentile), against that chain with the image checks",
                                    "us", capture99, "the chain with the checks, 99th", checking99,
                                    "ratio <= 1.25", capture99 <= 1.25 * checking99});
}

} // namespace

BENCHMARK(BM_WakeUp)->Unit(benchmark::kMicrosecond)->Iterations(1000);
