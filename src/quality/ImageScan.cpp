// One pass over the pixels: the histogram of the whole image, and the
// coarse image's block means (specular pixels left out; a block of nothing
// else is bright) straight into its integral image.
#include "Phases.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Oculant {
namespace quality {
namespace detail {

namespace {

// -sum p log2 p over the histogram.
double Entropy(const Histogram& histogram, double pixelCount) {
    double entropy = 0;
    for (const std::uint32_t c : histogram) {
        if (c > 0) {
            const double p = c / pixelCount;
            entropy -= p * std::log2(p);
        }
    }
    return entropy;
}

using BlockRow = std::array<std::uint32_t, kCoarseMax>;

// The sum and the count of the pixels that are not specular in each block of
// the row of blocks `by`; every pixel counted in the histogram as well.
void SumBlocks(const View& v, int f, int cw, int by, BlockRow& blockSum, BlockRow& blockCount,
               Histogram& histogram) {
    std::fill(blockSum.begin(), blockSum.end(), 0u);
    std::fill(blockCount.begin(), blockCount.end(), 0u);
    const int yEnd = std::min(v.h, (by + 1) * f);
    for (int y = by * f; y < yEnd; ++y) {
        const std::uint8_t* row = v.p + static_cast<std::size_t>(y) * static_cast<std::size_t>(v.w);
        for (int bx = 0; bx < cw; ++bx) {
            std::uint32_t sum = 0;
            std::uint32_t count = 0;
            const int xEnd = std::min(v.w, (bx + 1) * f);
            for (int x = bx * f; x < xEnd; ++x) {
                const std::uint8_t g = row[x];
                ++histogram[g];
                const bool counted = g < kSpecular;
                sum += counted ? g : 0u;
                count += counted ? 1u : 0u;
            }
            blockSum[static_cast<std::size_t>(bx)] += sum;
            blockCount[static_cast<std::size_t>(bx)] += count;
        }
    }
}

} // namespace

void ScanImage(Workspace& w) {
    const View v = w.v;
    CoarseImage& coarse = w.coarse;
    const int f = std::max(1, (std::max(v.w, v.h) + kCoarseMax - 1) / kCoarseMax);
    const int cw = (v.w + f - 1) / f;
    const int ch = (v.h + f - 1) / f;
    coarse.f = f;
    coarse.w = cw;
    coarse.h = ch;
    Histogram histogram{};
    BlockRow blockSum{};
    BlockRow blockCount{};
    for (int by = 0; by < ch; ++by) {
        SumBlocks(v, f, cw, by, blockSum, blockCount, histogram);
        std::uint32_t rowSum = 0;
        for (int bx = 0; bx < cw; ++bx) {
            const std::uint32_t count = blockCount[static_cast<std::size_t>(bx)];
            rowSum += count > 0 ? blockSum[static_cast<std::size_t>(bx)] / count : 255u;
            coarse.Sum(bx + 1, by + 1) = coarse.Sum(bx + 1, by) + rowSum;
        }
    }
    w.entropy = Entropy(histogram, static_cast<double>(v.w) * v.h);
}

} // namespace detail
} // namespace quality
} // namespace Oculant
