// A capture through the C interface against the same capture through the
// class, both eyes, completed inside the enroll call; the C side also reads
// both paths, as its host must. Only one reader per process receives the
// camera's completions, so the two take turns in blocks rather than capture
// by capture; the blocks alternate, so drift falls on both alike.
#include "figures.h"
#include "lean_camera.h"
#include "oculant_c.h"

#include <memory>
#include <vector>

namespace {

constexpr int kBlock = 100;

// Times kBlock calls of `capture`; false as soon as one fails.
template <class Capture> bool TimeBlock(std::vector<double>& samples, Capture capture) {
    for (int i = 0; i < kBlock; ++i) {
        const auto start = bench::Clock::now();
        const bool ok = capture();
        samples.push_back(bench::Microseconds(bench::Clock::now() - start));
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool ClassBlock(std::vector<double>& samples) {
    bench::LeanCamera camera(SYSIM_COMPLETION_INLINE, 0);
    Oculant::IrisDataInfo info;
    return TimeBlock(samples, [&] { return camera.Reader().CollectIris(info, Oculant::EYE_BOTH, 20); });
}

bool CBlock(std::vector<double>& samples) {
    bench::PrepareLeanCamera(SYSIM_COMPLETION_INLINE, 0);
    const std::unique_ptr<oculant_reader, void (*)(oculant_reader*)> reader(oculant_reader_create(),
                                                                            oculant_reader_destroy);
    if (reader == nullptr || oculant_init(reader.get(), 0) != 1) {
        return false;
    }
    char left[4096];
    char right[4096];
    const bool ok = TimeBlock(samples, [&] {
        return oculant_collect(reader.get(), OCULANT_EYE_BOTH, 20) == 1 &&
               oculant_image_path_utf8(reader.get(), OCULANT_EYE_LEFT, left, sizeof left) > 0 &&
               oculant_image_path_utf8(reader.get(), OCULANT_EYE_RIGHT, right, sizeof right) > 0;
    });
    SySim_WaitIdle(10000);
    return ok;
}

void BM_CInterfaceAgainstTheClass(benchmark::State& state) {
    std::vector<double> viaC;
    std::vector<double> viaClass;
    for (auto _ : state) {
        if (!ClassBlock(viaClass) || !CBlock(viaC)) {
            state.SkipWithError("a capture failed");
            return;
        }
    }
    const double c = bench::Percentile(viaC, 50);
    const double cpp = bench::Percentile(viaClass, 50);
    state.counters["c_us"] = c;
    state.counters["class_us"] = cpp;
    bench::Publish("c_interface",
                   {"6. capture through the C interface, both paths read (median)", "us", c,
                    "the same capture through the class", cpp, "ratio <= 1.05", c <= 1.05 * cpp});
}

} // namespace

BENCHMARK(BM_CInterfaceAgainstTheClass)->Unit(benchmark::kMicrosecond)->Iterations(30);
