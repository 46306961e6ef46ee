// Reading an image's grey where the segmentation samples it: at the nearest
// pixel, between pixels, and along a ray from a centre.
#ifndef OCULANT_QUALITY_SAMPLING_H
#define OCULANT_QUALITY_SAMPLING_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Oculant {
namespace quality {
namespace detail {

constexpr double kPi = 3.14159265358979323846;

// A pixel this bright is a specular reflection or saturated: no sample of
// the boundaries' searches, nor of the bands' medians.
constexpr int kSpecular = 240;

struct View {
    const std::uint8_t* p;
    int w;
    int h;
    int At(int x, int y) const { return p[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x]; }
};

// A direction: its cosine and sine, y down.
struct Ray {
    double c;
    double s;
};

// The nearest integer to a value of at least -0.5, where truncating it plus
// a half is its floor plus a half.
inline int Nearest(double value) {
    const double shifted = value + 0.5;
    return static_cast<int>(shifted);
}

// Nearest pixel of (x, y); false outside the frame.
inline bool Pixel(const View& v, double x, double y, int& value) {
    if (x < -0.5 || y < -0.5) {
        return false;
    }
    const int ix = Nearest(x);
    const int iy = Nearest(y);
    if (ix >= v.w || iy >= v.h) {
        return false;
    }
    value = v.At(ix, iy);
    return true;
}

// (x, y) interpolated between its four pixels, in 1/256 of a grey level;
// false outside the frame or next to a specular pixel.
inline bool Interpolated(const View& v, double x, double y, int& value) {
    if (x < 0 || y < 0 || x >= v.w - 1 || y >= v.h - 1) {
        return false;
    }
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    const int fx = static_cast<int>((x - ix) * 256);
    const int fy = static_cast<int>((y - iy) * 256);
    const int a = v.At(ix, iy);
    const int b = v.At(ix + 1, iy);
    const int c = v.At(ix, iy + 1);
    const int d = v.At(ix + 1, iy + 1);
    if (std::max(std::max(a, b), std::max(c, d)) >= kSpecular) {
        return false;
    }
    const int top = a * 256 + (b - a) * fx;
    const int bottom = c * 256 + (d - c) * fx;
    value = (top * 256 + (bottom - top) * fy) / 256;
    return true;
}

// The mean of the pixels along a ray from radius a to b (in the frame, not
// specular); false when none.
bool RayMean(const View& v, double cx, double cy, const Ray& ray, double a, double b, double& mean);

// The ray's means from 5 px to 2 px inside a circle of that centre and
// radius (`in`), and from 2 px to 5 px outside it (`out`): whether its grey
// rises across the circle. False when either has no pixel.
bool MeansAcross(const View& v, double cx, double cy, double radius, const Ray& ray, double& in, double& out);

} // namespace detail
} // namespace quality
} // namespace Oculant

#endif
