/*
 * Loads an image file whole, decodes it with the library's BMP reader and, if that succeeds,
 * scores it.
 */
#include "ImageQuality.h"

#include "quality/BmpReader.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace probe {

ImageQuality MeasureImage(const std::filesystem::path& path) {
    ImageQuality measured;
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    Oculant::quality::GreyImage image;
    // A file that could not be opened arrives here as zero bytes, and ReadBmp decides its outcome.
    measured.outcome = Oculant::quality::ReadBmp(bytes.data(), bytes.size(), image);
    if (measured.outcome == Oculant::quality::Outcome::Ok) {
        measured.outcome = Oculant::quality::Assess(image, measured.report);
    }
    return measured;
}

} // namespace probe
