// What a BMP file's headers say, checked against the file's length.
#ifndef OCULANT_PROBE_BMPINFO_H
#define OCULANT_PROBE_BMPINFO_H

#include <cstdint>
#include <string>

namespace probe {

struct BmpInfo {
    bool readable = false;
    std::string problem; // why it is not, when it is not
    std::int32_t width = 0;
    std::int32_t height = 0; // negative for rows stored top down
    int bitsPerPixel = 0;
};

// `head` is the start of the file (at least its headers, when it has them)
// and `fileSize` its whole length.
BmpInfo ReadBmpInfo(const std::string& head, std::uint64_t fileSize);

// The headers' size: what ReadBmpInfo needs of the file's start.
constexpr std::size_t kBmpHeadSize = 14 + 124;

} // namespace probe

#endif
