// An 8-bit grey image in memory, rows top to bottom as the image is shown.
#ifndef OCULANT_QUALITY_GREYIMAGE_H
#define OCULANT_QUALITY_GREYIMAGE_H

#include <cstdint>
#include <vector>

namespace Oculant {
namespace quality {

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height, row by row from the top

    std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Why an image gives no report.
enum class Outcome {
    Ok,
    ImageFormat, // not an image this module reads
    NoEye        // no pupil or no iris found in it
};

} // namespace quality
} // namespace Oculant

#endif
