/*
 * Checks the start of a BMP file against the file's full length and reports its size and depth, or
 * the first problem found. Fields are read at fixed little-endian offsets, then checked in an
 * order where each test guards the arithmetic after it. A failed check returns a fresh BmpInfo, so
 * no half-read sizes leak out with a problem.
 */
#include "BmpInfo.h"

namespace probe {
namespace {

// The cast through unsigned char keeps bytes from 0x80 up from turning negative. Bytes 36 01 give
// 0x0136, or 310. The caller ensures that at + 1 lies inside the string.
std::uint32_t U16(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

std::uint32_t U32(const std::string& b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

BmpInfo Problem(std::string problem) {
    BmpInfo info;
    info.problem = std::move(problem);
    return info;
}

bool KnownDepth(std::uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

BmpInfo ReadBmpInfo(const std::string& head, std::uint64_t fileSize) {
    constexpr std::size_t kFileHeader = 14;
    // The four bytes past the file header hold infoSize, read below.
    if (head.size() < kFileHeader + 4 || head[0] != 'B' || head[1] != 'M') {
        return Problem("not a BMP file: no \"BM\" header");
    }
    const std::uint32_t pixelsAt = U32(head, 10);
    const std::uint32_t infoSize = U32(head, 14);
    BmpInfo info;
    std::uint32_t planes = 0;
    std::uint32_t compression = 0;
    if (infoSize == 12 && head.size() >= kFileHeader + 12) {
        // The old OS/2 header: 16-bit sizes.
        info.width = static_cast<std::int32_t>(U16(head, 18));
        info.height = static_cast<std::int32_t>(U16(head, 20));
        planes = U16(head, 22);
        info.bitsPerPixel = static_cast<int>(U16(head, 24));
    } else if (infoSize >= 40 && head.size() >= kFileHeader + 40) {
        info.width = static_cast<std::int32_t>(U32(head, 18));
        info.height = static_cast<std::int32_t>(U32(head, 22));
        planes = U16(head, 26);
        info.bitsPerPixel = static_cast<int>(U16(head, 28));
        compression = U32(head, 30);
    } else {
        return Problem("an unknown or cut header of " + std::to_string(infoSize) + " bytes");
    }
    if (planes != 1 || !KnownDepth(static_cast<std::uint32_t>(info.bitsPerPixel))) {
        return Problem(std::to_string(planes) + " planes of " + std::to_string(info.bitsPerPixel) + " bits");
    }
    // INT32_MIN has no positive counterpart in 32 bits. A width of at least 1 also keeps rowBytes
    // from being zero, which the division below relies on.
    if (info.width <= 0 || info.height == 0 || info.height == INT32_MIN) {
        return Problem("a size of " + std::to_string(info.width) + " x " + std::to_string(info.height));
    }
    // Once pixelsAt is at most fileSize, the unsigned subtraction below cannot wrap.
    if (pixelsAt < kFileHeader + infoSize || pixelsAt > fileSize) {
        return Problem("pixels said to start at byte " + std::to_string(pixelsAt) + " of " +
                       std::to_string(fileSize));
    }
    // Uncompressed rows are padded to four bytes; other encodings are not
    // measured. Divided, not multiplied: the product of two 31-bit sizes can
    // pass 64 bits.
    const bool uncompressed = compression == 0 || compression == 3;
    // For 641 pixels of 8 bits: (5128 + 31) / 32 is 161, times 4 is 644 bytes.
    const std::uint64_t rowBytes =
        (static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.bitsPerPixel) + 31) / 32 *
        4;
    const std::uint64_t rows =
        static_cast<std::uint64_t>(info.height < 0 ? -static_cast<std::int64_t>(info.height) : info.height);
    if (uncompressed && (fileSize - pixelsAt) / rowBytes < rows) {
        return Problem("cut short: " + std::to_string(fileSize) + " bytes for " + std::to_string(rows) +
                       " rows of " + std::to_string(rowBytes) + " bytes from byte " +
                       std::to_string(pixelsAt));
    }
    info.readable = true;
    return info;
}

} // namespace probe
