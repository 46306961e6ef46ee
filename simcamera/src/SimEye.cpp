#include "SimEye.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace sim {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kPixelCount = static_cast<std::size_t>(kImageWidth) * kImageHeight;

// The lids' edges are parabolas whose curvature is a fraction of the iris's:
// an upper lid flatter than the iris's own top (1 / 2r) covers nothing of it
// when it touches the iris's top at its centre column.
constexpr double kUpperCurve = 0.17;
constexpr double kLowerCurve = 0.11;

std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    std::uint32_t h = a * 374761393u + b * 668265263u + c * 2246822519u + 0x9E3779B9u;
    h = (h ^ (h >> 15)) * 2246822519u;
    h = (h ^ (h >> 13)) * 3266489917u;
    return h ^ (h >> 16);
}

double Unit(std::uint32_t h) { return static_cast<double>(h >> 8) / 16777216.0; }

// A small deterministic generator for the lashes' shapes.
class Random {
  public:
    explicit Random(std::uint32_t seed) : m_state(Hash(seed, 0x51u, 0xA7u)) {}
    double Next() {
        m_state = Hash(m_state, m_count++, 0x3Cu);
        return Unit(m_state);
    }
    double Between(double low, double high) { return low + (high - low) * Next(); }

  private:
    std::uint32_t m_state;
    std::uint32_t m_count = 0;
};

double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Value noise in [0, 1) on a lattice; periodic in u with `period` cells when
// period > 0.
double ValueNoise(double u, double v, int period, std::uint32_t seed) {
    const double fu = std::floor(u), fv = std::floor(v);
    int u0 = static_cast<int>(fu);
    int u1 = u0 + 1;
    if (period > 0) {
        u0 = ((u0 % period) + period) % period;
        u1 = (u0 + 1) % period;
    }
    const auto v0 = static_cast<std::uint32_t>(static_cast<int>(fv));
    const double su = Smooth(u - fu), sv = Smooth(v - fv);
    const double a = Unit(Hash(static_cast<std::uint32_t>(u0), v0, seed));
    const double b = Unit(Hash(static_cast<std::uint32_t>(u1), v0, seed));
    const double c = Unit(Hash(static_cast<std::uint32_t>(u0), v0 + 1, seed));
    const double d = Unit(Hash(static_cast<std::uint32_t>(u1), v0 + 1, seed));
    return (a + (b - a) * su) + ((c + (d - c) * su) - (a + (b - a) * su)) * sv;
}

struct Point {
    double x, y;
};

struct Geometry {
    double irisX, irisY, irisRadius;
    double pupilX, pupilY, pupilRadius;
    double upperAtCentre, lowerAtCentre; // the lids' edges' y at the iris's centre column
    double upperCurve, lowerCurve;
    double glintRadius;

    // y = upper + c dx^2 and y = lower - c dx^2: a pixel above the first
    // or below the second is lid.
    double UpperEdge(double x) const {
        const double dx = x - irisX;
        return upperAtCentre + upperCurve * dx * dx;
    }
    double LowerEdge(double x) const {
        const double dx = x - irisX;
        return lowerAtCentre - lowerCurve * dx * dx;
    }
    // Where the lids of a closed eye meet, sagging in the middle.
    double ClosedLine(double x) const {
        const double dx = x - irisX;
        return irisY + 0.3 * irisRadius - 0.04 * dx * dx / irisRadius;
    }
    // Half the width of the opening between the lids, where the edges cross;
    // 0 when they meet at the centre column.
    double HalfOpening() const {
        const double gap = lowerAtCentre - upperAtCentre;
        return gap > 0 ? std::sqrt(gap / (upperCurve + lowerCurve)) : 0.0;
    }
};

