// A capture with a time-out of 1 s that the camera never completes: how long
// after 1 s CollectIris returns, against a bare condition-variable wait of
// 1 s that nobody notifies.
#include "figures.h"
#include "lean_camera.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

// Signed on purpose of the minimum check: 1.0003 s gives 0.3 ms, while an early return after
// 0.9999 s gives -0.1 ms.
double OvershootMs(bench::Clock::duration elapsed) {
    return std::chrono::duration<double, std::milli>(elapsed - std::chrono::seconds(1)).count();
}

void BM_TimeoutPrecision(benchmark::State& state) {
    bench::LeanCamera camera(SYSIM_COMPLETION_NEVER, 0);
    if (!camera.Ready(state)) {
        return;
    }
    Oculant::IrisDataInfo info;
    std::mutex mutex;
    std::condition_variable cond;
    const bool never = false;
    std::vector<double> floors, captures;
    for (auto _ : state) {
        {
            // The lock is taken before the clock starts, and this scope releases it before the
            // capture is timed.
            std::unique_lock<std::mutex> lock(mutex);
            const auto start = bench::Clock::now();
            // The predicate stays false, so a spurious wake-up goes back to waiting and only the
            // deadline ends the wait.
            cond.wait_for(lock, std::chrono::seconds(1), [&] { return never; });
            floors.push_back(OvershootMs(bench::Clock::now() - start));
        }
        const auto start = bench::Clock::now();
        const bool captured = camera.Reader().CollectIris(info, Oculant::EYE_BOTH, 1);
        captures.push_back(OvershootMs(bench::Clock::now() - start));
        // A capture that failed for another reason would leave a meaningless sample, so the
        // benchmark stops before publishing.
        if (captured || camera.Reader().GetLastErrorCode() != Oculant::IRIS_ERR_TIMEOUT) {
            state.SkipWithError("the capture did not time out");
            return;
        }
    }
    // Dereferencing the result needs at least one sample, which the fixed iteration count
    // provides.
    const double earliest = *std::min_element(captures.begin(), captures.end());
    const double median = bench::Percentile(captures, 50);
    // With 8 samples, 100 percent picks rank 8, the largest, and the median above is rank 4, not a
    // mean of the middle two.
    const double worst = bench::Percentile(captures, 100);
    state.counters["overshoot_p50_ms"] = median;
    bench::Publish("timeout50",
                   {"4. time-out of 1 s, overshoot (median)", "ms", median, "bare wait_for of 1 s",
                    bench::Percentile(floors, 50), "< 2 ms", median < 2});
    bench::Publish("timeout100",
                   {"4. time-out of 1 s, overshoot (maximum)", "ms", worst, "bare wait_for, maximum",
                    bench::Percentile(floors, 100), "< 2 ms", worst < 2});
    // The empty floor text makes the table show dashes for floor and ratio.
    bench::Publish("timeoutmin", {"4. time-out of 1 s, overshoot (minimum)", "ms", earliest, "", 0,
                                  ">= 0: never early", earliest >= 0});
}

} // namespace

// Each iteration waits about 1 s twice, so 8 of them take some 16 s.
BENCHMARK(BM_TimeoutPrecision)->Unit(benchmark::kMillisecond)->Iterations(8);
