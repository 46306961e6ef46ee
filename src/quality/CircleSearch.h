// The circle search both boundaries are found by, in the spirit of
// Daugman's integro-differential operator: over centres on a grid, the
// radius across which the mean grey along the circle rises most.
#ifndef OCULANT_QUALITY_CIRCLESEARCH_H
#define OCULANT_QUALITY_CIRCLESEARCH_H

#include "IrisQuality.h"
#include "Sampling.h"

#include <array>
#include <cstdint>

namespace Oculant {
namespace quality {
namespace detail {

// Radii per circular profile; an image wider or taller than kRadiusStepSide
// samples its radii further apart rather than holding more (a radius is at
// most half the larger side, and a search's margins are a few steps).
constexpr int kMaxProfile = 512;
constexpr int kRadiusStepSide = 900;

// The best circle of a search: its centre, radius and the mean grey's rise
// across it.
struct Found {
    double x = 0;
    double y = 0;
    double radius = 0;
    double step = -1e9;
    unsigned octants = 0xFF; // those the rise was taken on
};

// What a search samples and where it looks.
struct Search {
    const Ray* rays = nullptr;
    int nRays = 0;
    // Each ray's octant (0 right, 2 below, 4 left, 6 above), or none: then
    // the circle is judged on every ray only. With them it is judged also
    // on the five octants from left to right through the bottom, and
    // through the top, as a lid may hide either half.
    const std::uint8_t* octant = nullptr;
    double lo = 0;
    double hi = 0;
    int dr = 1;
    int k = 2;
    double floorRadius = 0;
    bool interpolate = false; // between pixels (fine searches), else the nearest
    // Samples brighter are taken as this bright: the pupil's boundary rises
    // to the iris, and a lid's edge across the pupil, brighter still, would
    // otherwise outweigh it.
    int cap = 255;
    // A circle whose inside no sample may fall in (the pupil's, grown by
    // 3 px, for the limbus), or a radius of 0 for none.
    Circle outside{};
    // The rise a centre loses per pixel away from outside's centre: where
    // a lid or the frame leaves one arc, the limbus concentric with the
    // pupil fits it as well as any, and is the likelier.
    double offCentre = 0;
    int rayStride = 1; // every ray, or every other in coarse searches
};

// How many of a search's best centres `top` holds.
constexpr int kTop = 3;

// The circle of the largest rise over centres within `range` of (cx, cy) in
// steps of `step`; with `top`, also the best of each of the next centres,
// best first, those of the kTop largest rises (fewer when there are fewer
// centres), so that a coarse search's runner-up can be refined too.
Found SearchCircle(const View& v, double cx, double cy, double range, double step, const Search& s,
                   std::array<Found, kTop>* top = nullptr);

} // namespace detail
} // namespace quality
} // namespace Oculant

#endif
