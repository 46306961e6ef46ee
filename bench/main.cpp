// Runs the benchmarks (Google Benchmark's flags apply), then prints every
// figure beside its floor.
#include "figures.h"

#include <benchmark/benchmark.h>

#include <iostream>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::PrintFigures(std::cout);
    return 0;
}
