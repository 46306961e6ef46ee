// The limbus: the circle search on the lateral arcs only (the lids hide its
// top and bottom), then on every ray around the circle that crosses a
// visible limbus.
#include "Phases.h"
#include "Thresholds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace Oculant {
namespace quality {
namespace detail {

namespace {

constexpr int kLimbusRaysPerSide = 24; // over +-45 degrees of horizontal

using LimbusRays = std::array<Ray, std::size_t{2} * kLimbusRaysPerSide>;

// Right of the centre, then left, each from 45 degrees above the horizontal
// to 45 below.
LimbusRays Lateral() {
    LimbusRays rays{};
    for (int a = 0; a < kLimbusRaysPerSide; ++a) {
        const double t = -kPi / 4 + (kPi / 2) * (a + 0.5) / kLimbusRaysPerSide;
        rays[static_cast<std::size_t>(a)] = {std::cos(t), std::sin(t)};
        rays[static_cast<std::size_t>(a) + kLimbusRaysPerSide] = {-std::cos(t), std::sin(t)};
    }
    return rays;
}

// Where the limbus may be: its radii, and the pupil's circle grown by 3 px,
// which no sample falls in and no radius is below.
struct Bounds {
    double lo = 0;
    double hi = 0;
    Circle outsidePupil;
};

// A search of the limbus within those bounds, where the circle concentric
// with the pupil is the likelier.
Search Around(const Bounds& b) {
    Search search;
    search.lo = b.lo;
    search.hi = b.hi;
    search.floorRadius = b.outsidePupil.radius;
    search.outside = b.outsidePupil;
    search.offCentre = kOffCentre;
    return search;
}

// The iris's centre may be off the pupil's by a tenth of its radius and
// more: centres as far as a quarter of the pupil's radius (8 px at least)
// are tried, then the best's neighbours.
Found OnTheLateralArcs(const View& v, const Found& pupil, int dr, const Bounds& b) {
    const LimbusRays rays = Lateral();
    const int range = std::max(8 * dr, static_cast<int>(0.25 * pupil.radius) / (4 * dr) * (4 * dr));
    Search search = Around(b);
    search.rays = rays.data();
    search.nRays = 2 * kLimbusRaysPerSide;
    search.dr = 2 * dr;
    search.rayStride = 2;
    const Found coarse = SearchCircle(v, pupil.x, pupil.y, range, 4 * dr, search);
    search.lo = std::max(b.lo, coarse.radius - 6 * dr);
    search.hi = std::min(b.hi, coarse.radius + 6 * dr);
    search.dr = dr;
    search.rayStride = 1;
    return SearchCircle(v, coarse.x, coarse.y, 3 * dr, dr, search);
}

// Where no lid covers the limbus's top or bottom, the rays that cross it
// there hold its centre's height better than the lateral arcs alone: the
// circle refined between pixels on every ray around it that rises across it
// (a quarter of them at least), its rise no more than the lateral arcs'.
Found OnTheVisibleRays(const View& v, const std::array<Ray, kPupilRays>& around, const Found& lateral, int dr,
                       const Bounds& b) {
    std::array<Ray, kPupilRays> visible{};
    int n = 0;
    for (const Ray& ray : around) {
        double in = 0;
        double out = 0;
        if (MeansAcross(v, lateral.x, lateral.y, lateral.radius, ray, in, out) && in < kSpecular &&
            out - in >= std::max(kMinRayStep, 0.5 * lateral.step)) {
            visible[static_cast<std::size_t>(n++)] = ray;
        }
    }
    if (n < kPupilRays / 4) {
        return lateral;
    }
    Search all = Around(b);
    all.rays = visible.data();
    all.nRays = n;
    all.lo = std::max(b.lo, lateral.radius - 3 * dr);
    all.hi = std::min(b.hi, lateral.radius + 3 * dr);
    all.dr = dr;
    all.interpolate = true;
    Found iris = SearchCircle(v, lateral.x, lateral.y, 1.5 * dr, 0.5 * dr, all);
    iris.step = std::min(iris.step, lateral.step);
    return iris;
}

} // namespace

bool FindLimbus(Workspace& w) {
    const Found& pupil = w.pupil;
    const Bounds b{kMinIrisToPupil * pupil.radius,
                   std::min(kMaxIrisToPupil * pupil.radius, 0.5 * std::max(w.v.w, w.v.h)),
                   Circle{pupil.x, pupil.y, pupil.radius + 3}};
    if (b.hi <= b.lo) {
        return false;
    }
    const Found lateral = OnTheLateralArcs(w.v, pupil, w.dr, b);
    w.iris = OnTheVisibleRays(w.v, w.pupilRays, lateral, w.dr, b);
    return w.iris.step >= kMinLimbusStep;
}

} // namespace detail
} // namespace quality
} // namespace Oculant
