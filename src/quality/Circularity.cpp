// The pupil boundary's circularity: where each ray rises most near the
// pupil's circle; that radius as a function of the angle, less its mean and
// first harmonic (a circle shifted), is how far the boundary departs from a
// circle. Rays caught by a lid, a lash or a reflection (more than three
// times the median departure) are left out of it.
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

// Each ray's boundary radius, and whether it has one.
struct Boundary {
    std::array<double, kPupilRays> radius{};
    std::array<bool, kPupilRays> valid{};
};

// On each ray, the radius within 25 % of the pupil's where the mean 1 to
// 2 px outside rises most above the mean 1 to 2 px inside, by kMinRayStep at
// least.
void FindBoundary(const Workspace& w, Boundary& boundary) {
    const Found& pupil = w.pupil;
    const double rp = pupil.radius;
    for (int a = 0; a < kPupilRays; ++a) {
        const Ray& ray = w.pupilRays[static_cast<std::size_t>(a)];
        double bestRise = kMinRayStep;
        double bestR = -1;
        const double from = std::max(3.0, rp - 0.25 * rp);
        for (int step = 0; from + step <= rp + 0.25 * rp; ++step) {
            const double r = from + step;
            double in = 0;
            double out = 0;
            if (RayMean(w.v, pupil.x, pupil.y, ray, r - 2, r - 1, in) &&
                RayMean(w.v, pupil.x, pupil.y, ray, r + 1, r + 2, out) && out - in > bestRise) {
                bestRise = out - in;
                bestR = r;
            }
        }
        boundary.radius[static_cast<std::size_t>(a)] = bestR;
        boundary.valid[static_cast<std::size_t>(a)] = bestR > 0;
    }
}

// The determinant of the 3 x 3 system m, its column `column` replaced by
// the right-hand side m[.][3] (none for -1): Cramer's rule.
double Determinant(const double (&m)[3][4], int column) {
    double c[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            c[i][j] = j == column ? m[i][3] : m[i][j];
        }
    }
    return c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) -
           c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
           c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
}

// One least-squares fit of r = c0 + c1 cos + c2 sin over the valid rays:
// its root mean square departure, then the rays more than three times the
// median departure (1 px at least) from it no longer valid. False where
// fewer than a quarter of the rays are valid or the system is singular.
bool Fit(const std::array<Ray, kPupilRays>& rays, Boundary& boundary, double& rms) {
    double m[3][4] = {};
    for (int a = 0; a < kPupilRays; ++a) {
        if (!boundary.valid[static_cast<std::size_t>(a)]) {
            continue;
        }
        const Ray& ray = rays[static_cast<std::size_t>(a)];
        const double basis[3] = {1, ray.c, ray.s};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                m[i][j] += basis[i] * basis[j];
            }
            m[i][3] += basis[i] * boundary.radius[static_cast<std::size_t>(a)];
        }
    }
    const double d = Determinant(m, -1);
    if (m[0][0] < kPupilRays / 4.0 || std::fabs(d) < 1e-9) {
        return false;
    }
    const double c0 = Determinant(m, 0) / d;
    const double c1 = Determinant(m, 1) / d;
    const double c2 = Determinant(m, 2) / d;
    std::array<double, kPupilRays> residual{};
    std::array<double, kPupilRays> sorted{};
    int n = 0;
    double squares = 0;
    for (int a = 0; a < kPupilRays; ++a) {
        if (!boundary.valid[static_cast<std::size_t>(a)]) {
            continue;
        }
        const Ray& ray = rays[static_cast<std::size_t>(a)];
        const double e = boundary.radius[static_cast<std::size_t>(a)] - (c0 + c1 * ray.c + c2 * ray.s);
        residual[static_cast<std::size_t>(a)] = e;
        sorted[static_cast<std::size_t>(n++)] = std::fabs(e);
        squares += e * e;
    }
    rms = std::sqrt(squares / n);
    std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.begin() + n);
    const double limit = std::max(1.0, 3 * sorted[static_cast<std::size_t>(n / 2)]);
    for (int a = 0; a < kPupilRays; ++a) {
        if (boundary.valid[static_cast<std::size_t>(a)] &&
            std::fabs(residual[static_cast<std::size_t>(a)]) > limit) {
            boundary.valid[static_cast<std::size_t>(a)] = false;
        }
    }
    return true;
}

} // namespace

bool MeasureCircularity(Workspace& w) {
    Boundary boundary;
    FindBoundary(w, boundary);
    // Fitted on every ray with a boundary, then again without the outliers
    // of the first fit.
    double rms = -1;
    for (int round = 0; round < 2; ++round) {
        if (!Fit(w.pupilRays, boundary, rms)) {
            return false;
        }
    }
    const double rp = w.pupil.radius;
    if (rms > kMaxPupilDeparture * rp) {
        return false;
    }
    w.circularity = 100 * (1 - rms / (kMaxPupilDeparture * rp));
    return true;
}

} // namespace detail
} // namespace quality
} // namespace Oculant
