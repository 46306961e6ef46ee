// The report: the measures that follow from the circles and the bands'
// medians, beside those of a pass of their own, and the overall score.
#include "Phases.h"

#include <algorithm>
#include <cmath>

namespace Oculant {
namespace quality {
namespace detail {

namespace {

double Clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// A factor of the overall score: 1 at or past the threshold, falling
// linearly to 0 at `zero`.
double Reach(double value, double zero, double threshold) {
    if (threshold > zero) {
        return Clamp((value - zero) / (threshold - zero), 0, 1);
    }
    return Clamp((zero - value) / (zero - threshold), 0, 1);
}

// Weber's contrast of the iris against the pupil, scaled to 0 to 100.
double IrisPupilContrast(const Medians& m) {
    const double weber = (m.iris - m.pupil) / (20.0 + m.pupil);
    return weber > 0 ? 100 * weber / (0.75 + weber) : 0;
}

// 0 when the frame holds no sclera band.
double IrisScleraContrast(const Medians& m) {
    if (m.sclera >= 0 && m.sclera + m.iris - 2 * m.pupil > 0) {
        return Clamp(100.0 * (m.sclera - m.iris) / (m.sclera + m.iris - 2 * m.pupil), 0, 100);
    }
    return 0;
}

// The iris's circle's least margin to the frame's edges, each over its
// threshold in iris radii: 0.6 left and right, 0.2 up and down.
double MarginAdequacy(const View& v, const Found& iris) {
    const double ri = iris.radius;
    const double left = (iris.x - ri) / (0.6 * ri);
    const double right = (v.w - 1 - iris.x - ri) / (0.6 * ri);
    const double up = (iris.y - ri) / (0.2 * ri);
    const double down = (v.h - 1 - iris.y - ri) / (0.2 * ri);
    return 100 * Clamp(std::min(std::min(left, right), std::min(up, down)), 0, 1);
}

// Every measure at or past its threshold keeps the score at 100; each short
// of it scales the score by how far it gets from its zero point.
double Overall(const Report& r) {
    const double ratioFactor =
        r.pupilIrisRatio < 20 ? Reach(r.pupilIrisRatio, 10, 20) : Reach(r.pupilIrisRatio, 80, 70);
    return 100 * Reach(r.usableIrisArea, 0, 70) * Reach(r.irisDiameter, 100, 200) * ratioFactor *
           Reach(r.irisPupilConcentricity, 80, 90) * Reach(r.marginAdequacy, 0, 80) *
           Reach(r.greyScaleUtilisation, 3, 6) * Reach(r.irisPupilContrast, 0, 30) *
           Reach(r.irisScleraContrast, 0, 5) * Reach(r.sharpness, 0, 50) *
           Reach(r.pupilBoundaryCircularity, 0, 50);
}

} // namespace

Report Score(const Workspace& w) {
    const Found& pupil = w.pupil;
    const Found& iris = w.iris;
    Report r;
    r.usableIrisArea = w.usableArea;
    r.irisScleraContrast = IrisScleraContrast(w.medians);
    r.irisPupilContrast = IrisPupilContrast(w.medians);
    r.pupilBoundaryCircularity = w.circularity;
    r.greyScaleUtilisation = w.entropy;
    r.irisDiameter = 2 * iris.radius;
    r.pupilIrisRatio = 100 * pupil.radius / iris.radius;
    const double centreOffset = std::hypot(iris.x - pupil.x, iris.y - pupil.y);
    r.irisPupilConcentricity = 100 * Clamp(1 - centreOffset / iris.radius, 0, 1);
    r.marginAdequacy = MarginAdequacy(w.v, iris);
    r.sharpness = w.sharpness;
    r.pupil = {pupil.x, pupil.y, pupil.radius};
    r.iris = {iris.x, iris.y, iris.radius};
    r.overall = Overall(r);
    return r;
}

} // namespace detail
} // namespace quality
} // namespace Oculant
