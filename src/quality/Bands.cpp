// The bands' medians: inside the pupil (what is darker than halfway from the
// seed's inside to its ring), the ring just outside it, the iris within 45
// degrees of horizontal away from both boundaries, the sclera just outside
// the limbus on the same arcs; specular pixels left out of all.
#include "Phases.h"
#include "Thresholds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Oculant {
namespace quality {
namespace detail {

namespace {

struct Bands {
    Histogram pupil{};
    Histogram ring{};
    Histogram iris{};
    Histogram sclera{};
};

// Each pixel within 1.25 iris radii of the iris's centre into the bands it
// lies in.
void CountBands(const Workspace& w, Bands& bands) {
    const View v = w.v;
    const Found& pupil = w.pupil;
    const Found& iris = w.iris;
    const double rp = pupil.radius;
    const double ri = iris.radius;
    const double irisWidth = ri - rp;
    const int x0 = std::max(0, static_cast<int>(std::floor(iris.x - 1.25 * ri)));
    const int x1 = std::min(v.w - 1, static_cast<int>(std::ceil(iris.x + 1.25 * ri)));
    const int y0 = std::max(0, static_cast<int>(std::floor(iris.y - 1.25 * ri)));
    const int y1 = std::min(v.h - 1, static_cast<int>(std::ceil(iris.y + 1.25 * ri)));
    const double seedMiddle = 0.5 * (w.seed.inner + w.seed.ring);
    const bool lowerHalfOnly = pupil.octants == 0x1F;
    const bool upperHalfOnly = pupil.octants == 0xF1;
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
                    ++bands.pupil[static_cast<std::size_t>(g)];
                }
            } else if (dp >= rp + 2 && dp <= rp + 2 + std::max(4.0, 0.25 * irisWidth)) {
                ++bands.ring[static_cast<std::size_t>(g)];
            }
            if (lateral && dp >= rp + 0.2 * irisWidth && di <= ri - 0.2 * irisWidth) {
                ++bands.iris[static_cast<std::size_t>(g)];
            } else if (lateral && di >= ri + 2 + 0.05 * ri && di <= ri + 2 + 0.2 * ri) {
                ++bands.sclera[static_cast<std::size_t>(g)];
            }
        }
    }
}

} // namespace

bool MeasureBands(Workspace& w) {
    Bands bands;
    CountBands(w, bands);
    const Medians m{Quantile(bands.pupil, 0.5), Quantile(bands.ring, 0.5), Quantile(bands.iris, 0.5),
                    Quantile(bands.sclera, 0.5)};
    w.pupilBand = bands.pupil;
    w.medians = m;
    // The pupil black beside the ring around it; the sclera, where the frame
    // holds it, brighter than the iris.
    return m.pupil >= 0 && m.ring >= 0 && m.iris >= 0 && m.ring - m.pupil >= kMinPupilContrast &&
           m.pupil <= kMaxPupilToRing * m.ring && (m.sclera < 0 || m.sclera - m.iris >= kMinIrisToSclera);
}

} // namespace detail
} // namespace quality
} // namespace Oculant
