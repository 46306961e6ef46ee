// Building both parameter documents of one push, against JsonCpp's
// FastWriter building the same two texts the same way: each from its table,
// at each push, the key read from the setting each time. Batches of each
// alternate. The allocations of each are counted too.
#include "allocation_counter.h"
#include "figures.h"
#include "params/ParamDocuments.h"

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// Pairs of documents built between two clock readings, enough to make the cost of reading the
// clock and the counter negligible.
constexpr int kBatch = 1000;

// JsonCpp's FastWriter is deprecated, and it is the writer being compared.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
std::pair<std::string, std::string> JsonCppDocuments() {
    Json::FastWriter writer;
    // FastWriter otherwise ends each text with a newline, which the comparison in BM_Documents
    // would see as a difference.
    writer.omitEndingLineFeed();
    Json::Value camera(Json::objectValue);
    for (const auto& member : Oculant::kCameraMembers) {
        // Json::Value keeps object members sorted by name, so the written order comes from the
        // names and not from the table.
        camera[member.name] = member.value;
    }
    Json::Value iris(Json::objectValue);
    for (const auto& member : Oculant::kIrisMembers) {
        iris[member.name] = member.value;
    }
    const char* key = std::getenv(Oculant::kClientKeyVariable);
    // Only an unset variable selects the default; one that is set is used as it stands.
    iris["client_key"] = key != nullptr ? key : Oculant::kDefaultClientKey;
    return {writer.write(camera), writer.write(iris)};
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

void BM_Documents(benchmark::State& state) {
    // Checked once before any timing, since the two times are comparable only if both sides
    // produce the same bytes.
    if (JsonCppDocuments() != std::make_pair(Oculant::BuildCameraParams(), Oculant::BuildIrisParams())) {
        state.SkipWithError("JsonCpp does not write the same two texts");
        return;
    }
    bench::Clock::duration library{}, jsoncpp{};
    std::uint64_t libraryAllocations = 0, jsoncppAllocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::AllocationCount();
        const auto start = bench::Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            // Both strings are destroyed at the end of each pass, so the time includes freeing
            // them as well as building them.
            std::string c = Oculant::BuildCameraParams();
            std::string r = Oculant::BuildIrisParams();
            benchmark::DoNotOptimize(c.data());
            benchmark::DoNotOptimize(r.data());
        }
        const auto built = bench::Clock::now();
        // This one reading closes the library's count and opens JsonCpp's, so no allocation
        // between the two batches is lost or counted twice.
        const std::uint64_t between = bench::AllocationCount();
        for (int i = 0; i < kBatch; ++i) {
            auto texts = JsonCppDocuments();
            benchmark::DoNotOptimize(texts.first.data());
            benchmark::DoNotOptimize(texts.second.data());
        }
        const auto written = bench::Clock::now();
        library += built - start;
        jsoncpp += written - built;
        libraryAllocations += between - before;
        jsoncppAllocations += bench::AllocationCount() - between;
    }
    // A run is one pair of documents: 50 iterations make 50 * 1000 = 50,000 runs.
    const double runs = static_cast<double>(state.iterations()) * kBatch;
    // Microseconds times 1000 are nanoseconds, so 25,000 us over 50,000 runs is 500 ns per pair.
    const double ours = bench::Microseconds(library) * 1000 / runs;
    const double theirs = bench::Microseconds(jsoncpp) * 1000 / runs;
    const double ourAllocations = static_cast<double>(libraryAllocations) / runs;
    const double theirAllocations = static_cast<double>(jsoncppAllocations) / runs;
    state.counters["documents_ns"] = ours;
    state.counters["allocations_per_push"] = ourAllocations;
    // Google Benchmark may call this function several times while it looks for an iteration count
    // that fills the minimum time. The fixed key makes each call overwrite the last, leaving one
    // row.
    bench::Publish("documents_jsoncpp",
                   {"3. both documents of one push, each from its table (" + bench::Number(ourAllocations) +
                        " allocations, JsonCpp's " + bench::Number(theirAllocations) + ")",
                    "ns", ours, "JsonCpp FastWriter, the same two builds", theirs, "ratio <= 0.5",
                    ours <= 0.5 * theirs});
}

} // namespace

BENCHMARK(BM_Documents)->Unit(benchmark::kMillisecond)->MinTime(1.0);
