// The segmentation and the measures; docs/quality.md describes both. Every
// buffer is a fixed-size array on the stack, sized by the limits below.
#include "IrisQuality.h"

#include "BmpReader.h"
#include "CircleSearch.h"
#include "Histogram.h"
#include "Sampling.h"
#include "Thresholds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Oculant {
namespace quality {

namespace {

using namespace detail;

// The coarse image the pupil's seed is searched on: block means, at most
// this many blocks a side (its integral image is the largest array here,
// (kCoarseMax + 1)^2 32-bit sums, about 100 KB of stack).
constexpr int kCoarseMax = 160;

constexpr int kPupilRays = 64;
constexpr int kLimbusRaysPerSide = 24; // over +-45 degrees of horizontal

// A coarse search's runner-up this far behind its best is not refined.
constexpr double kRunnerUp = 0.8;

double Clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// A factor of the overall score: 1 at or past the threshold, falling
// linearly to 0 at `zero`.
double Reach(double value, double zero, double threshold) {
    if (threshold > zero) {
        return Clamp((value - zero) / (threshold - zero), 0, 1);
    }
    return Clamp((zero - value) / (zero - threshold), 0, 1);
}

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

} // namespace

Outcome Assess(const GreyImage& image, Report& report) {
    if (image.width < 1 || image.height < 1 || image.width > kMaxImageSide || image.height > kMaxImageSide ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        return Outcome::ImageFormat;
    }
    const View v{image.pixels.data(), image.width, image.height};
    if (std::min(v.w, v.h) < kMinImageSide) {
        return Outcome::NoEye;
    }

    // One pass: the histogram of the whole image, and the coarse image's
    // block means (specular pixels left out; a block of nothing else is
    // bright) straight into its integral image.
    const int f = std::max(1, (std::max(v.w, v.h) + kCoarseMax - 1) / kCoarseMax);
    const int cw = (v.w + f - 1) / f;
    const int ch = (v.h + f - 1) / f;
    const int iw = cw + 1;
    std::array<std::uint32_t, 256> histogram{};
    std::array<std::uint32_t, static_cast<std::size_t>(kCoarseMax + 1) * (kCoarseMax + 1)> integral{};
    std::array<std::uint32_t, kCoarseMax> blockSum{};
    std::array<std::uint32_t, kCoarseMax> blockCount{};
    auto I = [&](int x, int y) -> std::uint32_t& {
        return integral[static_cast<std::size_t>(y) * static_cast<std::size_t>(iw) +
                        static_cast<std::size_t>(x)];
    };
    for (int by = 0; by < ch; ++by) {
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
        std::uint32_t rowSum = 0;
        for (int bx = 0; bx < cw; ++bx) {
            const std::uint32_t count = blockCount[static_cast<std::size_t>(bx)];
            rowSum += count > 0 ? blockSum[static_cast<std::size_t>(bx)] / count : 255u;
            I(bx + 1, by + 1) = I(bx + 1, by) + rowSum;
        }
    }
    const double pixelCount = static_cast<double>(v.w) * v.h;
    double entropy = 0;
    for (const std::uint32_t c : histogram) {
        if (c > 0) {
            const double p = c / pixelCount;
            entropy -= p * std::log2(p);
        }
    }

    // The pupil's seed: the coarse square darkest against the square ring
    // around it, over centres and radii.
    auto boxMean = [&](int x0, int y0, int x1, int y1, double& mean) {
        // [x0, x1) x [y0, y1), clipped to the coarse image.
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, cw);
        y1 = std::min(y1, ch);
        if (x1 <= x0 || y1 <= y0) {
            return 0;
        }
        const double sum = static_cast<double>(I(x1, y1)) - I(x0, y1) - I(x1, y0) + I(x0, y0);
        const int area = (x1 - x0) * (y1 - y0);
        mean = sum / area;
        return area;
    };
    const int maxPupilRadius = std::min(v.w, v.h) / 4;
    // Only a disc about as dark as the darkest square of the smallest
    // pupil's seeds the pupil: the iris too is a dark disc against the
    // sclera, a larger one.
    const double firstRadius = static_cast<double>(kMinPupilRadius) / f;
    double darkest = 255;
    {
        const int inner = std::max(1, Nearest(firstRadius * 0.7));
        for (int y = inner; y + inner < ch; ++y) {
            for (int x = inner; x + inner < cw; ++x) {
                double in = 0;
                boxMean(x - inner, y - inner, x + inner + 1, y + inner + 1, in);
                darkest = std::min(darkest, in);
            }
        }
    }
    std::array<std::uint32_t, 256> coarseHistogram{};
    for (int by = 0; by < ch; ++by) {
        for (int bx = 0; bx < cw; ++bx) {
            ++coarseHistogram[I(bx + 1, by + 1) - I(bx, by + 1) - I(bx + 1, by) + I(bx, by)];
        }
    }
    const double darkEnough =
        darkest + kSeedDarkness * std::max(0.0, Quantile(coarseHistogram, 0.5) - darkest);
    double seedScore = -1;
    double seedContrast = -1;
    double seedInner = 0;
    double seedRing = 0;
    int seedX = 0;
    int seedY = 0;
    double seedR = 0;
    for (int level = 0; firstRadius * std::pow(1.25, level) * f <= maxPupilRadius; ++level) {
        const double rc = firstRadius * std::pow(1.25, level);
        const int inner = std::max(1, Nearest(rc * 0.7));
        const int ringIn = std::max(inner + 1, Nearest(rc));
        const int ringOut = std::max(ringIn + 1, Nearest(rc * 1.5));
        const int stride = std::max(1, static_cast<int>(rc / 2));
        for (int y = 0; y < ch; y += stride) {
            for (int x = 0; x < cw; x += stride) {
                double in = 0;
                const int innerArea = boxMean(x - inner, y - inner, x + inner + 1, y + inner + 1, in);
                if (innerArea * 2 < (2 * inner + 1) * (2 * inner + 1) || in > darkEnough) {
                    continue;
                }
                double all = 0;
                double hole = 0;
                const int allArea = boxMean(x - ringOut, y - ringOut, x + ringOut + 1, y + ringOut + 1, all);
                const int holeArea = boxMean(x - ringIn, y - ringIn, x + ringIn + 1, y + ringIn + 1, hole);
                if (allArea <= holeArea) {
                    continue;
                }
                const double ring = (all * allArea - hole * holeArea) / (allArea - holeArea);
                // Weighed by the radius: a small dark mark on bright skin (a
                // letter, a lash) has more contrast than the pupil has
                // against the iris, never as large a disc.
                if ((ring - in) * rc > seedScore) {
                    seedScore = (ring - in) * rc;
                    seedContrast = ring - in;
                    seedInner = in;
                    seedRing = ring;
                    seedX = x;
                    seedY = y;
                    seedR = rc;
                }
            }
        }
    }
    if (seedContrast < kMinSeedContrast) {
        return Outcome::NoEye;
    }

