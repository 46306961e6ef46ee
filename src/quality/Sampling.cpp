// Means of pixels along a ray.
#include "Sampling.h"

namespace Oculant {
namespace quality {
namespace detail {

bool RayMean(const View& v, double cx, double cy, const Ray& ray, double a, double b, double& mean) {
    int sum = 0;
    int count = 0;
    // Samples lie one pixel apart from a, with b included: a = 35 and b = 38 read four.
    for (int step = 0; a + step <= b; ++step) {
        const double r = a + step;
        int value = 0;
        if (Pixel(v, cx + r * ray.c, cy + r * ray.s, value) && value < kSpecular) {
            sum += value;
            ++count;
        }
    }
    // With no sample both in the frame and below kSpecular, `mean` keeps the caller's value.
    if (count == 0) {
        return false;
    }
    mean = static_cast<double>(sum) / count;
    return true;
}

bool MeansAcross(const View& v, double cx, double cy, double radius, const Ray& ray, double& in,
                 double& out) {
    // When the inner mean fails, the outer is not computed and `out` stays as it was.
    return RayMean(v, cx, cy, ray, radius - 5, radius - 2, in) &&
           RayMean(v, cx, cy, ray, radius + 2, radius + 5, out);
}

} // namespace detail
} // namespace quality
} // namespace Oculant
