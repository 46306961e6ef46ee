/*
 * Collects benchmark results in one process-wide table and prints them as Markdown. Benchmarks
 * reduce their samples with Percentile and hand the result to Publish; PrintFigures later walks
 * the keys and formats each row through Number. The table has no lock, so publishing and printing
 * must not overlap across threads.
 */
#include "figures.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <map>
#include <sstream>

namespace bench {
namespace {

// The map sorts by key, so the vector remembers the order of arrival. Each key in it also has a
// figure, which the at() in PrintFigures relies on.
struct Table {
    std::vector<std::string> order;
    std::map<std::string, Figure> figures;
};

Table& Figures() {
    static Table table;
    return table;
}

} // namespace

void Publish(const std::string& key, const Figure& figure) {
    Table& table = Figures();
    if (table.figures.count(key) == 0) {
        table.order.push_back(key);
    }
    table.figures[key] = figure;
}

void PrintFigures(std::ostream& out) {
    const Table& table = Figures();
    out << "\n| figure | value | floor | ratio | goal | met |\n|---|---|---|---|---|---|\n";
    for (const std::string& key : table.order) {
        const Figure& f = table.figures.at(key);
        const std::string unit = f.unit.empty() ? std::string() : " " + f.unit;
        const std::string value = Number(f.value) + unit;
        const bool hasFloor = !f.floorWhat.empty();
        const std::string floor = hasFloor ? Number(f.floor) + unit + " (" + f.floorWhat + ")" : "-";
        // A floor of zero or less shows a dash rather than a division by zero.
        const std::string ratio = hasFloor && f.floor > 0 ? Number(f.value / f.floor) : "-";
        out << "| " << f.what << " | " << value << " | " << floor << " | " << ratio << " | " << f.goal
            << " | " << (f.met ? "yes" : "NO") << " |\n";
    }
}

double Percentile(std::vector<double> samples, double percent) {
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    // Ranks count from 1: for 8 samples, 50 percent gives rank 4 and index 3, and 99 percent gives
    // ceil(7.92) = 8 and index 7. Zero percent gives rank 0, which must not wrap when 1 is
    // subtracted.
    const auto rank =
        static_cast<std::size_t>(std::ceil(percent / 100.0 * static_cast<double>(samples.size())));
    return samples[std::min(samples.size() - 1, rank == 0 ? 0 : rank - 1)];
}

std::string Number(double value) {
    std::ostringstream text;
    const double magnitude = std::fabs(value);
    // 123.4 prints as 123, 12.34 as 12.3, 1.234 as 1.23 and 0.1234 as 0.123.
    text << std::fixed
         << std::setprecision(magnitude >= 100  ? 0
                              : magnitude >= 10 ? 1
                              : magnitude >= 1  ? 2
                                                : 3)
         << value;
    return text.str();
}

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

} // namespace bench