Geometry Shape(const SySimEye& eye) {
    Geometry g{};
    g.irisX = eye.irisX;
    g.irisY = eye.irisY;
    g.irisRadius = eye.irisRadius;
    g.pupilX = eye.pupilX;
    g.pupilY = eye.pupilY;
    g.pupilRadius = eye.pupilRadius;
    const double diameter = 2.0 * eye.irisRadius;
    g.upperAtCentre = eye.irisY - eye.irisRadius + diameter * eye.upperLid / 100.0;
    g.lowerAtCentre = eye.irisY + eye.irisRadius - diameter * eye.lowerLid / 100.0;
    g.upperCurve = kUpperCurve / eye.irisRadius;
    g.lowerCurve = kLowerCurve / eye.irisRadius;
    g.glintRadius = std::clamp(eye.pupilRadius * 0.16, 1.5, 7.0);
    return g;
}

// Where the reflections of the camera's illuminators sit, in pupil radii from
// its centre: inside it or on its edge.
constexpr Point kGlints[8] = {{-0.40, -0.42}, {0.45, -0.40}, {0.05, 0.55},  {-0.98, -0.12},
                              {0.97, 0.22},   {0.28, 0.96},  {-0.55, 0.60}, {0.08, -0.97}};

// A lash: a curve of segments from its root, thinner towards its tip.
struct Lash {
    Point points[9];
    double rootHalfWidth, tipHalfWidth;
    float grey;
};

// Lashes hang from the upper lid's edge (`edge`), spread over `halfWidth` on
// either side of the iris's centre column.
std::vector<Lash> Lashes(const SySimEye& eye, const Geometry& g, double halfWidth, bool closed) {
    std::vector<Lash> lashes;
    Random random(eye.seed ^ 0x1A5Eu);
    for (int i = 0; i < eye.lashes; ++i) {
        const double across = random.Between(-0.97, 0.97);
        const double rootX = g.irisX + across * halfWidth;
        const double rootY = closed ? g.ClosedLine(rootX) : g.UpperEdge(rootX) - 1.0;
        const double length = g.irisRadius * random.Between(0.16, 0.36);
        // Downwards, leaning outwards more towards the corners, the tip
        // curling further out.
        const double lean = 0.75 * across + random.Between(-0.3, 0.3);
        const double curl = (across >= 0 ? 1.0 : -1.0) * random.Between(0.2, 0.7);
        const Point direction{std::sin(lean), std::cos(lean)};
        const Point tipDirection{std::sin(lean + curl), std::cos(lean + curl)};
        const Point p0{rootX, rootY};
        const Point p1{rootX + direction.x * length * 0.6, rootY + direction.y * length * 0.6};
        const Point p2{p1.x + tipDirection.x * length * 0.5, p1.y + tipDirection.y * length * 0.5};
        Lash lash{};
        for (int k = 0; k < 9; ++k) {
            const double t = k / 8.0;
            const double a = (1 - t) * (1 - t), b = 2 * (1 - t) * t, c = t * t;
            lash.points[k] = {a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y};
        }
        lash.rootHalfWidth = random.Between(0.8, 1.15);
        lash.tipHalfWidth = 0.45;
        lash.grey = static_cast<float>(random.Between(28, 55));
        lashes.push_back(lash);
    }
    return lashes;
}

// Paints each lash into `parts` (and `grey` when given).
void DrawLashes(const std::vector<Lash>& lashes, std::vector<EyePart>& parts, std::vector<float>* grey) {
    for (const Lash& lash : lashes) {
        for (int k = 0; k < 8; ++k) {
            const Point a = lash.points[k], b = lash.points[k + 1];
            const double w0 = lash.rootHalfWidth + (lash.tipHalfWidth - lash.rootHalfWidth) * k / 8.0;
            const double w1 = lash.rootHalfWidth + (lash.tipHalfWidth - lash.rootHalfWidth) * (k + 1) / 8.0;
            const double reach = std::max(w0, w1);
            const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - reach)));
            const int x1 = std::min(kImageWidth - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + reach)));
            const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - reach)));
            const int y1 =
                std::min(kImageHeight - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + reach)));
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double lengthSquared = std::max(dx * dx + dy * dy, 1e-9);
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    const double s = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / lengthSquared, 0.0, 1.0);
                    const double ex = x - (a.x + s * dx), ey = y - (a.y + s * dy);
                    const double w = w0 + (w1 - w0) * s;
                    if (ex * ex + ey * ey < w * w) {
                        const std::size_t at = static_cast<std::size_t>(y) * kImageWidth + x;
                        parts[at] = EyePart::Lash;
                        if (grey != nullptr) {
                            (*grey)[at] = lash.grey;
                        }
                    }
                }
            }
        }
    }
}

