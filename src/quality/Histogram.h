// A histogram of grey levels, and the grey below which a share of it lies.
#ifndef OCULANT_QUALITY_HISTOGRAM_H
#define OCULANT_QUALITY_HISTOGRAM_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace Oculant {
namespace quality {
namespace detail {

using Histogram = std::array<std::uint32_t, 256>;

// The grey a share of a histogram's count lies at or below; -1 for an empty
// histogram.
inline int Quantile(const Histogram& histogram, double share) {
    std::uint64_t total = 0;
    for (const std::uint32_t c : histogram) {
        total += c;
    }
    if (total == 0) {
        return -1;
    }
    const double target = share * static_cast<double>(total);
    std::uint64_t below = 0;
    for (int g = 0; g < 256; ++g) {
        below += histogram[static_cast<std::size_t>(g)];
        if (static_cast<double>(below) >= target) {
            return g;
        }
    }
    return 255;
}

} // namespace detail
} // namespace quality
} // namespace Oculant

#endif
