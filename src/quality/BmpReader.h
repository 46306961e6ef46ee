// Reading the images the camera saves: uncompressed 8-bit BMP files whose
// palette is grey.
#ifndef OCULANT_QUALITY_BMPREADER_H
#define OCULANT_QUALITY_BMPREADER_H

#include "GreyImage.h"

#include <cstddef>
#include <cstdint>

namespace Oculant {
namespace quality {

// The largest width and height read, each.
constexpr int kMaxImageSide = 8192;

// The image a BMP file's bytes hold: BITMAPINFOHEADER or a later header,
// 8 bits per pixel, no compression, every palette entry used a grey (red,
// green and blue equal), rows bottom-up or top-down, each padded to four
// bytes. Outcome::ImageFormat for anything else, also when the header
// claims more than the bytes hold; never reads outside [data, data + size).
Outcome ReadBmp(const std::uint8_t* data, std::size_t size, GreyImage& image);

} // namespace quality
} // namespace Oculant

#endif