bool InCircle(double x, double y, double cx, double cy, double r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
}

// What each pixel of an open eye shows.
std::vector<EyePart> OpenParts(const SySimEye& eye, const Geometry& g) {
    std::vector<EyePart> parts(kPixelCount, EyePart::Skin);
    for (int y = 0; y < kImageHeight; ++y) {
        for (int x = 0; x < kImageWidth; ++x) {
            if (y < g.UpperEdge(x) || y > g.LowerEdge(x)) {
                continue;
            }
            EyePart part = EyePart::Sclera;
            if (InCircle(x, y, g.irisX, g.irisY, g.irisRadius)) {
                part = EyePart::Iris;
            }
            if (InCircle(x, y, g.pupilX, g.pupilY, g.pupilRadius)) {
                part = EyePart::Pupil;
            }
            for (int i = 0; i < eye.reflections; ++i) {
                if (InCircle(x, y, g.pupilX + kGlints[i].x * g.pupilRadius,
                             g.pupilY + kGlints[i].y * g.pupilRadius, g.glintRadius)) {
                    part = EyePart::Reflection;
                }
            }
            parts[static_cast<std::size_t>(y) * kImageWidth + x] = part;
        }
    }
    DrawLashes(Lashes(eye, g, std::max(g.HalfOpening(), 0.8 * g.irisRadius), false), parts, nullptr);
    return parts;
}

// Adds value noise of lattice cells `cell` pixels wide, in [0, amplitude),
// to the whole frame: each cell's corners drawn once.
void AddValueNoise(std::vector<float>& field, int cell, double amplitude, std::uint32_t seed) {
    const int cells = kImageWidth / cell + 1;
    for (int y = 0; y < kImageHeight; ++y) {
        const auto v0 = static_cast<std::uint32_t>(y / cell);
        const double sv = Smooth(static_cast<double>(y % cell) / cell);
        float* row = &field[static_cast<std::size_t>(y) * kImageWidth];
        for (int c = 0; c < cells; ++c) {
            const auto u0 = static_cast<std::uint32_t>(c);
            const double a = Unit(Hash(u0, v0, seed)), b = Unit(Hash(u0 + 1, v0, seed));
            const double top = a + (Unit(Hash(u0, v0 + 1, seed)) - a) * sv;
            const double bottom = b + (Unit(Hash(u0 + 1, v0 + 1, seed)) - b) * sv;
            for (int x = c * cell; x < std::min((c + 1) * cell, kImageWidth); ++x) {
                const double su = Smooth(static_cast<double>(x - c * cell) / cell);
                row[x] += static_cast<float>(amplitude * (top + (bottom - top) * su));
            }
        }
    }
}

// Skin, lit from the camera: a smooth shading with a faint grain.
std::vector<float> Skin(std::uint32_t seed) {
    std::vector<float> skin(kPixelCount);
    for (int y = 0; y < kImageHeight; ++y) {
        std::fill_n(&skin[static_cast<std::size_t>(y) * kImageWidth], kImageWidth,
                    static_cast<float>(158.0 + 10.0 * y / kImageHeight));
    }
    AddValueNoise(skin, 150, 22.0, seed ^ 0x5C1Du);
    AddValueNoise(skin, 9, 4.0, seed ^ 0x96A1u);
    return skin;
}

