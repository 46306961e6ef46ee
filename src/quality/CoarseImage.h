// The coarse image the pupil's seed is searched on: the means of blocks of
// f x f pixels, held as their integral image so that any rectangle's mean
// costs four reads.
#ifndef OCULANT_QUALITY_COARSEIMAGE_H
#define OCULANT_QUALITY_COARSEIMAGE_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace Oculant {
namespace quality {
namespace detail {

// At most this many blocks a side: the integral image is the largest array
// of an assessment, (kCoarseMax + 1)^2 32-bit sums, about 100 KB of stack.
constexpr int kCoarseMax = 160;

struct CoarseImage {
    int f = 1; // pixels per block side
    int w = 0; // blocks a row
    int h = 0; // rows of blocks
    // (w + 1) x (h + 1): at (x, y) the sum of the blocks' means above and
    // left of it; row 0 and column 0 stay 0.
    std::array<std::uint32_t, static_cast<std::size_t>(kCoarseMax + 1) * (kCoarseMax + 1)> integral{};

    std::uint32_t& Sum(int x, int y) { return integral[Index(x, y)]; }
    std::uint32_t Sum(int x, int y) const { return integral[Index(x, y)]; }

    // The mean of the blocks [x0, x1) x [y0, y1), clipped to the coarse
    // image, and how many blocks that is (then 0, and `mean` unchanged, for
    // none).
    int BoxMean(int x0, int y0, int x1, int y1, double& mean) const {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, w);
        y1 = std::min(y1, h);
        if (x1 <= x0 || y1 <= y0) {
            return 0;
        }
        const double sum = static_cast<double>(Sum(x1, y1)) - Sum(x0, y1) - Sum(x1, y0) + Sum(x0, y0);
        const int area = (x1 - x0) * (y1 - y0);
        mean = sum / area;
        return area;
    }

  private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(w + 1) + static_cast<std::size_t>(x);
    }
};

} // namespace detail
} // namespace quality
} // namespace Oculant

#endif