    // The dark pixels around the seed: their centroid and the radius of
    // their area start the pupil's search.
    double px = (seedX + 0.5) * f;
    double py = (seedY + 0.5) * f;
    double pr = seedR * f;
    {
        // Nearer the darkest than the ring: the seed's square may hold iris.
        const double threshold = darkest + 0.35 * (seedRing - darkest);
        const int half = static_cast<int>(1.5 * pr) + 1;
        double sx = 0;
        double sy = 0;
        double count = 0;
        for (int y = std::max(0, static_cast<int>(py) - half); y < std::min(v.h, static_cast<int>(py) + half);
             ++y) {
            for (int x = std::max(0, static_cast<int>(px) - half);
                 x < std::min(v.w, static_cast<int>(px) + half); ++x) {
                if (v.At(x, y) < threshold) {
                    sx += x;
                    sy += y;
                    count += 1;
                }
            }
        }
        if (count > 0) {
            px = sx / count;
            py = sy / count;
            pr = std::max(pr * 0.5, std::sqrt(count / kPi));
        }
    }

    std::array<Ray, kPupilRays> pupilRays{};
    for (int a = 0; a < kPupilRays; ++a) {
        const double t = 2 * kPi * a / kPupilRays;
        pupilRays[static_cast<std::size_t>(a)] = {std::cos(t), std::sin(t)};
    }
    std::array<Ray, std::size_t{2} * kLimbusRaysPerSide> limbusRays{};
    for (int a = 0; a < kLimbusRaysPerSide; ++a) {
        const double t = -kPi / 4 + (kPi / 2) * (a + 0.5) / kLimbusRaysPerSide;
        limbusRays[static_cast<std::size_t>(a)] = {std::cos(t), std::sin(t)};
        limbusRays[static_cast<std::size_t>(a) + kLimbusRaysPerSide] = {-std::cos(t), std::sin(t)};
    }