// The iris's grey at a point `t` of the way from the pupil to the limbus and
// at `angle` around the pupil: radial fibres, crypts, the collarette and a
// darker rim.
double IrisGrey(double t, double angle, std::uint32_t seed) {
    const double turn = angle / (2.0 * kPi) + 0.5; // 0 to 1
    const double fibres = ValueNoise(turn * 110.0, t * 3.0, 110, seed ^ 0xF1B3u);
    const double fine = ValueNoise(turn * 260.0, t * 7.0, 260, seed ^ 0x0F1Bu);
    const double crypts = ValueNoise(turn * 28.0, t * 4.0, 28, seed ^ 0xC7F7u);
    const double wander = ValueNoise(turn * 12.0, 0.0, 12, seed ^ 0xC011u);
    double grey = 98.0 + 16.0 * (1.0 - t) + 56.0 * (fibres - 0.5) + 30.0 * (fine - 0.5);
    if (crypts > 0.68) {
        grey -= 110.0 * (crypts - 0.68);
    }
    const double collarette = std::fabs(t - (0.3 + 0.08 * (wander - 0.5)));
    if (collarette < 0.05) {
        grey += 14.0 * (1.0 - collarette / 0.05);
    }
    if (t < 0.05) {
        grey -= 18.0 * (1.0 - t / 0.05); // the pupil's ruff
    }
    if (t > 0.82) {
        grey -= 34.0 * (t - 0.82) / 0.18; // the limbus
    }
    return grey;
}

void Blur(std::vector<float>& image, double sigma) {
    if (sigma <= 0.0) {
        return;
    }
    const int radius = static_cast<int>(std::ceil(3.0 * sigma));
    std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
    double total = 0;
    for (std::size_t i = 0; i < kernel.size(); ++i) {
        const double offset = static_cast<double>(i) - radius;
        total += kernel[i] = static_cast<float>(std::exp(-0.5 * offset * offset / (sigma * sigma)));
    }
    for (float& k : kernel) {
        k = static_cast<float>(k / total);
    }
    std::vector<float> pass(kPixelCount, 0.0f);
    // Rows, then columns; past an edge the edge's pixel repeats.
    std::vector<float> padded(static_cast<std::size_t>(kImageWidth + 2 * radius));
    for (int y = 0; y < kImageHeight; ++y) {
        const float* row = &image[static_cast<std::size_t>(y) * kImageWidth];
        std::fill_n(padded.begin(), radius, row[0]);
        std::copy_n(row, kImageWidth, padded.begin() + radius);
        std::fill_n(padded.begin() + radius + kImageWidth, radius, row[kImageWidth - 1]);
        float* out = &pass[static_cast<std::size_t>(y) * kImageWidth];
        for (int i = 0; i <= 2 * radius; ++i) {
            const float k = kernel[static_cast<std::size_t>(i)];
            const float* in = &padded[static_cast<std::size_t>(i)];
            for (int x = 0; x < kImageWidth; ++x) {
                out[x] += k * in[x];
            }
        }
    }
    std::fill(image.begin(), image.end(), 0.0f);
    for (int y = 0; y < kImageHeight; ++y) {
        float* out = &image[static_cast<std::size_t>(y) * kImageWidth];
        for (std::size_t i = 0; i < kernel.size(); ++i) {
            const int from = std::clamp(y + static_cast<int>(i) - radius, 0, kImageHeight - 1);
            const float k = kernel[i];
            const float* row = &pass[static_cast<std::size_t>(from) * kImageWidth];
            for (int x = 0; x < kImageWidth; ++x) {
                out[x] += k * row[x];
            }
        }
    }
}

