// A whole capture when the camera completes inside its enroll call, against
// the floor of this design: one std::async worker that takes a mutex, finds
// the flag already set and returns. A third run adds to that worker the two
// image checks every successful capture must make, to show what of the gap
// is theirs. The three alternate, so drift on a busy machine falls on all
// alike.
#include "figures.h"
#include "lean_camera.h"

#include <future>

namespace {

bool WorkerCheckingImages() {
    const std::string& left = bench::ImageFile(true);
    const std::string& right = bench::ImageFile(false);
    std::future<bool> run =
        std::async(std::launch::async, [&] { return bench::CheckImage(left) && bench::CheckImage(right); });
    return run.get();
}

void BM_CaptureOverhead(benchmark::State& state) {
    bench::LeanCamera camera(SYSIM_COMPLETION_INLINE, 0);
    if (!camera.Ready(state)) {
        return;
    }
    Oculant::IrisDataInfo info;
    std::vector<double> floors, checking, captures;
    for (auto _ : state) {
        const auto start = bench::Clock::now();
        benchmark::DoNotOptimize(bench::BareWorker());
        const auto floorEnd = bench::Clock::now();
        benchmark::DoNotOptimize(WorkerCheckingImages());
        const auto checkEnd = bench::Clock::now();
        const bool captured = camera.Reader().CollectIris(info, Oculant::EYE_BOTH, 20);
        const auto end = bench::Clock::now();
        if (!captured) {
            state.SkipWithError("a capture failed");
            return;
        }
        floors.push_back(bench::Microseconds(floorEnd - start));
        checking.push_back(bench::Microseconds(checkEnd - floorEnd));
        captures.push_back(bench::Microseconds(end - checkEnd));
    }
    const double floor = bench::Percentile(floors, 50);
    const double withChecks = bench::Percentile(checking, 50);
    const double capture = bench::Percentile(captures, 50);
    state.counters["capture_us"] = capture;
    state.counters["floor_us"] = floor;
    bench::Publish("capture",
                   {"1. capture, both eyes, completed in the enroll call (median)", "us", capture,
                    "std::async worker, mutex, flag set", floor, "ratio <= 1.25", capture <= 1.25 * floor});
    bench::Publish("capture_checks",
                   {"1. the same capture (median)", "us", capture, "that worker checking the two image files",
                    withChecks, "ratio <= 1.25", capture <= 1.25 * withChecks});
}

} // namespace

BENCHMARK(BM_CaptureOverhead)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