    // The pupil's boundary: the largest rise of the mean grey over radius,
    // over centres near the start, coarse then fine.
    const int dr = std::max(1, (std::max(v.w, v.h) + kRadiusStepSide - 1) / kRadiusStepSide);
    const double pLo = std::max(static_cast<double>(kMinPupilRadius), 0.6 * pr);
    const double pHi = std::min(static_cast<double>(maxPupilRadius), 1.5 * pr + 4);
    // The start may be far from the centre: a lid over the pupil's top
    // leaves the centroid of its lower part.
    const int pupilRange = std::max(6 * dr, static_cast<int>(0.7 * pr));
    std::array<std::uint8_t, kPupilRays> octants{};
    for (int a = 0; a < kPupilRays; ++a) {
        // Ray a is at 2 pi a / kPupilRays, y down: octant 2 is below.
        octants[static_cast<std::size_t>(a)] =
            static_cast<std::uint8_t>(((a * 8 + kPupilRays / 2) / kPupilRays) % 8);
    }
    Search pupilSearch{pupilRays.data(),
                       kPupilRays,
                       octants.data(),
                       pLo,
                       pHi,
                       dr,
                       2,
                       2,
                       false,
                       static_cast<int>(seedRing),
                       Circle{},
                       0,
                       1};
    // Coarse to fine: each search spans the step of the one before, and
    // judges the rise over a span of radii twice its step, so that a
    // centre a step away still sees the boundary.
    int pupilStep = std::max(2 * dr, pupilRange / 4);
    // A stage samples every other ray, and radii half its step apart;
    // only the last, between pixels, samples every ray.
    auto stage = [&](int step) {
        pupilSearch.dr = std::max(dr, step / 2);
        pupilSearch.k = std::max(2, step / pupilSearch.dr);
        pupilSearch.rayStride = 2;
    };
    stage(pupilStep);
    std::array<Found, kTop> candidates{};
    SearchCircle(v, px, py, pupilRange, pupilStep, pupilSearch, &candidates);
    const int coarseStep = pupilStep;
    Found pupil;
    for (const Found& candidate : candidates) {
        // A runner-up far behind the best is not worth refining.
        if (candidate.radius <= 0 || candidate.step < kRunnerUp * candidates[0].step) {
            continue;
        }
        Found refined = candidate;
        pupilStep = coarseStep;
        while (pupilStep > dr) {
            const int next = std::max(dr, pupilStep / 2);
            pupilSearch.lo = std::max(pLo, refined.radius - pupilStep - 2 * dr);
            pupilSearch.hi = std::min(pHi, refined.radius + pupilStep + 2 * dr);
            stage(next);
            refined = SearchCircle(v, refined.x, refined.y, pupilStep, next, pupilSearch);
            pupilStep = next;
        }
        if (refined.step > pupil.step) {
            pupil = refined;
        }
    }
    pupilSearch.lo = std::max(pLo, pupil.radius - 2 * dr);
    pupilSearch.hi = std::min(pHi, pupil.radius + 2 * dr);
    pupilSearch.interpolate = true;
    pupilSearch.rayStride = 1;
    pupil = SearchCircle(v, pupil.x, pupil.y, dr, 0.5 * dr, pupilSearch);
    if (pupil.step < kMinPupilStep) {
        return Outcome::NoEye;
    }

