// The usable iris area: the annulus's pixels in the frame that are neither
// much brighter than the iris (a lid, skin, a reflection) nor much darker
// (lashes), each judged on the mean of the square around it: 3 x 3, or
// larger where the pupil's spread shows the sensor's noise (the pupil's own
// grey is flat).
#include "Phases.h"

#include <algorithm>

namespace Oculant {
namespace quality {
namespace detail {

namespace {

// The mean of the square of half side `half` around (x, y), clipped to the
// frame.
double SquareMean(const View& v, int x, int y, int half) {
    int sum = 0;
    int count = 0;
    for (int yy = std::max(0, y - half); yy <= std::min(v.h - 1, y + half); ++yy) {
        for (int xx = std::max(0, x - half); xx <= std::min(v.w - 1, x + half); ++xx) {
            sum += v.At(xx, yy);
            ++count;
        }
    }
    return static_cast<double>(sum) / count;
}

} // namespace

void MeasureUsableArea(Workspace& w) {
    const View v = w.v;
    const Found& pupil = w.pupil;
    const Found& iris = w.iris;
    const Medians& m = w.medians;
    const double rp = pupil.radius;
    const double ri = iris.radius;
    const double noise = (Quantile(w.pupilBand, 0.75) - Quantile(w.pupilBand, 0.25)) / 1.35;
    const int half = noise < 8 ? 1 : noise < 20 ? 2 : 3;
    const double bright = m.iris + std::max(20.0, m.sclera >= 0 ? 0.5 * (m.sclera - m.iris) : 0.0);
    const double dark = m.pupil + 0.5 * (m.iris - m.pupil);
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
            const double mean = SquareMean(v, x, y, half);
            if (mean <= bright && mean >= dark) {
                usable += 1;
            }
        }
    }
    w.usableArea = annulus > 0 ? 100 * usable / annulus : 0;
}

} // namespace detail
} // namespace quality
} // namespace Oculant
