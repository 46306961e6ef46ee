#include "BmpReader.h"

namespace Oculant {
namespace quality {

Outcome ReadBmp(const std::uint8_t* /*data*/, std::size_t /*size*/, GreyImage& /*image*/) {
    return Outcome::ImageFormat;
}

} // namespace quality
} // namespace Oculant
