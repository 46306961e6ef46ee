// The pupil's boundary: the largest rise of the mean grey over radius, over
// centres near the start, coarse then fine; and the evidence that it is a
// circle, rising left and right of it.
#include "Phases.h"
#include "Thresholds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Oculant {
namespace quality {
namespace detail {

namespace {

// A coarse search's runner-up this far behind its best is not refined.
constexpr double kRunnerUp = 0.8;

// Each pupil ray's octant.
std::array<std::uint8_t, kPupilRays> Octants() {
    std::array<std::uint8_t, kPupilRays> octants{};
    for (int a = 0; a < kPupilRays; ++a) {
        // Ray a is at 2 pi a / kPupilRays, y down: octant 2 is below.
        octants[static_cast<std::size_t>(a)] =
            static_cast<std::uint8_t>(((a * 8 + kPupilRays / 2) / kPupilRays) % 8);
    }
    return octants;
}

// A stage samples every other ray, and radii half its step apart; only the
// last, between pixels, samples every ray.
void Stage(Search& search, int step, int dr) {
    search.dr = std::max(dr, step / 2);
    search.k = std::max(2, step / search.dr);
    search.rayStride = 2;
}

// A coarse candidate refined in stages of half the step, down to dr. Each
// search spans the step of the one before, and judges the rise over a span
// of radii twice its step, so that a centre a step away still sees the
// boundary. The search is left as its last stage set it.
Found Refined(const View& v, const Found& candidate, int coarseStep, int dr, double pLo, double pHi,
              Search& search) {
    Found refined = candidate;
    int step = coarseStep;
    while (step > dr) {
        const int next = std::max(dr, step / 2);
        search.lo = std::max(pLo, refined.radius - step - 2 * dr);
        search.hi = std::min(pHi, refined.radius + step + 2 * dr);
        Stage(search, next, dr);
        refined = SearchCircle(v, refined.x, refined.y, step, next, search);
        step = next;
    }
    return refined;
}

} // namespace

bool FindPupil(Workspace& w) {
    const View v = w.v;
    const int dr = w.dr;
    const Circle start = w.start;
    const double pLo = std::max(static_cast<double>(kMinPupilRadius), 0.6 * start.radius);
    const double pHi = std::min(static_cast<double>(w.maxPupilRadius), 1.5 * start.radius + 4);
    // The start may be far from the centre: a lid over the pupil's top
    // leaves the centroid of its lower part.
    const int range = std::max(6 * dr, static_cast<int>(0.7 * start.radius));
    const std::array<std::uint8_t, kPupilRays> octants = Octants();
    Search search;
    search.rays = w.pupilRays.data();
    search.nRays = kPupilRays;
    search.octant = octants.data();
    search.lo = pLo;
    search.hi = pHi;
    search.floorRadius = 2;
    search.cap = static_cast<int>(w.seed.ring);
    const int coarseStep = std::max(2 * dr, range / 4);
    Stage(search, coarseStep, dr);
    std::array<Found, kTop> candidates{};
    SearchCircle(v, start.x, start.y, range, coarseStep, search, &candidates);
    Found pupil;
    for (const Found& candidate : candidates) {
        if (candidate.radius <= 0 || candidate.step < kRunnerUp * candidates[0].step) {
            continue;
        }
        const Found refined = Refined(v, candidate, coarseStep, dr, pLo, pHi, search);
        if (refined.step > pupil.step) {
            pupil = refined;
        }
    }
    // Last, between pixels at half-pixel steps, on every ray.
    search.lo = std::max(pLo, pupil.radius - 2 * dr);
    search.hi = std::min(pHi, pupil.radius + 2 * dr);
    search.interpolate = true;
    search.rayStride = 1;
    w.pupil = SearchCircle(v, pupil.x, pupil.y, dr, 0.5 * dr, search);
    return w.pupil.step >= kMinPupilStep;
}

// A horizontal band of lashes or a fold of skin is dark too, but no circle
// rises left and right of it.
bool PupilRisesLeftAndRight(const Workspace& w) {
    const Found& pupil = w.pupil;
    std::array<int, 2> supported{};
    std::array<int, 2> counted{};
    for (const Ray& ray : w.pupilRays) {
        if (std::fabs(ray.s) > std::fabs(ray.c)) {
            continue;
        }
        const std::size_t side = ray.c > 0 ? 0 : 1;
        double in = 0;
        double out = 0;
        if (MeansAcross(w.v, pupil.x, pupil.y, pupil.radius, ray, in, out)) {
            ++counted[side];
            if (out - in >= kMinRayStep) {
                ++supported[side];
            }
        }
    }
    for (std::size_t side = 0; side < 2; ++side) {
        if (counted[side] == 0 || supported[side] < kMinLateralSupport * counted[side]) {
            return false;
        }
    }
    return true;
}

} // namespace detail
} // namespace quality
} // namespace Oculant
