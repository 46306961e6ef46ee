// Building both parameter documents of one push, against JsonCpp's
// FastWriter building the same two texts, and against copying the two
// finished texts. Batches of each alternate.
#include "figures.h"
#include "params/ParamDocuments.h"

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

constexpr int kBatch = 1000;

// JsonCpp's FastWriter is deprecated, and it is the writer being compared.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
std::pair<std::string, std::string> JsonCppDocuments() {
    Json::FastWriter writer;
    writer.omitEndingLineFeed();
    Json::Value camera(Json::objectValue);
    for (const auto& member : Oculant::kCameraMembers) {
        camera[member.name] = member.value;
    }
    Json::Value iris(Json::objectValue);
    for (const auto& member : Oculant::kIrisMembers) {
        iris[member.name] = member.value;
    }
    const char* key = std::getenv(Oculant::kClientKeyVariable);
    iris["client_key"] = key != nullptr ? key : Oculant::kDefaultClientKey;
    return {writer.write(camera), writer.write(iris)};
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

void BM_Documents(benchmark::State& state) {
    const std::string camera = Oculant::BuildCameraParams();
    const std::string iris = Oculant::BuildIrisParams();
    if (JsonCppDocuments() != std::make_pair(camera, iris)) {
        state.SkipWithError("JsonCpp does not write the same two texts");
        return;
    }
    bench::Clock::duration library{}, jsoncpp{}, copy{};
    for (auto _ : state) {
        const auto start = bench::Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            std::string c = Oculant::BuildCameraParams();
            std::string r = Oculant::BuildIrisParams();
            benchmark::DoNotOptimize(c.data());
            benchmark::DoNotOptimize(r.data());
        }
        const auto built = bench::Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            auto texts = JsonCppDocuments();
            benchmark::DoNotOptimize(texts.first.data());
            benchmark::DoNotOptimize(texts.second.data());
        }
        const auto written = bench::Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            std::string c = camera;
            std::string r = iris;
            benchmark::DoNotOptimize(c.data());
            benchmark::DoNotOptimize(r.data());
        }
        const auto copied = bench::Clock::now();
        library += built - start;
        jsoncpp += written - built;
        copy += copied - written;
    }
    const double runs = static_cast<double>(state.iterations()) * kBatch;
    const double ours = bench::Microseconds(library) * 1000 / runs;
    const double theirs = bench::Microseconds(jsoncpp) * 1000 / runs;
    const double copying = bench::Microseconds(copy) * 1000 / runs;
    state.counters["documents_ns"] = ours;
    bench::Publish("documents_jsoncpp", {"3. both documents of one push", "ns", ours, "JsonCpp FastWriter",
                                         theirs, "ratio <= 0.5", ours <= 0.5 * theirs});
    bench::Publish("documents_copy", {"3. both documents of one push", "ns", ours, "copying the two texts",
                                      copying, "ratio <= 10", ours <= 10 * copying});
}

} // namespace

BENCHMARK(BM_Documents)->Unit(benchmark::kMillisecond)->MinTime(1.0);
