// The circle search: each centre's profile of mean grey over radius, its
// largest rise, and the best centres of a grid.
#include "CircleSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Oculant {
namespace quality {
namespace detail {

namespace {

// For the centre (cx, cy): the mean grey of the rays' samples that are in
// the frame and not specular at radii r0 + i * dr, i < n (none where fewer
// than a quarter of the rays count); then that profile smoothed (1 4 6 4 1)
// and its rise from radius index i - k to i + k, the largest over the radii
// [lo, hi]. Parabolic interpolation puts the radius between samples.
void BestRadius(const View& v, double cx, double cy, const Search& s, int r0, int n, Found& best) {
    const double penalty = s.offCentre * std::hypot(cx - s.outside.x, cy - s.outside.y);
    // Only the first n of each are used, and set: no need to clear the rest.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the first n set below, no more read
    std::array<std::array<int, kMaxProfile>, 8> sum;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): as sum
    std::array<std::array<int, kMaxProfile>, 8> count;
    const int octants = s.octant != nullptr ? 8 : 1;
    for (int q = 0; q < octants; ++q) {
        std::fill_n(sum[static_cast<std::size_t>(q)].begin(), n, 0);
        std::fill_n(count[static_cast<std::size_t>(q)].begin(), n, 0);
    }
    std::array<int, 8> raysIn{};
    for (int a = 0; a < s.nRays; a += s.rayStride) {
        ++raysIn[s.octant != nullptr ? s.octant[a] : 0];
    }
    const int scale = s.interpolate ? 256 : 1;
    const double hole = s.outside.radius * s.outside.radius;
    for (int i = 0; i < n; ++i) {
        const double r = r0 + static_cast<double>(i) * s.dr;
        auto& sums = sum;
        auto& counts = count;
        auto add = [&](int a, int value) {
            const std::size_t q = s.octant != nullptr ? s.octant[a] : 0;
            sums[q][static_cast<std::size_t>(i)] += std::min(value, s.cap * scale);
            ++counts[q][static_cast<std::size_t>(i)];
        };
        if (!s.interpolate && hole <= 0 && cx - r >= 0 && cy - r >= 0 && cx + r <= v.w - 1 &&
            cy + r <= v.h - 1) {
            // The common case, the whole circle in the frame and nothing
            // left out: no test per sample but the specular one.
            for (int a = 0; a < s.nRays; a += s.rayStride) {
                const int value = v.At(Nearest(cx + r * s.rays[a].c), Nearest(cy + r * s.rays[a].s));
                if (value < kSpecular) {
                    add(a, value);
                }
            }
            continue;
        }
        for (int a = 0; a < s.nRays; a += s.rayStride) {
            const double x = cx + r * s.rays[a].c;
            const double y = cy + r * s.rays[a].s;
            const double ox = x - s.outside.x;
            const double oy = y - s.outside.y;
            if (ox * ox + oy * oy < hole) {
                continue;
            }
            int value = 0;
            const bool ok =
                s.interpolate ? Interpolated(v, x, y, value) : Pixel(v, x, y, value) && value < kSpecular;
            if (ok) {
                add(a, value);
            }
        }
    }
    static constexpr unsigned kSubsets[3] = {0xFF, 0x1F, 0xF1};
    // Five octants' rise counts for less than all eight's: free of three,
    // the circle would otherwise drift where nothing hides it.
    static constexpr double kSubsetWeight[3] = {1.0, 0.75, 0.75};
    const int subsets = s.octant != nullptr ? 3 : 1;
    for (int subset = 0; subset < subsets; ++subset) {
        const unsigned mask = s.octant != nullptr ? kSubsets[subset] : 0xFF;
        const double weight = kSubsetWeight[subset];
        int rays = 0;
        for (int q = 0; q < 8; ++q) {
            rays += (mask >> q & 1u) != 0 || s.octant == nullptr ? raysIn[static_cast<std::size_t>(q)] : 0;
        }
        // Each of the first n set before it is read (the NOLINTs: clearing
        // all of them at every centre would cost more than the sampling).
        std::array<double, kMaxProfile> mean; // NOLINT(cppcoreguidelines-pro-type-member-init)
        std::array<bool, kMaxProfile> known;  // NOLINT(cppcoreguidelines-pro-type-member-init)
        for (int i = 0; i < n; ++i) {
            int total = 0;
            int samples = 0;
            for (int q = 0; q < octants; ++q) {
                if ((mask >> q & 1u) != 0 || s.octant == nullptr) {
                    total += sum[static_cast<std::size_t>(q)][static_cast<std::size_t>(i)];
                    samples += count[static_cast<std::size_t>(q)][static_cast<std::size_t>(i)];
                }
            }
            known[static_cast<std::size_t>(i)] = samples > 0 && samples * 4 >= rays;
            mean[static_cast<std::size_t>(i)] =
                samples > 0 ? static_cast<double>(total) / (samples * scale) : 0;
        }
        std::array<double, kMaxProfile> smooth;    // NOLINT(cppcoreguidelines-pro-type-member-init)
        std::array<bool, kMaxProfile> smoothKnown; // NOLINT(cppcoreguidelines-pro-type-member-init)
        static constexpr double kWeights[5] = {1, 4, 6, 4, 1};
        for (int i = 0; i < n; ++i) {
            double total = 0;
            double weights = 0;
            for (int j = -2; j <= 2; ++j) {
                const auto at = static_cast<std::size_t>(std::min(std::max(i + j, 0), n - 1));
                if (known[at]) {
                    total += kWeights[j + 2] * mean[at];
                    weights += kWeights[j + 2];
                }
            }
            smoothKnown[static_cast<std::size_t>(i)] = weights > 0;
            smooth[static_cast<std::size_t>(i)] = weights > 0 ? total / weights : 0;
        }
        auto rise = [&](int i, double& d) {
            if (i - s.k < 0 || i + s.k >= n) {
                return false;
            }
            const auto outer = static_cast<std::size_t>(i) + static_cast<std::size_t>(s.k);
            const auto inner = static_cast<std::size_t>(i) - static_cast<std::size_t>(s.k);
            if (!smoothKnown[outer] || !smoothKnown[inner]) {
                return false;
            }
            d = weight * (smooth[outer] - smooth[inner]) - penalty;
            return true;
        };
        for (int i = s.k; i + s.k < n; ++i) {
            const double r = r0 + static_cast<double>(i) * s.dr;
            double d = 0;
            if (r < s.lo || r > s.hi || !rise(i, d) || d <= best.step) {
                continue;
            }
            double offset = 0;
            double before = 0;
            double after = 0;
            if (rise(i - 1, before) && rise(i + 1, after)) {
                const double curve = before - 2 * d + after;
                if (curve < 0) {
                    offset = std::min(std::max(0.5 * (before - after) / curve, -0.5), 0.5);
                }
            }
            best = {cx, cy, r + offset * s.dr, d, mask};
        }
    }
}

// Puts `here` among the best kept, unless one as good is within `apart` of
// it and about its size: then only the better of the two is kept.
void Keep(std::array<Found, kTop>& top, const Found& here, double apart) {
    if (here.radius <= 0) {
        return;
    }
    int at = kTop - 1;
    for (int i = 0; i < kTop; ++i) {
        const Found& kept = top[static_cast<std::size_t>(i)];
        if (kept.radius > 0 && std::hypot(kept.x - here.x, kept.y - here.y) <= apart &&
            std::fabs(kept.radius - here.radius) <= 0.25 * kept.radius) {
            if (kept.step >= here.step) {
                return;
            }
            at = i; // replaced by the better one
            break;
        }
    }
    if (top[static_cast<std::size_t>(at)].radius > 0 && top[static_cast<std::size_t>(at)].step >= here.step) {
        return;
    }
    top[static_cast<std::size_t>(at)] = here;
    for (int i = at;
         i > 0 && top[static_cast<std::size_t>(i - 1)].step < top[static_cast<std::size_t>(i)].step; --i) {
        std::swap(top[static_cast<std::size_t>(i - 1)], top[static_cast<std::size_t>(i)]);
    }
}

} // namespace

Found SearchCircle(const View& v, double cx, double cy, double range, double step, const Search& s,
                   std::array<Found, kTop>* top) {
    Found best;
    const int first = static_cast<int>(std::max(s.floorRadius, s.lo - 2.0 * s.k * s.dr - 2.0 * s.dr));
    const int n =
        std::min(kMaxProfile, static_cast<int>((s.hi + 2.0 * s.k * s.dr + 2.0 * s.dr - first) / s.dr) + 1);
    const int steps = static_cast<int>(range / step + 1e-9);
    if (top != nullptr) {
        top->fill(Found{});
    }
    for (int oy = -steps; oy <= steps; ++oy) {
        for (int ox = -steps; ox <= steps; ++ox) {
            Found here;
            BestRadius(v, cx + ox * step, cy + oy * step, s, first, n, here);
            if (here.step > best.step) {
                best = here;
            }
            if (top != nullptr) {
                Keep(*top, here, 2 * step);
            }
        }
    }
    return best;
}

} // namespace detail
} // namespace quality
} // namespace Oculant
