#include "SimEyeBitmap.h"

#include <cmath>
#include <cstdint>

namespace sim {
namespace {

constexpr int kPaletteSize = 256;
constexpr int kHeadersSize = 14 + 40;
constexpr int kPixelOffset = kHeadersSize + kPaletteSize * 4;
constexpr int kPixelBytes = kImageWidth * kImageHeight; // rows of 640 need no padding

void PutU16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, std::uint32_t v) {
    PutU16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    PutU16(out, static_cast<std::uint16_t>(v >> 16));
}

// Deterministic pixel noise in [0, 1).
double Noise(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<double>(h & 0xFFFF) / 65536.0;
}

struct EyeShape {
    double irisX, irisY, irisRadius, pupilRadius;
    double glintX, glintY;
    std::uint32_t seed;
};

int Shade(const EyeShape& eye, int x, int y) {
    const double noise = Noise(x, y, eye.seed);
    // Almond-shaped opening between the upper and the lower lid.
    const double u = (x - kImageWidth / 2.0) / 270.0;
    const double lidTop = 240.0 - 135.0 * (1.0 - u * u);
    const double lidBottom = 240.0 + 105.0 * (1.0 - u * u);
    const bool open = std::fabs(u) < 1.0 && y > lidTop && y < lidBottom;
    if (!open) {
        const bool lashes = std::fabs(u) < 1.0 && y <= lidTop && y > lidTop - 6.0;
        if (lashes) {
            return 40 + static_cast<int>(noise * 25);
        }
        return 140 + static_cast<int>(25.0 * y / kImageHeight + noise * 12);
    }

    const double dx = x - eye.irisX;
    const double dy = y - eye.irisY;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (std::hypot(x - eye.glintX, y - eye.glintY) < 9.0) {
        return 250;
    }
    if (r < eye.pupilRadius) {
        return 14 + static_cast<int>(noise * 8);
    }
    if (r < eye.irisRadius) {
        const double angle = std::atan2(dy, dx);
        const double t = (r - eye.pupilRadius) / (eye.irisRadius - eye.pupilRadius);
        const double fibres = 18.0 * std::sin(angle * 41.0 + eye.seed) * std::sin(angle * 7.0 + t * 9.0);
        const double collarette = t > 0.3 && t < 0.38 ? 22.0 : 0.0;
        const double limbus = t > 0.88 ? -35.0 : 0.0;
        return static_cast<int>(80.0 + 40.0 * t + fibres + collarette + limbus + noise * 20.0);
    }
    // Sclera, darker towards the lids.
    const double depth = std::fmin(y - lidTop, lidBottom - y) / 60.0;
    return static_cast<int>(170.0 + 50.0 * std::fmin(depth, 1.0) + noise * 6.0);
}

} // namespace

std::string EyeBitmap(bool leftEye) {
    const double side = leftEye ? -1.0 : 1.0;
    const EyeShape eye{kImageWidth / 2.0 + 14.0 * side, 236.0, leftEye ? 102.0 : 96.0, leftEye ? 34.0 : 40.0,
                       kImageWidth / 2.0 - 4.0 * side,  214.0, leftEye ? 17u : 29u};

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
    for (int i = 0; i < kPaletteSize; ++i) {
        out.append(3, static_cast<char>(i));
        out.push_back('\0');
    }
    for (int row = kImageHeight - 1; row >= 0; --row) {
        for (int x = 0; x < kImageWidth; ++x) {
            const int v = Shade(eye, x, row);
            out.push_back(static_cast<char>(v < 0 ? 0 : v > 255 ? 255 : v));
        }
    }
    return out;
}

} // namespace sim
