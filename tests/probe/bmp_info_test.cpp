// The probe's reading of a BMP's headers, against the file's length.
#include "BmpInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Builds BMP headers in memory and checks what probe::ReadBmpInfo makes of them for a stated file
// length. Each case starts from a good header, changes a few fields through With, and is turned
// into bytes by Head. The length travels separately, so no pixel data is needed, even for huge
// images.
void Put16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, as BMP stores its numbers: 1078 (0x436) becomes the bytes 36 04 00 00. The
// string must already reach at + 4, since nothing here grows it.
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

struct Header {
    std::int32_t width = 640;
    std::int32_t height = 480;
    std::uint32_t bits = 8;
    std::uint32_t infoSize = 40;
    std::uint32_t planes = 1;
    std::uint32_t compression = 0;
    // The file header, the info header and a palette of 256 entries of 4 bytes: 1078.
    std::uint32_t pixelsAt = 14 + 40 + 1024;
};

std::string Head(const Header& h) {
    // Zero-filled, so a field not written below reads as 0, including the file's own size field at
    // byte 2.
    std::string b(14 + 124, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, h.pixelsAt);
    Put32(b, 14, h.infoSize);
    // The 12-byte header holds 16-bit sizes and has no compression field, so planes and depth sit
    // 4 bytes earlier than in the longer headers.
    if (h.infoSize == 12) {
        Put16(b, 18, static_cast<std::uint32_t>(h.width));
        Put16(b, 20, static_cast<std::uint32_t>(h.height));
        Put16(b, 22, h.planes);
        Put16(b, 24, h.bits);
    } else {
        Put32(b, 18, static_cast<std::uint32_t>(h.width));
        Put32(b, 22, static_cast<std::uint32_t>(h.height));
        Put16(b, 26, h.planes);
        Put16(b, 28, h.bits);
        Put32(b, 30, h.compression);
    }
    return b;
}

// The problem text is compared when the header is expected to be refused, so readable cases leave
// it empty.
struct BmpCase {
    const char* name;
    Header header;
    std::uint64_t fileSize;
    bool readable;
    const char* problem; // a part of it
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const BmpCase& c, std::ostream* os) { *os << c.name; }

Header With(void (*change)(Header&)) {
    Header h;
    change(h);
    return h;
}

// 640 is a multiple of 4, so 8-bit rows need no padding: 1078 + 307200 = 308278 bytes.
constexpr std::uint64_t kEyeFile = 14 + 40 + 1024 + 640 * 480;

class BmpInfoTest : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpInfoTest, ReadsTheHeadersAgainstTheLength) {
    const BmpCase& c = GetParam();
    const probe::BmpInfo info = probe::ReadBmpInfo(Head(c.header), c.fileSize);
    EXPECT_EQ(info.readable, c.readable) << info.problem;
    if (c.readable) {
        EXPECT_EQ(info.width, c.header.width);
        // Compared with its sign, so a top-down image must report -480, not 480.
        EXPECT_EQ(info.height, c.header.height);
        EXPECT_EQ(info.bitsPerPixel, static_cast<int>(c.header.bits));
    } else {
        EXPECT_NE(info.problem.find(c.problem), std::string::npos) << info.problem;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, BmpInfoTest,
    ::testing::Values(
        BmpCase{"the_cameras_greyscale_eye", Header{}, kEyeFile, true, ""},
        BmpCase{"one_byte_short", Header{}, kEyeFile - 1, false, "cut short"},
        BmpCase{"rows_padded_to_four_bytes", With([](Header& h) {
                    // A row takes 3 * 3 = 9 bytes, padded to 12, so two rows end at byte 78.
                    h.width = 3;
                    h.height = 2;
                    h.bits = 24;
                    h.pixelsAt = 54;
                }),
                54 + 2 * 12, true, ""},
        BmpCase{"padding_missing", With([](Header& h) {
                    // The same image with unpadded rows is 72 bytes long, 6 short of the 78 it
                    // needs.
                    h.width = 3;
                    h.height = 2;
                    h.bits = 24;
                    h.pixelsAt = 54;
                }),
                54 + 2 * 9, false, "cut short"},
        BmpCase{"top_down_rows", With([](Header& h) { h.height = -480; }), kEyeFile, true, ""},
        BmpCase{"the_old_core_header", With([](Header& h) {
                    // Pixels start after 14 + 12 header bytes and 256 palette entries of 3 bytes,
                    // at 794; 16 pixels bring the file to 810.
                    h.infoSize = 12;
                    h.width = 4;
                    h.height = 4;
                    h.bits = 8;
                    h.pixelsAt = 26 + 768;
                }),
                26 + 768 + 16, true, ""},
        BmpCase{"a_compressed_file_is_not_measured", With([](Header& h) { h.compression = 1; }), 2000, true,
                ""},
        BmpCase{"no_depth_of_a_bmp", With([](Header& h) { h.bits = 7; }), kEyeFile, false,
                "planes of 7 bits"},
        BmpCase{"two_planes", With([](Header& h) { h.planes = 2; }), kEyeFile, false, "2 planes"},
        BmpCase{"no_width", With([](Header& h) { h.width = 0; }), kEyeFile, false, "a size of 0 x 480"},
        BmpCase{"no_height", With([](Header& h) { h.height = 0; }), kEyeFile, false, "a size of"},
        BmpCase{"the_lowest_height", With([](Header& h) { h.height = INT32_MIN; }), kEyeFile, false,
                "a size of"},
        BmpCase{"pixels_past_the_end", With([](Header& h) { h.pixelsAt = 1u << 31; }), kEyeFile, false,
                "start at byte"},
        BmpCase{"pixels_inside_the_headers", With([](Header& h) { h.pixelsAt = 20; }), kEyeFile, false,
                "start at byte"},
        BmpCase{"an_unknown_header", With([](Header& h) { h.infoSize = 20; }), kEyeFile, false,
                "unknown or cut header"},
        BmpCase{"wide_rows_do_not_overflow", With([](Header& h) {
                    // The pixels need 4 * (2^31 - 1)^2 bytes, just under 2^64. In 32 bits that
                    // product wraps to 4, which would seem to fit the file.
                    h.width = INT32_MAX;
                    h.height = INT32_MAX;
                    h.bits = 32;
                }),
                kEyeFile, false, "cut short"}));

TEST(BmpSignatureTest, ShortOrForeignStartsAreNotBmps) {
    for (const std::string& head : {std::string(), std::string("B"), std::string("BM"), std::string(64, 'x'),
                                    Head(Header{}).substr(0, 30)}) {
        // The stated length of 1048576 exceeds what the default image needs, so the refusal has to
        // come from the bytes of the head.
        const probe::BmpInfo info = probe::ReadBmpInfo(head, 1u << 20);
        EXPECT_FALSE(info.readable) << head.size() << " bytes";
        EXPECT_FALSE(info.problem.empty());
    }
}

} // namespace
