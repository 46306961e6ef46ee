// The pupil's seed, the coarse square darkest against the square ring
// around it over centres and radii, and the start of the pupil's search
// that its dark pixels give.
#include "Phases.h"
#include "Thresholds.h"

#include <algorithm>
#include <cmath>

namespace Oculant {
namespace quality {
namespace detail {

namespace {

// The darkest square the smallest pupil's seed holds: only a disc about as
// dark seeds the pupil, as the iris too is a dark disc against the sclera, a
// larger one.
double DarkestSquare(const CoarseImage& coarse, double firstRadius) {
    double darkest = 255;
    const int inner = std::max(1, Nearest(firstRadius * 0.7));
    for (int y = inner; y + inner < coarse.h; ++y) {
        for (int x = inner; x + inner < coarse.w; ++x) {
            double in = 0;
            coarse.BoxMean(x - inner, y - inner, x + inner + 1, y + inner + 1, in);
            darkest = std::min(darkest, in);
        }
    }
    return darkest;
}

// The median of the coarse image's block means.
int CoarseMedian(const CoarseImage& coarse) {
    Histogram histogram{};
    for (int by = 0; by < coarse.h; ++by) {
        for (int bx = 0; bx < coarse.w; ++bx) {
            ++histogram[coarse.Sum(bx + 1, by + 1) - coarse.Sum(bx, by + 1) - coarse.Sum(bx + 1, by) +
                        coarse.Sum(bx, by)];
        }
    }
    return Quantile(histogram, 0.5);
}

// The seed of radius rc (in blocks) at every centre, when it scores above
// `seed`: inner squares darker than darkEnough only.
void SeedsOfRadius(const CoarseImage& coarse, double rc, double darkEnough, Seed& seed) {
    const int inner = std::max(1, Nearest(rc * 0.7));
    const int ringIn = std::max(inner + 1, Nearest(rc));
    const int ringOut = std::max(ringIn + 1, Nearest(rc * 1.5));
    const int stride = std::max(1, static_cast<int>(rc / 2));
    for (int y = 0; y < coarse.h; y += stride) {
        for (int x = 0; x < coarse.w; x += stride) {
            double in = 0;
            const int innerArea = coarse.BoxMean(x - inner, y - inner, x + inner + 1, y + inner + 1, in);
            if (innerArea * 2 < (2 * inner + 1) * (2 * inner + 1) || in > darkEnough) {
                continue;
            }
            double all = 0;
            double hole = 0;
            const int allArea =
                coarse.BoxMean(x - ringOut, y - ringOut, x + ringOut + 1, y + ringOut + 1, all);
            const int holeArea = coarse.BoxMean(x - ringIn, y - ringIn, x + ringIn + 1, y + ringIn + 1, hole);
            if (allArea <= holeArea) {
                continue;
            }
            const double ring = (all * allArea - hole * holeArea) / (allArea - holeArea);
            // Weighed by the radius: a small dark mark on bright skin (a
            // letter, a lash) has more contrast than the pupil has
            // against the iris, never as large a disc.
            if ((ring - in) * rc > seed.score) {
                seed = {(ring - in) * rc, ring - in, in, ring, x, y, rc};
            }
        }
    }
}

} // namespace

bool FindSeed(Workspace& w) {
    const CoarseImage& coarse = w.coarse;
    const double firstRadius = static_cast<double>(kMinPupilRadius) / coarse.f;
    w.darkest = DarkestSquare(coarse, firstRadius);
    const double darkEnough = w.darkest + kSeedDarkness * std::max(0.0, CoarseMedian(coarse) - w.darkest);
    // Radii from the smallest pupil's up to a quarter of the smaller side,
    // each 1.25 times the one before.
    for (int level = 0; firstRadius * std::pow(1.25, level) * coarse.f <= w.maxPupilRadius; ++level) {
        SeedsOfRadius(coarse, firstRadius * std::pow(1.25, level), darkEnough, w.seed);
    }
    return w.seed.contrast >= kMinSeedContrast;
}

void FindStart(Workspace& w) {
    const View v = w.v;
    const int f = w.coarse.f;
    double px = (w.seed.x + 0.5) * f;
    double py = (w.seed.y + 0.5) * f;
    double pr = w.seed.radius * f;
    // Nearer the darkest than the ring: the seed's square may hold iris.
    const double threshold = w.darkest + 0.35 * (w.seed.ring - w.darkest);
    const int half = static_cast<int>(1.5 * pr) + 1;
    double sx = 0;
    double sy = 0;
    double count = 0;
    for (int y = std::max(0, static_cast<int>(py) - half); y < std::min(v.h, static_cast<int>(py) + half);
         ++y) {
        for (int x = std::max(0, static_cast<int>(px) - half); x < std::min(v.w, static_cast<int>(px) + half);
             ++x) {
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
    w.start = {px, py, pr};
}

} // namespace detail
} // namespace quality
} // namespace Oculant
