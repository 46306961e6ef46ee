// Sharpness: an 8 x 8 kernel (-1 everywhere, +3 on its central 4 x 4, so it
// sums to 0), at every 4th row and column, its response's power less what
// the sensor's noise gives it.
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

// The standard deviation of the image's white noise, from the median of
// the absolute response to the 3 x 3 kernel 1 -2 1 / -2 4 -2 / 1 -2 1, which
// cancels every plane and most of an edge's grey (Immerkaer's operator; its
// response to noise of deviation s has deviation 6 s). Taken at every 4th
// row and column: the median of the few edges there leaves it alone.
double SensorNoise(const View& v) {
    std::array<int, 4 * 255 * 4 + 1> counts{};
    int samples = 0;
    for (int y = 1; y + 1 < v.h; y += 4) {
        const std::uint8_t* up = v.p + static_cast<std::size_t>(y - 1) * v.w;
        const std::uint8_t* at = up + v.w;
        const std::uint8_t* down = at + v.w;
        for (int x = 1; x + 1 < v.w; x += 4) {
            const int corners = up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1];
            const int sides = up[x] + down[x] + at[x - 1] + at[x + 1];
            const int response = corners - 2 * sides + 4 * at[x];
            ++counts[static_cast<std::size_t>(response < 0 ? -response : response)];
            ++samples;
        }
    }
    int seen = 0;
    for (std::size_t level = 0; level < counts.size(); ++level) {
        seen += counts[level];
        if (2 * seen >= samples) {
            constexpr double kHalfNormalMedian = 0.6745;
            return static_cast<double>(level) / (6 * kHalfNormalMedian);
        }
    }
    return 0;
}

// The sum of the 8 x 4 block at (x, y).
int Block(const View& v, int x, int y) {
    int total = 0;
    for (int yy = 0; yy < 8; ++yy) {
        const std::uint8_t* row = v.p + static_cast<std::size_t>(y + yy) * v.w + x;
        total += row[0] + row[1] + row[2] + row[3];
    }
    return total;
}

// The mean square of the kernel's response; 0 in an image smaller than the
// kernel. Along a row of positions each
// 8 x 4 block is summed once and serves the two windows that hold it.
double MeanSquareResponse(const View& v) {
    double sumSquares = 0;
    double positions = 0;
    for (int y = 0; y + 8 <= v.h; y += 4) {
        int left = Block(v, 0, y);
        for (int x = 0; x + 8 <= v.w; x += 4) {
            const int right = Block(v, x + 4, y);
            int centre = 0;
            for (int yy = 2; yy < 6; ++yy) {
                const std::uint8_t* row = v.p + static_cast<std::size_t>(y + yy) * v.w + x;
                centre += row[2] + row[3] + row[4] + row[5];
            }
            const double response = 4.0 * centre - (left + right);
            sumSquares += response * response;
            positions += 1;
            left = right;
        }
    }
    return positions > 0 ? sumSquares / positions : 0;
}

} // namespace

void MeasureSharpness(Workspace& w) {
    const View v = w.v;
    // The sensor's noise, white, adds its variance times the kernel's sum
    // of squares (16 x 9 + 48 = 192) to the response's: that is no focus,
    // and an unfocused image would read as sharp through it.
    constexpr double kKernelSquares = 192;
    const double sensor = SensorNoise(v);
    const double focus = MeanSquareResponse(v) - kKernelSquares * sensor * sensor;
    const double power = std::sqrt(std::max(0.0, focus));
    constexpr double kSharpnessHalf = 150; // the response's RMS that scores 50
    w.sharpness = 100 * power * power / (power * power + kSharpnessHalf * kSharpnessHalf);
}

} // namespace detail
} // namespace quality
} // namespace Oculant
