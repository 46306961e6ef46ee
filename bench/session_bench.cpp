// A long session: 100,000 captures in one process. Resident memory before
// and after, and the allocations each capture makes. The simulated camera's
// own allocations, counted by driving it alone with the same calls, are
// taken off, so the figure is the library's.
#include "allocation_counter.h"
#include "figures.h"
#include "lean_camera.h"
#include "params/ParamDocuments.h"

#include <unistd.h>

#include <fstream>

namespace {

constexpr int kCaptures = 100000;
constexpr int kProbes = 1000;

double ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

int Ignore(void*, const unsigned char*, int, int, int) { return 0; }

// What the camera allocates for one capture's calls, with nobody's handler.
double CameraAllocations() {
    const std::string camera = Oculant::BuildCameraParams();
    const std::string iris = Oculant::BuildIrisParams();
    Sykean_SetEnrollBothCallBack(Ignore);
    const std::uint64_t before = bench::AllocationCount();
    for (int i = 0; i < kProbes; ++i) {
        Sykean_SetCameraParams(0, camera.c_str());
        Sykean_SetIrisParams(iris.c_str());
        Sykean_EnrollBothIris("123");
    }
    return static_cast<double>(bench::AllocationCount() - before) / kProbes;
}

double WorkerAllocations() {
    const std::uint64_t before = bench::AllocationCount();
    for (int i = 0; i < kProbes; ++i) {
        benchmark::DoNotOptimize(bench::BareWorker());
    }
    return static_cast<double>(bench::AllocationCount() - before) / kProbes;
}

void BM_LongSession(benchmark::State& state) {
    bench::LeanCamera camera(SYSIM_COMPLETION_INLINE, 0);
    if (!camera.Ready(state)) {
        return;
    }
    const double cameraShare = CameraAllocations();
    const double worker = WorkerAllocations();
    Oculant::IrisDataInfo info;
    // Registers the library's handlers again, and makes the one-time
    // allocations of a first capture before anything is counted.
    if (!camera.Reader().InitIris(0) || !camera.Reader().CollectIris(info, Oculant::EYE_BOTH, 20)) {
        state.SkipWithError("the first capture failed");
        return;
    }
    double before = 0, after = 0, perCapture = 0;
    for (auto _ : state) {
        before = ResidentKiB();
        const std::uint64_t allocations = bench::AllocationCount();
        for (int i = 0; i < kCaptures; ++i) {
            if (!camera.Reader().CollectIris(info, Oculant::EYE_BOTH, 20)) {
                state.SkipWithError("a capture failed");
                return;
            }
        }
        perCapture = static_cast<double>(bench::AllocationCount() - allocations) / kCaptures;
        after = ResidentKiB();
    }
    // The worker, the two texts and the two image paths of a both-eye capture.
    const double needed = worker + 2 + 2;
    // What std::async allocates here: its shared state, the result in it, its thread.
    const std::string workerWhat = worker == 3 ? "std::async's shared state, its result, its thread"
                                               : "the worker's " + bench::Number(worker);
    const double library = perCapture - cameraShare;
    state.counters["rss_growth_kib"] = after - before;
    state.counters["allocations_per_capture"] = library;
    bench::Publish("rss", {"5. 100,000 captures, resident memory growth (" +
                               std::to_string(static_cast<long>(before)) + " KiB before)",
                           "KiB", after - before, "", 0, "< 256 KiB", after - before < 256});
    bench::Publish("allocations",
                   {"5. allocations per capture, the library's (" + bench::Number(perCapture) +
                        " in all, the camera's " + bench::Number(cameraShare) + ")",
                    "", library,
                    workerWhat + "; the camera text, the iris text; the left path, the right path", needed,
                    "<= floor", library <= needed + 0.01});
}

} // namespace

BENCHMARK(BM_LongSession)->Unit(benchmark::kSecond)->Iterations(1);
