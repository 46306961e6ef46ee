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

// The image a BMP file's bytes hold: a 40-byte BITMAPINFOHEADER or a later
// header of 52, 56, 108 or 124 bytes (the 12-byte core header and the
// 64-byte OS/2 one are refused), one plane, 8 bits per pixel, no
// compression (BI_RGB), a palette of 1 to 256 entries (0 in the header: 256)
// that ends where the pixels begin at the latest and whose every entry is a
// grey (red, green and blue equal), every pixel an index within it, width
// and height 1 to kMaxImageSide (rows bottom-up for a positive height,
// top-down for a negative one), each row padded to four bytes, the last one
// included. Outcome::ImageFormat for anything else, also when the header
// claims more than the bytes hold; never reads outside [data, data + size).
// `image` is changed only on Outcome::Ok. Allocates the image's pixels, so
// it may throw std::bad_alloc.
Outcome ReadBmp(const std::uint8_t* data, std::size_t size, GreyImage& image);

} // namespace quality
} // namespace Oculant

#endif