    // The limbus on the lateral arcs only: the lids hide its top and bottom.
    const double iLo = kMinIrisToPupil * pupil.radius;
    const double iHi = std::min(kMaxIrisToPupil * pupil.radius, 0.5 * std::max(v.w, v.h));
    if (iHi <= iLo) {
        return Outcome::NoEye;
    }
    const double floorRadius = pupil.radius + 3;
    // The iris's centre may be off the pupil's by a tenth of its radius and
    // more: centres as far as a quarter of the pupil's radius (8 px at
    // least) are tried, then the best's neighbours.
    const int range = std::max(8 * dr, static_cast<int>(0.25 * pupil.radius) / (4 * dr) * (4 * dr));
    const Circle outsidePupil{pupil.x, pupil.y, pupil.radius + 3};
    Search irisSearch{limbusRays.data(),
                      2 * kLimbusRaysPerSide,
                      nullptr,
                      iLo,
                      iHi,
                      2 * dr,
                      2,
                      floorRadius,
                      false,
                      255,
                      outsidePupil,
                      kOffCentre,
                      2};
    Found iris = SearchCircle(v, pupil.x, pupil.y, range, 4 * dr, irisSearch);
    irisSearch.lo = std::max(iLo, iris.radius - 6 * dr);
    irisSearch.hi = std::min(iHi, iris.radius + 6 * dr);
    irisSearch.dr = dr;
    irisSearch.rayStride = 1;
    iris = SearchCircle(v, iris.x, iris.y, 3 * dr, dr, irisSearch);
    // Then on every ray around the circle that crosses a visible limbus:
    // where no lid covers its top or bottom, those hold its centre's height
    // better than the lateral arcs alone.
    {
        std::array<Ray, kPupilRays> visible{};
        int n = 0;
        for (const Ray& ray : pupilRays) {
            double in = 0;
            double out = 0;
            if (RayMean(v, iris.x, iris.y, ray, iris.radius - 5, iris.radius - 2, in) &&
                RayMean(v, iris.x, iris.y, ray, iris.radius + 2, iris.radius + 5, out) && in < kSpecular &&
                out - in >= std::max(kMinRayStep, 0.5 * iris.step)) {
                visible[static_cast<std::size_t>(n++)] = ray;
            }
        }
        if (n >= kPupilRays / 4) {
            const Found lateral = iris;
            const Search all{visible.data(),
                             n,
                             nullptr,
                             std::max(iLo, lateral.radius - 3 * dr),
                             std::min(iHi, lateral.radius + 3 * dr),
                             dr,
                             2,
                             floorRadius,
                             true,
                             255,
                             outsidePupil,
                             kOffCentre,
                             1};
            iris = SearchCircle(v, lateral.x, lateral.y, 1.5 * dr, 0.5 * dr, all);
            iris.step = std::min(iris.step, lateral.step);
        }
    }
    if (iris.step < kMinLimbusStep) {
        return Outcome::NoEye;
    }

    // Lateral support of the pupil's circle: a horizontal band of lashes or
    // a fold of skin is dark too, but no circle rises left and right of it.
    {
        int supported[2] = {0, 0};
        int counted[2] = {0, 0};
        for (const Ray& ray : pupilRays) {
            if (std::fabs(ray.s) > std::fabs(ray.c)) {
                continue;
            }
            const int side = ray.c > 0 ? 0 : 1;
            double in = 0;
            double out = 0;
            if (RayMean(v, pupil.x, pupil.y, ray, pupil.radius - 5, pupil.radius - 2, in) &&
                RayMean(v, pupil.x, pupil.y, ray, pupil.radius + 2, pupil.radius + 5, out)) {
                ++counted[side];
                if (out - in >= kMinRayStep) {
                    ++supported[side];
                }
            }
        }
        for (int side = 0; side < 2; ++side) {
            if (counted[side] == 0 || supported[side] < kMinLateralSupport * counted[side]) {
                return Outcome::NoEye;
            }
        }
    }