// Sensor noise: a sum of four uniform bytes, near enough Gaussian, with the
// standard deviation asked for.
void AddNoise(std::vector<float>& image, int deviation, std::uint32_t seed) {
    if (deviation == 0) {
        return;
    }
    const double scale = deviation / std::sqrt(4.0 * (256.0 * 256.0 - 1.0) / 12.0);
    for (std::size_t i = 0; i < image.size(); ++i) {
        const std::uint32_t h = Hash(static_cast<std::uint32_t>(i), seed, 0x4E01u);
        const int sum = static_cast<int>((h & 0xFF) + (h >> 8 & 0xFF) + (h >> 16 & 0xFF) + (h >> 24));
        image[i] += static_cast<float>((sum - 510) * scale);
    }
}

void ShadeOpen(const SySimEye& eye, const Geometry& g, const std::vector<EyePart>& parts,
               std::vector<float>& grey) {
    const std::vector<float> skin = Skin(eye.seed);
    const double halfOpening = std::max(g.HalfOpening(), 1.0);
    for (int y = 0; y < kImageHeight; ++y) {
        for (int x = 0; x < kImageWidth; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * kImageWidth + x;
            const double belowUpper = y - g.UpperEdge(x);
            const double aboveLower = g.LowerEdge(x) - y;
            double v = 0;
            switch (parts[at]) {
            case EyePart::Skin: {
                v = skin[at];
                // The lid's rim: dark along the upper edge, where the lashes
                // grow, lighter along the lower; the lid's fold shines above.
                if (belowUpper < 0 && belowUpper > -3.5 && aboveLower > -3.5) {
                    v = 70.0 + 12.0 * (-belowUpper);
                } else if (aboveLower < 0 && aboveLower > -2.5 && belowUpper > -2.5) {
                    v -= 30.0;
                } else if (belowUpper < -6 && belowUpper > -40 && std::fabs(x - g.irisX) < halfOpening) {
                    const double fade = 1.0 - std::fabs(x - g.irisX) / halfOpening;
                    v += 12.0 * fade * std::sin((-belowUpper - 6.0) / 34.0 * kPi);
                }
                break;
            }
            case EyePart::Sclera: {
                const double across = (x - g.irisX) / halfOpening;
                v = 198.0 - 14.0 * across * across;
                break;
            }
            case EyePart::Iris: {
                const double fromPupil = std::hypot(x - g.pupilX, y - g.pupilY) - g.pupilRadius;
                const double toLimbus = g.irisRadius - std::hypot(x - g.irisX, y - g.irisY);
                const double t = std::clamp(fromPupil / std::max(fromPupil + toLimbus, 1e-6), 0.0, 1.0);
                v = IrisGrey(t, std::atan2(y - g.pupilY, x - g.pupilX), eye.seed);
                break;
            }
            case EyePart::Pupil:
                v = 20.0 + 6.0 * ValueNoise(x / 12.0, y / 12.0, 0, eye.seed ^ 0x9u);
                break;
            case EyePart::Reflection:
                v = 252.0;
                break;
            case EyePart::Lash:
                break; // painted with the lashes
            }
            // The upper lid shades what lies just beneath it.
            if (parts[at] != EyePart::Skin && parts[at] != EyePart::Lash && belowUpper < 5.0) {
                v *= 0.72 + 0.28 * belowUpper / 5.0;
            }
            if (parts[at] != EyePart::Lash) {
                grey[at] = static_cast<float>(v);
            }
        }
    }
}

void ShadeClosed(const SySimEye& eye, const Geometry& g, std::vector<float>& grey) {
    grey = Skin(eye.seed);
    for (int y = 0; y < kImageHeight; ++y) {
        for (int x = 0; x < kImageWidth; ++x) {
            const double dx = x - g.irisX;
            double v = grey[static_cast<std::size_t>(y) * kImageWidth + x];
            if (std::fabs(dx) < 2.3 * g.irisRadius) {
                const double line = g.ClosedLine(x);
                const double crease = g.irisY - 0.75 * g.irisRadius + 0.1 * dx * dx / g.irisRadius;
                const double fade = 1.0 - std::fabs(dx) / (2.3 * g.irisRadius);
                if (std::fabs(y - line) < 1.8) {
                    v = 60.0 + (1.0 - fade) * 70.0;
                } else if (std::fabs(y - crease) < 4.0) {
                    v -= 18.0 * fade * (1.0 - std::fabs(y - crease) / 4.0);
                }
            }
            grey[static_cast<std::size_t>(y) * kImageWidth + x] = static_cast<float>(v);
        }
    }
}

