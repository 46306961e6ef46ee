// The figures the benchmarks measure, each beside its floor, printed as one
// table once every benchmark has run.
#ifndef OCULANT_BENCH_FIGURES_H
#define OCULANT_BENCH_FIGURES_H

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

struct Figure {
    std::string what;
    std::string unit;
    double value = 0;
    std::string floorWhat; // empty: the figure has no floor, only a goal
    double floor = 0;
    std::string goal;
    bool met = false; // each figure says whether it meets its goal
};

// Keeps the figure under `key`; a later run of the same benchmark replaces
// it, so the table holds the final run's figures in the order first seen.
void Publish(const std::string& key, const Figure& figure);
void PrintFigures(std::ostream& out);

// Nearest-rank percentile (0 to 100) of the samples; 0 for none.
double Percentile(std::vector<double> samples, double percent);

double Microseconds(Clock::duration d);

// A figure with three significant digits or so.
std::string Number(double value);

} // namespace bench

#endif
