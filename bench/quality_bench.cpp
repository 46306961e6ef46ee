// The whole quality report of one 640 x 480 simulated eye, against the floor
// of any assessment: one pass over the same pixels, their histogram. The
// two alternate, so drift on a busy machine falls on both alike; the
// allocations counted during the assessments are reported with it.
#include "allocation_counter.h"
#include "figures.h"
#include "quality/IrisQuality.h"

#include "SimEye.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// The floor: every pixel read once, into a histogram.
std::uint32_t Histogram(const Oculant::quality::GreyImage& image, std::array<std::uint32_t, 256>& counts) {
    counts.fill(0);
    for (const std::uint8_t p : image.pixels) {
        ++counts[p];
    }
    return counts[128];
}

void BM_QualityReport(benchmark::State& state) {
    Oculant::quality::GreyImage image;
    image.width = sim::kImageWidth;
    image.height = sim::kImageHeight;
    image.pixels = sim::DrawEye(sim::DefaultEye(true));
    Oculant::quality::Report report;
    if (Oculant::quality::Assess(image, report) != Oculant::quality::Outcome::Ok) {
        state.SkipWithError("the simulated eye gives no report");
        return;
    }
    std::array<std::uint32_t, 256> counts{};
    std::vector<double> floors, reports;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const auto start = bench::Clock::now();
        benchmark::DoNotOptimize(Histogram(image, counts));
        const auto floorEnd = bench::Clock::now();
        const std::uint64_t before = bench::AllocationCount();
        benchmark::DoNotOptimize(Oculant::quality::Assess(image, report));
        allocations += bench::AllocationCount() - before;
        const auto end = bench::Clock::now();
        benchmark::DoNotOptimize(report.overall);
        floors.push_back(bench::Microseconds(floorEnd - start));
        reports.push_back(bench::Microseconds(end - floorEnd));
    }
    const double floor = bench::Percentile(floors, 50);
    const double whole = bench::Percentile(reports, 50);
    state.counters["report_us"] = whole;
    state.counters["floor_us"] = floor;
    state.counters["allocations"] = static_cast<double>(allocations);
    bench::Publish("quality_report",
                   {"7. quality report of a 640 x 480 eye (median; " +
                        bench::Number(static_cast<double>(allocations)) + " allocations in all its runs)",
                    "us", whole, "its histogram, one pass over the pixels", floor,
                    "ratio <= 30, no allocation", whole <= 30 * floor && allocations == 0});
}

} // namespace

BENCHMARK(BM_QualityReport)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