std::vector<std::uint8_t> Quantise(const std::vector<float>& grey) {
    std::vector<std::uint8_t> pixels(grey.size());
    for (std::size_t i = 0; i < grey.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(std::clamp(std::lround(grey[i]), 0L, 255L));
    }
    return pixels;
}

bool Within(int value, int low, int high) { return value >= low && value <= high; }

} // namespace

const std::array<EyeField, 12>& EyeFields() {
    // Positions as far out as a frame's size beyond each edge.
    static const std::array<EyeField, 12> fields = {{
        {"pupil_x", &SySimEye::pupilX, -kImageWidth, 2 * kImageWidth},
        {"pupil_y", &SySimEye::pupilY, -kImageHeight, 2 * kImageHeight},
        {"pupil_r", &SySimEye::pupilRadius, 2, 399},
        {"iris_x", &SySimEye::irisX, -kImageWidth, 2 * kImageWidth},
        {"iris_y", &SySimEye::irisY, -kImageHeight, 2 * kImageHeight},
        {"iris_r", &SySimEye::irisRadius, 3, 400},
        {"upper_lid", &SySimEye::upperLid, 0, 100},
        {"lower_lid", &SySimEye::lowerLid, 0, 100},
        {"lashes", &SySimEye::lashes, 0, 200},
        {"reflections", &SySimEye::reflections, 0, 8},
        {"blur", &SySimEye::blur, 0, 100},
        {"noise", &SySimEye::noise, 0, 64},
    }};
    return fields;
}

SySimEye DefaultEye(bool leftEye) {
    SySimEye eye{};
    eye.kind = SYSIM_EYE_OPEN;
    eye.irisX = eye.pupilX = leftEye ? 306 : 334;
    eye.irisY = eye.pupilY = 236;
    eye.irisRadius = leftEye ? 102 : 96;
    eye.pupilRadius = leftEye ? 34 : 40;
    eye.upperLid = leftEye ? 15 : 13;
    eye.lowerLid = leftEye ? 10 : 12;
    eye.lashes = leftEye ? 26 : 22;
    eye.reflections = leftEye ? 2 : 1;
    eye.blur = 8;
    eye.noise = 3;
    eye.seed = leftEye ? 17u : 29u;
    return eye;
}

bool EyeValid(const SySimEye& eye) {
    if (!Within(eye.kind, SYSIM_EYE_OPEN, SYSIM_EYE_NOISE) || eye.pupilRadius >= eye.irisRadius) {
        return false;
    }
    for (const EyeField& field : EyeFields()) {
        if (!Within(eye.*field.member, field.low, field.high)) {
            return false;
        }
    }
    // The pupil lies wholly inside the iris.
    const double apart = std::hypot(eye.pupilX - eye.irisX, eye.pupilY - eye.irisY);
    return apart + eye.pupilRadius < eye.irisRadius;
}

std::vector<EyePart> EyeParts(const SySimEye& eye) {
    if (!EyeValid(eye)) {
        return {};
    }
    if (eye.kind != SYSIM_EYE_OPEN) {
        return std::vector<EyePart>(kPixelCount, EyePart::Skin);
    }
    return OpenParts(eye, Shape(eye));
}