    // The bands' medians: inside the pupil (what is darker than halfway from
    // the seed's inside to its ring); the iris within 45 degrees of
    // horizontal, away from both boundaries; the sclera just outside the
    // limbus, on the same arcs.
    const double rp = pupil.radius;
    const double ri = iris.radius;
    const double irisWidth = ri - rp;
    const int x0 = std::max(0, static_cast<int>(std::floor(iris.x - 1.25 * ri)));
    const int x1 = std::min(v.w - 1, static_cast<int>(std::ceil(iris.x + 1.25 * ri)));
    const int y0 = std::max(0, static_cast<int>(std::floor(iris.y - 1.25 * ri)));
    const int y1 = std::min(v.h - 1, static_cast<int>(std::ceil(iris.y + 1.25 * ri)));
    const double seedMiddle = 0.5 * (seedInner + seedRing);
    const bool lowerHalfOnly = pupil.octants == 0x1F;
    const bool upperHalfOnly = pupil.octants == 0xF1;
    std::array<std::uint32_t, 256> pupilBand{};
    std::array<std::uint32_t, 256> pupilRing{};
    std::array<std::uint32_t, 256> irisBand{};
    std::array<std::uint32_t, 256> scleraBand{};
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const int g = v.At(x, y);
            if (g >= kSpecular) {
                continue;
            }
            const double dpx = x - pupil.x;
            const double dpy = y - pupil.y;
            const double dp = std::sqrt(dpx * dpx + dpy * dpy);
            const double dix = x - iris.x;
            const double diy = y - iris.y;
            const double di = std::sqrt(dix * dix + diy * diy);
            // Within 45 degrees of horizontal, and on the half of the eye the
            // pupil's boundary was found on when a lid hid the other.
            const bool lateral = std::fabs(diy) <= std::fabs(dix) && (diy >= 0 || !lowerHalfOnly) &&
                                 (diy <= 0 || !upperHalfOnly);
            if (dp <= 0.8 * rp) {
                // A lid over the pupil is not the pupil.
                if (g < seedMiddle) {
                    ++pupilBand[static_cast<std::size_t>(g)];
                }
            } else if (dp >= rp + 2 && dp <= rp + 2 + std::max(4.0, 0.25 * irisWidth)) {
                ++pupilRing[static_cast<std::size_t>(g)];
            }
            if (lateral && dp >= rp + 0.2 * irisWidth && di <= ri - 0.2 * irisWidth) {
                ++irisBand[static_cast<std::size_t>(g)];
            } else if (lateral && di >= ri + 2 + 0.05 * ri && di <= ri + 2 + 0.2 * ri) {
                ++scleraBand[static_cast<std::size_t>(g)];
            }
        }
    }
    const int pupilMedian = Quantile(pupilBand, 0.5);
    const int ringMedian = Quantile(pupilRing, 0.5);
    const int irisMedian = Quantile(irisBand, 0.5);
    const int scleraMedian = Quantile(scleraBand, 0.5);
    if (pupilMedian < 0 || ringMedian < 0 || irisMedian < 0 || ringMedian - pupilMedian < kMinPupilContrast ||
        pupilMedian > kMaxPupilToRing * ringMedian ||
        (scleraMedian >= 0 && scleraMedian - irisMedian < kMinIrisToSclera)) {
        return Outcome::NoEye;
    }

    // The usable iris area: the annulus's pixels in the frame that are
    // neither much brighter than the iris (a lid, skin, a reflection) nor
    // much darker (lashes), each judged on the mean of the square around it:
    // 3 x 3, or larger where the pupil's spread shows the sensor's noise
    // (the pupil's own grey is flat).
    const double noise = (Quantile(pupilBand, 0.75) - Quantile(pupilBand, 0.25)) / 1.35;
    const int half = noise < 8 ? 1 : noise < 20 ? 2 : 3;
    const double bright =
        irisMedian + std::max(20.0, scleraMedian >= 0 ? 0.5 * (scleraMedian - irisMedian) : 0.0);
    const double dark = pupilMedian + 0.5 * (irisMedian - pupilMedian);
    double annulus = 0;
    double usable = 0;
    for (int y = std::max(0, static_cast<int>(iris.y - ri));
         y <= std::min(v.h - 1, static_cast<int>(iris.y + ri) + 1); ++y) {
        for (int x = std::max(0, static_cast<int>(iris.x - ri));
             x <= std::min(v.w - 1, static_cast<int>(iris.x + ri) + 1); ++x) {
            const double dix = x - iris.x;
            const double diy = y - iris.y;
            const double dpx = x - pupil.x;
            const double dpy = y - pupil.y;
            if (dix * dix + diy * diy > ri * ri || dpx * dpx + dpy * dpy <= rp * rp) {
                continue;
            }
            annulus += 1;
            if (v.At(x, y) >= kSpecular) {
                continue;
            }
            int sum = 0;
            int count = 0;
            for (int yy = std::max(0, y - half); yy <= std::min(v.h - 1, y + half); ++yy) {
                for (int xx = std::max(0, x - half); xx <= std::min(v.w - 1, x + half); ++xx) {
                    sum += v.At(xx, yy);
                    ++count;
                }
            }
            const double mean = static_cast<double>(sum) / count;
            if (mean <= bright && mean >= dark) {
                usable += 1;
            }
        }
    }

    // The pupil's boundary ray by ray: where each ray rises most near the
    // circle. Its radius as a function of the angle, less its mean and
    // first harmonic (a circle shifted), is how far the boundary departs
    // from a circle; rays caught by a lid, a lash or a reflection (more than
    // three times the median departure) are left out of it.
    double circularity = 0;
    {
        std::array<double, kPupilRays> found{};
        std::array<bool, kPupilRays> valid{};
        for (int a = 0; a < kPupilRays; ++a) {
            const Ray& ray = pupilRays[static_cast<std::size_t>(a)];
            double bestRise = kMinRayStep;
            double bestR = -1;
            const double from = std::max(3.0, rp - 0.25 * rp);
            for (int step = 0; from + step <= rp + 0.25 * rp; ++step) {
                const double r = from + step;
                double in = 0;
                double out = 0;
                if (RayMean(v, pupil.x, pupil.y, ray, r - 2, r - 1, in) &&
                    RayMean(v, pupil.x, pupil.y, ray, r + 1, r + 2, out) && out - in > bestRise) {
                    bestRise = out - in;
                    bestR = r;
                }
            }
            found[static_cast<std::size_t>(a)] = bestR;
            valid[static_cast<std::size_t>(a)] = bestR > 0;
        }
        double rms = -1;
        for (int round = 0; round < 2; ++round) {
            // Least squares of r = c0 + c1 cos + c2 sin over the valid rays.
            double m[3][4] = {};
            for (int a = 0; a < kPupilRays; ++a) {
                if (!valid[static_cast<std::size_t>(a)]) {
                    continue;
                }
                const Ray& ray = pupilRays[static_cast<std::size_t>(a)];
                const double basis[3] = {1, ray.c, ray.s};
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j) {
                        m[i][j] += basis[i] * basis[j];
                    }
                    m[i][3] += basis[i] * found[static_cast<std::size_t>(a)];
                }
            }
            auto det3 = [&](int column) {
                double c[3][3];
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j) {
                        c[i][j] = j == column ? m[i][3] : m[i][j];
                    }
                }
                return c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) -
                       c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
                       c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
            };
            const double d = det3(-1);
            if (m[0][0] < kPupilRays / 4.0 || std::fabs(d) < 1e-9) {
                rms = -1;
                break;
            }
            const double c0 = det3(0) / d;
            const double c1 = det3(1) / d;
            const double c2 = det3(2) / d;
            std::array<double, kPupilRays> residual{};
            std::array<double, kPupilRays> sorted{};
            int n = 0;
            double squares = 0;
            for (int a = 0; a < kPupilRays; ++a) {
                if (!valid[static_cast<std::size_t>(a)]) {
                    continue;
                }
                const Ray& ray = pupilRays[static_cast<std::size_t>(a)];
                const double e = found[static_cast<std::size_t>(a)] - (c0 + c1 * ray.c + c2 * ray.s);
                residual[static_cast<std::size_t>(a)] = e;
                sorted[static_cast<std::size_t>(n++)] = std::fabs(e);
                squares += e * e;
            }
            rms = std::sqrt(squares / n);
            std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.begin() + n);
            const double limit = std::max(1.0, 3 * sorted[static_cast<std::size_t>(n / 2)]);
            for (int a = 0; a < kPupilRays; ++a) {
                if (valid[static_cast<std::size_t>(a)] &&
                    std::fabs(residual[static_cast<std::size_t>(a)]) > limit) {
                    valid[static_cast<std::size_t>(a)] = false;
                }
            }
        }
        if (rms < 0 || rms > kMaxPupilDeparture * rp) {
            return Outcome::NoEye;
        }
        circularity = 100 * (1 - rms / (kMaxPupilDeparture * rp));
    }

    // Sharpness: an 8 x 8 kernel (-1 everywhere, +3 on its central 4 x 4,
    // so it sums to 0), at every 4th row and column, its response's power
    // less what the noise gives it.
    // Along a row of positions each 8 x 4 block is summed once and serves
    // the two windows that hold it.
    double power = 0;
    {
        double sumSquares = 0;
        double positions = 0;
        auto block = [&](int x, int y) {
            int total = 0;
            for (int yy = 0; yy < 8; ++yy) {
                const std::uint8_t* row = v.p + static_cast<std::size_t>(y + yy) * v.w + x;
                total += row[0] + row[1] + row[2] + row[3];
            }
            return total;
        };
        for (int y = 0; y + 8 <= v.h; y += 4) {
            int left = block(0, y);
            for (int x = 0; x + 8 <= v.w; x += 4) {
                const int right = block(x + 4, y);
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
        // The sensor's noise, white, adds its variance times the kernel's
        // sum of squares (16 x 9 + 48 = 192) to the response's: that is no
        // focus, and an unfocused image would read as sharp through it.
        constexpr double kKernelSquares = 192;
        const double sensor = SensorNoise(v);
        const double focus = positions > 0 ? sumSquares / positions - kKernelSquares * sensor * sensor : 0;
        power = std::sqrt(std::max(0.0, focus));
    }
    constexpr double kSharpnessHalf = 150; // the response's RMS that scores 50
    const double sharpness = 100 * power * power / (power * power + kSharpnessHalf * kSharpnessHalf);

    const double usableArea = annulus > 0 ? 100 * usable / annulus : 0;
    const double weber = (irisMedian - pupilMedian) / (20.0 + pupilMedian);
    const double irisPupilContrast = weber > 0 ? 100 * weber / (0.75 + weber) : 0;
    double irisScleraContrast = 0;
    if (scleraMedian >= 0 && scleraMedian + irisMedian - 2 * pupilMedian > 0) {
        irisScleraContrast = Clamp(
            100.0 * (scleraMedian - irisMedian) / (scleraMedian + irisMedian - 2 * pupilMedian), 0, 100);
    }
    const double centreOffset = std::hypot(iris.x - pupil.x, iris.y - pupil.y);
    const double concentricity = 100 * Clamp(1 - centreOffset / ri, 0, 1);
    const double pupilIrisRatio = 100 * rp / ri;
    const double left = (iris.x - ri) / (0.6 * ri);
    const double right = (v.w - 1 - iris.x - ri) / (0.6 * ri);
    const double up = (iris.y - ri) / (0.2 * ri);
    const double down = (v.h - 1 - iris.y - ri) / (0.2 * ri);
    const double margin = 100 * Clamp(std::min(std::min(left, right), std::min(up, down)), 0, 1);

    Report r;
    r.usableIrisArea = usableArea;
    r.irisScleraContrast = irisScleraContrast;
    r.irisPupilContrast = irisPupilContrast;
    r.pupilBoundaryCircularity = circularity;
    r.greyScaleUtilisation = entropy;
    r.irisDiameter = 2 * ri;
    r.pupilIrisRatio = pupilIrisRatio;
    r.irisPupilConcentricity = concentricity;
    r.marginAdequacy = margin;
    r.sharpness = sharpness;
    r.pupil = {pupil.x, pupil.y, rp};
    r.iris = {iris.x, iris.y, ri};
    // Every measure at or past its threshold keeps the score at 100; each
    // short of it scales the score by how far it gets from its zero point.
    const double ratioFactor =
        pupilIrisRatio < 20 ? Reach(pupilIrisRatio, 10, 20) : Reach(pupilIrisRatio, 80, 70);
    r.overall = 100 * Reach(usableArea, 0, 70) * Reach(r.irisDiameter, 100, 200) * ratioFactor *
                Reach(concentricity, 80, 90) * Reach(margin, 0, 80) * Reach(entropy, 3, 6) *
                Reach(irisPupilContrast, 0, 30) * Reach(irisScleraContrast, 0, 5) * Reach(sharpness, 0, 50) *
                Reach(circularity, 0, 50);
    report = r;
    return Outcome::Ok;
}

} // namespace quality
} // namespace Oculant
