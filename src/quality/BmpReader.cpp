#include "BmpReader.h"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace Oculant {
namespace quality {

namespace {

constexpr std::size_t kFileHeader = 14;

std::uint32_t U16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (std::uint32_t{p[1]} << 8);
}

std::uint32_t U32(const std::uint8_t* p) { return U16(p) | (U16(p + 2) << 16); }

std::int32_t I32(const std::uint8_t* p) {
    const std::uint32_t u = U32(p);
    // Two's complement without relying on the conversion's implementation.
    return u <= 0x7FFFFFFFu ? static_cast<std::int32_t>(u) : -static_cast<std::int32_t>(~u) - 1;
}

// The information headers that carry the same first 40 bytes: the original
// one, the two Adobe extensions, and versions 4 and 5. The 12-byte core
// header of OS/2 and 64-byte OS/2 2.x one are refused: no camera writes them.
bool KnownInfoHeader(std::uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

} // namespace

Outcome ReadBmp(const std::uint8_t* data, std::size_t size, GreyImage& image) {
    if (data == nullptr || size < kFileHeader + 40 || data[0] != 'B' || data[1] != 'M') {
        return Outcome::ImageFormat;
    }
    const std::uint64_t pixelsAt = U32(data + 10);
    const std::uint32_t infoSize = U32(data + 14);
    if (!KnownInfoHeader(infoSize) || kFileHeader + infoSize > size) {
        return Outcome::ImageFormat;
    }
    const std::uint8_t* info = data + kFileHeader;
    const std::int32_t width = I32(info + 4);
    const std::int32_t height = I32(info + 8);
    const std::uint32_t planes = U16(info + 12);
    const std::uint32_t bits = U16(info + 14);
    const std::uint32_t compression = U32(info + 16);
    std::uint32_t colours = U32(info + 32);
    // INT_MIN has no magnitude in an int32_t: refused before it is negated.
    if (width < 1 || width > kMaxImageSide || height == 0 ||
        height == std::numeric_limits<std::int32_t>::min() || height < -kMaxImageSide ||
        height > kMaxImageSide || planes != 1 || bits != 8 || compression != 0) {
        return Outcome::ImageFormat;
    }
    if (colours == 0) {
        colours = 256;
    }
    if (colours > 256) {
        return Outcome::ImageFormat;
    }
    // The palette follows the information header and ends where the pixels
    // begin at the latest; both within the file. All in 64 bits: none of
    // these sums can overflow there.
    const std::uint64_t paletteAt = kFileHeader + std::uint64_t{infoSize};
    const std::uint64_t paletteEnd = paletteAt + 4 * std::uint64_t{colours};
    const bool topDown = height < 0;
    const int rows = topDown ? -height : height;
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) + 3) / 4 * 4;
    const std::uint64_t pixelsEnd = pixelsAt + stride * static_cast<std::uint64_t>(rows);
    if (paletteEnd > pixelsAt || pixelsEnd > size) {
        return Outcome::ImageFormat;
    }
    std::array<std::uint8_t, 256> grey{};
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::uint8_t* entry = data + paletteAt + 4 * std::uint64_t{i};
        // Blue, green, red, reserved.
        if (entry[0] != entry[1] || entry[1] != entry[2]) {
            return Outcome::ImageFormat;
        }
        grey[i] = entry[0];
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        // Rows are stored from the bottom unless the height is negative.
        const int fileRow = topDown ? y : rows - 1 - y;
        const std::uint8_t* row = data + pixelsAt + stride * static_cast<std::uint64_t>(fileRow);
        std::uint8_t* out = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t index = row[x];
            if (index >= colours) {
                return Outcome::ImageFormat;
            }
            out[x] = grey[index];
        }
    }
    image.width = width;
    image.height = rows;
    image.pixels = std::move(pixels);
    return Outcome::Ok;
}

} // namespace quality
} // namespace Oculant