std::vector<std::uint8_t> DrawEye(const SySimEye& eye) {
    if (!EyeValid(eye)) {
        return {};
    }
    if (eye.kind == SYSIM_EYE_BLANK) {
        return std::vector<std::uint8_t>(kPixelCount, 128);
    }
    if (eye.kind == SYSIM_EYE_NOISE) {
        std::vector<std::uint8_t> pixels(kPixelCount);
        for (std::size_t i = 0; i < kPixelCount; ++i) {
            pixels[i] =
                static_cast<std::uint8_t>(Hash(static_cast<std::uint32_t>(i), eye.seed, 0xD07u) >> 24);
        }
        return pixels;
    }
    const Geometry g = Shape(eye);
    std::vector<float> grey(kPixelCount);
    if (eye.kind == SYSIM_EYE_OPEN) {
        const std::vector<EyePart> parts = OpenParts(eye, g);
        ShadeOpen(eye, g, parts, grey);
        // The lashes again, for their grey: the same lashes as in the parts.
        std::vector<EyePart> painted = parts;
        DrawLashes(Lashes(eye, g, std::max(g.HalfOpening(), 0.8 * g.irisRadius), false), painted, &grey);
    } else if (eye.kind == SYSIM_EYE_CLOSED) {
        ShadeClosed(eye, g, grey);
        std::vector<EyePart> parts(kPixelCount, EyePart::Skin);
        DrawLashes(Lashes(eye, g, 2.1 * g.irisRadius, true), parts, &grey);
    } else {
        grey = Skin(eye.seed);
    }
    Blur(grey, eye.blur / 10.0);
    AddNoise(grey, eye.noise, eye.seed);
    return Quantise(grey);
}

namespace {

void PutU16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, std::uint32_t v) {
    PutU16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    PutU16(out, static_cast<std::uint16_t>(v >> 16));
}

} // namespace

std::string EyeBmp(const SySimEye& eye) {
    const std::vector<std::uint8_t> pixels = DrawEye(eye);
    if (pixels.empty()) {
        return std::string();
    }
    constexpr std::uint32_t kPaletteSize = 256;
    constexpr std::uint32_t kPixelOffset = 14 + 40 + kPaletteSize * 4;
    constexpr auto kPixelBytes = static_cast<std::uint32_t>(kPixelCount); // rows of 640 need no padding
    std::string out;
    out.reserve(kPixelOffset + kPixelBytes);
    out += "BM";
    PutU32(out, kPixelOffset + kPixelBytes);
    PutU32(out, 0);
    PutU32(out, kPixelOffset);
    PutU32(out, 40);
    PutU32(out, kImageWidth);
    PutU32(out, kImageHeight); // positive: rows stored bottom-up
    PutU16(out, 1);
    PutU16(out, 8);
    PutU32(out, 0); // no compression
    PutU32(out, kPixelBytes);
    PutU32(out, 2835); // 72 dpi
    PutU32(out, 2835);
    PutU32(out, kPaletteSize);
    PutU32(out, 0);
    for (std::uint32_t i = 0; i < kPaletteSize; ++i) {
        out.append(3, static_cast<char>(i));
        out.push_back('\0');
    }
    for (int row = kImageHeight - 1; row >= 0; --row) {
        const auto* first = &pixels[static_cast<std::size_t>(row) * kImageWidth];
        out.append(reinterpret_cast<const char*>(first), kImageWidth);
    }
    return out;
}

double UsableIrisArea(const SySimEye& eye) {
    if (!EyeValid(eye) || eye.kind != SYSIM_EYE_OPEN) {
        return -1.0;
    }
    const Geometry g = Shape(eye);
    const std::vector<EyePart> parts = OpenParts(eye, g);
    long annulus = 0, usable = 0;
    for (int y = 0; y < kImageHeight; ++y) {
        for (int x = 0; x < kImageWidth; ++x) {
            if (InCircle(x, y, g.irisX, g.irisY, g.irisRadius) &&
                !InCircle(x, y, g.pupilX, g.pupilY, g.pupilRadius)) {
                ++annulus;
                usable += parts[static_cast<std::size_t>(y) * kImageWidth + x] == EyePart::Iris;
            }
        }
    }
    return annulus == 0 ? 0.0 : 100.0 * static_cast<double>(usable) / static_cast<double>(annulus);
}

} // namespace sim
