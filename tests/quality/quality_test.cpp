// The image module: the BMP reader against well-formed and malformed files,
// the segmentation and the measures against the simulated eye's truth, and
// against one real near-infrared eye when it is there.
#include "quality/BmpReader.h"
#include "quality/IrisQuality.h"

#include "SimEye.h"
#include "test_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Oculant::quality::Assess;
using Oculant::quality::GreyImage;
using Oculant::quality::kMaxImageSide;
using Oculant::quality::Outcome;
using Oculant::quality::ReadBmp;
using Oculant::quality::Report;

using Bytes = std::vector<std::uint8_t>;

// Stores the low 16 bits of v in little-endian order, as BMP fields are: 0x0128 becomes 0x28, then
// 0x01. Nothing checks the index, so at + 1 must lie inside b.
void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// Low half first, so 257 becomes the bytes 01 01 00 00. Signed fields come here cast to unsigned
// and keep their two's complement bits: a height of -3 is written as FD FF FF FF.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// A BMP file as a writer of each kind would make it; the fields a case
// changes are changed after.
struct Bmp {
    std::int32_t width = 5;
    std::int32_t height = 3; // negative: top-down
    std::uint32_t infoSize = 40;
    std::uint32_t planes = 1;
    std::uint32_t bits = 8;
    std::uint32_t compression = 0;
    std::uint32_t colours = 0; // 0: 256
    int pixelsAtShift = 0;     // moves the pixel offset from where the palette ends

    // The pixel at (x, y) as shown, as a palette index.
    static std::uint8_t Index(int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 31) % 16); }
    // The palette: each index's grey, reversed, so that a reader that skips
    // the palette reads the wrong grey.
    static std::uint8_t Grey(int index) { return static_cast<std::uint8_t>(255 - index); }

    // Lays out file header, info header, palette and pixel rows from the fields above. With the
    // defaults the palette starts at 14 + 40 = 54, the pixels at 54 + 4 * 256 = 1078, and three
    // rows of 8 bytes end the file at 1102. Only the header follows bits, planes and compression:
    // the pixels are laid out at one byte each whatever those say.
    Bytes Build() const {
        const std::uint32_t entries = colours == 0 ? 256 : colours;
        const std::uint32_t paletteAt = 14 + infoSize;
        // Summed in signed 64 bits so that a negative shift subtracts before the value is
        // narrowed: a shift of -4 gives 1074, four bytes inside the palette.
        const std::uint32_t pixelsAt = static_cast<std::uint32_t>(
            static_cast<std::int64_t>(paletteAt) + 4 * static_cast<std::int64_t>(entries) + pixelsAtShift);
        // INT_MIN has no positive counterpart, so a height of INT_MIN must not reach this
        // negation; that case is patched into finished bytes instead.
        const int rows = height < 0 ? -height : height;
        // Rows are padded to a multiple of four bytes: widths 5, 7 and 8 take 8 bytes, width 1
        // takes 4.
        const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
        // The pixels where the header says, or after the palette when it
        // says they begin inside it (a case that must be refused for that).
        const std::size_t dataAt = std::max<std::size_t>(pixelsAt, paletteAt + 4 * entries);
        // Zero-filled, so whatever is not written below stays 0: the reserved header bytes, the
        // rest of a longer info header, the fourth byte of each palette entry and a gap before the
        // pixels.
        Bytes b(dataAt + stride * static_cast<std::size_t>(rows), 0);
        b[0] = 'B';
        b[1] = 'M';
        Put32(b, 2, static_cast<std::uint32_t>(b.size()));
        Put32(b, 10, pixelsAt);
        Put32(b, 14, infoSize);
        Put32(b, 18, static_cast<std::uint32_t>(width));
        Put32(b, 22, static_cast<std::uint32_t>(height));
        Put16(b, 26, planes);
        Put16(b, 28, bits);
        Put32(b, 30, compression);
        // Written as given: 0 stays 0 in the header although 256 entries follow, so the default
        // file also tests that a reader takes 0 to mean a full palette.
        Put32(b, 46, colours);
        // Runs after the header fields are stored, which matters for a short header: with infoSize
        // 12 the palette starts at byte 26 and overwrites most of the fields from the planes on.
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::uint8_t g = Grey(static_cast<int>(i));
            b[paletteAt + 4 * i] = g;
            b[paletteAt + 4 * i + 1] = g;
            b[paletteAt + 4 * i + 2] = g;
        }
        // Padding bytes hold an index beyond any small palette: a reader
        // must not take them for pixels.
        for (int y = 0; y < rows; ++y) {
            // y counts rows from the top as shown. In a bottom-up file of three rows, y = 0 is
            // stored as file row 2; in a top-down file the two numbers agree.
            const int fileRow = height < 0 ? y : rows - 1 - y;
            const std::size_t row = dataAt + stride * static_cast<std::size_t>(fileRow);
            for (std::size_t x = 0; x < stride; ++x) {
                if (row + x < b.size()) {
                    // 0xEE is index 238. Index never exceeds 15, so even with a full palette a
                    // padding byte read as a pixel shows up: it gives grey 17, where real pixels
                    // are 240 or brighter.
                    b[row + x] = x < static_cast<std::size_t>(width) ? Index(static_cast<int>(x), y) : 0xEE;
                }
            }
        }
        return b;
    }
};

// Reads through a buffer of exactly the file's size, so that a read past its
// end is a read outside the allocation (AddressSanitizer's builds see it).
Outcome Read(const Bytes& file, GreyImage& image) {
    // The copy is needed because a vector shrunk by resize keeps its old allocation, and a read
    // past its new end would still land in owned memory.
    std::vector<std::uint8_t> exact(file.begin(), file.end());
    // data() of an empty vector may or may not be null, so null is passed outright and an empty
    // file looks the same with every standard library.
    return ReadBmp(exact.empty() ? nullptr : exact.data(), exact.size(), image);
}

// Keeps the description and not the bytes, so that the test can work out the expected size and
// greys from the same fields that built the file.
struct Wellformed {
    const char* name;
    Bmp bmp;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name; without
// it a failure would show the struct as raw bytes.
void PrintTo(const Wellformed& c, std::ostream* os) { *os << c.name; }

class BmpReadsTest : public ::testing::TestWithParam<Wellformed> {};

// Compares the image read with what Bmp's own formulas say is shown at each position. Row order,
// padding and palette are all checked at once, since a mistake in any of them changes some grey.
TEST_P(BmpReadsTest, EveryPixelThroughThePaletteRowsInTheirOrder) {
    const Bmp& bmp = GetParam().bmp;
    GreyImage image;
    ASSERT_EQ(Read(bmp.Build(), image), Outcome::Ok);
    ASSERT_EQ(image.width, bmp.width);
    // The sign of the height only tells the row order, so a top-down file of height -3 must give
    // an image of height 3.
    ASSERT_EQ(image.height, std::abs(bmp.height));
    // The image holds no padding: the default 5 x 3 file has 24 bytes of rows but must give 15
    // pixels. This has to hold before the loop below indexes them.
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // At (4, 2) the index is (28 + 62) % 16 = 10 and the grey 255 - 10 = 245. In the
            // default bottom-up file that row is stored first, so the pixel is byte 1078 + 4.
            ASSERT_EQ(image.At(x, y), Bmp::Grey(Bmp::Index(x, y))) << "at " << x << "," << y;
        }
    }
}

// Applies one change to the default file description. The parameter is a plain function pointer,
// so the lambdas passed here cannot capture anything.
Bmp With(void (*change)(Bmp&)) {
    Bmp b;
    change(b);
    return b;
}

// The last argument turns each case's name into the test's name, so names must be unique within
// the suite; GoogleTest stops on a duplicate.
INSTANTIATE_TEST_SUITE_P(
    Files, BmpReadsTest,
    ::testing::Values(Wellformed{"bottom_up_odd_width_padded", Bmp{}},
                      Wellformed{"top_down", With([](Bmp& b) { b.height = -3; })},
                      Wellformed{"width_a_multiple_of_four", With([](Bmp& b) { b.width = 8; })},
                      Wellformed{"one_pixel", With([](Bmp& b) {
                                     // The smallest image allowed: its single row is one pixel and
                                     // three padding bytes.
                                     b.width = 1;
                                     b.height = 1;
                                 })},
                      Wellformed{"seven_wide_tall", With([](Bmp& b) {
                                     b.width = 7;
                                     b.height = 11;
                                 })},
                      Wellformed{"sixteen_colours", With([](Bmp& b) { b.colours = 16; })},
                      Wellformed{"version_4_header", With([](Bmp& b) { b.infoSize = 108; })},
                      Wellformed{"version_5_header_top_down", With([](Bmp& b) {
                                     // The longer header moves the palette to 14 + 124 = 138 and
                                     // the pixels to 1162, so a reader that assumes a 40-byte
                                     // header takes header bytes for palette entries.
                                     b.infoSize = 124;
                                     b.height = -4;
                                 })},
                      Wellformed{"a_gap_before_the_pixels", With([](Bmp& b) { b.pixelsAtShift = 6; })}),
    [](const ::testing::TestParamInfo<Wellformed>& info) { return std::string(info.param.name); });

// Holds finished bytes, unlike Wellformed, because several cases contradict themselves in ways
// that Build cannot produce.
struct Malformed {
    const char* name;
    Bytes file;
};

void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

class BmpRefusesTest : public ::testing::TestWithParam<Malformed> {};

TEST_P(BmpRefusesTest, WithImageFormatAndTheImageUnchanged) {
    GreyImage image;
    // A small valid image is put in beforehand, so that a reader which sets the size or clears the
    // pixels before it finds the fault is caught by the checks below.
    image.width = 2;
    image.height = 1;
    image.pixels = {9, 9};
    EXPECT_EQ(Read(GetParam().file, image), Outcome::ImageFormat);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{9, 9}));
}

// For faults that the whole layout should follow: offsets and sizes are computed from the changed
// fields. Patched instead alters the finished default file and leaves everything else as it was.
Bytes Built(void (*change)(Bmp&)) { return With(change).Build(); }

// Starts from the 1102-byte default file. The offsets the patches use are 10 for the pixel offset,
// 18 for the width, 22 for the height and 46 for the palette's size.
Bytes Patched(void (*patch)(Bytes&)) {
    Bytes b = Bmp{}.Build();
    patch(b);
    return b;
}

// The palette patches hit entry 200, whose blue byte is at 14 + 40 + 4 * 200 = 854. No pixel uses
// an index above 15, so these files are refused only if the reader checks the entire palette and
// not just the entries in use.
std::vector<Malformed> MalformedFiles() {
    // Two cases sit right on a boundary. With 15 colours the highest valid index is 14, and just
    // one pixel, at (0, 1), has index 15. In the last case the three bytes cut off are padding, so
    // every pixel is still there and the file must be refused all the same.
    std::vector<Malformed> cases = {
        {"zero_bytes", {}},
        {"not_bm", Patched([](Bytes& b) { b[1] = 'A'; })},
        {"core_header", Built([](Bmp& b) { b.infoSize = 12; })},
        {"os2_header", Built([](Bmp& b) { b.infoSize = 64; })},
        {"header_of_39_bytes", Built([](Bmp& b) { b.infoSize = 39; })},
        {"header_larger_than_the_file",
         [] {
             // The header claims to end at byte 14 + 124 = 138, but the file is cut to 114 bytes,
             // so its last fields are missing.
             Bytes b = Built([](Bmp& bmp) { bmp.infoSize = 124; });
             b.resize(14 + 100);
             return b;
         }()},
        {"one_bit", Built([](Bmp& b) { b.bits = 1; })},
        {"four_bits", Built([](Bmp& b) { b.bits = 4; })},
        {"sixteen_bits", Built([](Bmp& b) { b.bits = 16; })},
        {"twenty_four_bits", Built([](Bmp& b) { b.bits = 24; })},
        {"thirty_two_bits", Built([](Bmp& b) { b.bits = 32; })},
        {"rle8", Built([](Bmp& b) { b.compression = 1; })},
        {"bitfields", Built([](Bmp& b) { b.compression = 3; })},
        {"two_planes", Built([](Bmp& b) { b.planes = 2; })},
        // An entry is blue, green, red: each of them off the grey by one.
        {"non_grey_palette_entry", Patched([](Bytes& b) { b[14 + 40 + 4 * 200 + 1] ^= 1; })},
        {"palette_entry_with_another_red", Patched([](Bytes& b) { b[14 + 40 + 4 * 200 + 2] ^= 1; })},
        {"palette_entry_with_another_blue", Patched([](Bytes& b) { b[14 + 40 + 4 * 200] ^= 1; })},
        {"palette_of_257", Patched([](Bytes& b) { Put32(b, 46, 257); })},
        {"index_beyond_the_palette", Built([](Bmp& b) { b.colours = 15; })}, // indices go to 15
        {"zero_width", Patched([](Bytes& b) { Put32(b, 18, 0); })},
        {"negative_width", Patched([](Bytes& b) { Put32(b, 18, static_cast<std::uint32_t>(-5)); })},
        {"width_beyond_the_limit", Patched([](Bytes& b) { Put32(b, 18, kMaxImageSide + 1); })},
        {"zero_height", Patched([](Bytes& b) { Put32(b, 22, 0); })},
        {"int_min_height", Patched([](Bytes& b) { Put32(b, 22, static_cast<std::uint32_t>(INT_MIN)); })},
        {"height_beyond_the_limit", Patched([](Bytes& b) { Put32(b, 22, kMaxImageSide + 1); })},
        {"top_down_beyond_the_limit",
         Patched([](Bytes& b) { Put32(b, 22, static_cast<std::uint32_t>(-(kMaxImageSide + 1))); })},
        {"the_largest_image_in_a_small_file", Patched([](Bytes& b) {
             // Each side is within the limit, so checks of the sides alone let it pass; the
             // refusal has to come from comparing the space the rows need with the 1102 bytes
             // there are.
             Put32(b, 18, kMaxImageSide);
             Put32(b, 22, kMaxImageSide);
         })},
        {"pixels_beyond_the_file",
         Patched([](Bytes& b) { Put32(b, 10, static_cast<std::uint32_t>(b.size())); })},
        {"pixels_at_the_largest_offset", Patched([](Bytes& b) { Put32(b, 10, 0xFFFFFFFFu); })},
        {"pixels_inside_the_palette", Built([](Bmp& b) { b.pixelsAtShift = -4; })},
        {"padding_of_the_last_row_missing", Patched([](Bytes& b) { b.resize(b.size() - 3); })},
    };
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, BmpRefusesTest, ::testing::ValuesIn(MalformedFiles()),
                         [](const ::testing::TestParamInfo<Malformed>& info) {
                             return std::string(info.param.name);
                         });

// Cuts each file at every length from 0 to one byte short of whole, so the end falls inside each
// header field, palette entry and row in turn. The whole length is left out because that file is
// valid. EXPECT lets the loop go on and report each length that fails.
TEST(BmpReaderTest, RefusesTheFileCutAtEveryLength) {
    for (const Bmp& bmp :
         {Bmp{}, With([](Bmp& b) { b.infoSize = 124; }), With([](Bmp& b) { b.height = -3; })}) {
        const Bytes whole = bmp.Build();
        for (std::size_t n = 0; n < whole.size(); ++n) {
            GreyImage image;
            // Read copies the prefix into its own buffer, so a field fetched before the length is
            // checked is a read outside the allocation and not a quiet read of the remaining
            // bytes.
            EXPECT_EQ(Read(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)), image),
                      Outcome::ImageFormat)
                << "cut to " << n << " of " << whole.size() << " bytes";
        }
    }
}

// Calls ReadBmp directly, since Read passes null only together with size 0. The second call claims
// 1000 bytes, so the pointer itself has to be checked and not only the size.
TEST(BmpReaderTest, RefusesANullBuffer) {
    GreyImage image;
    EXPECT_EQ(ReadBmp(nullptr, 0, image), Outcome::ImageFormat);
    EXPECT_EQ(ReadBmp(nullptr, 1000, image), Outcome::ImageFormat);
}

// The simulated eye as Assess takes it.
GreyImage Picture(const SySimEye& eye) {
    GreyImage image;
    image.width = sim::kImageWidth;
    image.height = sim::kImageHeight;
    // The buffer must hold exactly width * height pixels, or Assess answers ImageFormat and not a
    // judgement of the eye.
    image.pixels = sim::DrawEye(eye);
    return image;
}

// Starts from the default left eye, so a case states only what differs; lids, lashes, noise and
// the rest keep their defaults unless changed.
SySimEye Eye(void (*change)(SySimEye&)) {
    SySimEye eye = sim::DefaultEye(true);
    change(eye);
    return eye;
}

// The entropy of the image's histogram, computed here on its own.
double HistogramEntropy(const GreyImage& image) {
    // One bin for each value an 8-bit pixel can take, so a pixel can index it without a check.
    std::vector<double> counts(256, 0);
    for (const std::uint8_t p : image.pixels) {
        counts[p] += 1;
    }
    double bits = 0;
    for (const double c : counts) {
        // An empty bin must be skipped: log2(0) is minus infinity, and 0 times that is NaN, which
        // would spoil the whole sum.
        if (c > 0) {
            const double p = c / static_cast<double>(image.pixels.size());
            bits -= p * std::log2(p);
        }
    }
    // Ranges from 0 for a single grey to 8 for all 256 greys equally often; half the pixels black
    // and half white give 1.
    return bits;
}

// The geometric measures of the circles as drawn, by their definitions.
double DrawnConcentricity(const SySimEye& e) {
    // Centres 10 px apart on an iris of radius 100 give 100 * (1 - 0.1) = 90. Centres a full iris
    // radius apart or more are clamped to 0.
    const double offset = std::hypot(e.irisX - e.pupilX, e.irisY - e.pupilY);
    return 100 * std::clamp(1 - offset / e.irisRadius, 0.0, 1.0);
}

// The narrowest of the four margins decides. Full marks need 0.6 radii at the left and right and
// 0.2 radii above and below. With radius 100, an iris centre 110 px from the top leaves 10 px of
// the 20 wanted, so 50 if the other sides have more. A circle that passes the frame has a negative
// margin, clamped to 0.
double DrawnMarginAdequacy(const SySimEye& e) {
    const double r = e.irisRadius;
    const double least =
        std::min({(e.irisX - r) / (0.6 * r), (sim::kImageWidth - 1 - e.irisX - r) / (0.6 * r),
                  (e.irisY - r) / (0.2 * r), (sim::kImageHeight - 1 - e.irisY - r) / (0.2 * r)});
    return 100 * std::clamp(least, 0.0, 1.0);
}

// The defaults of the last two members let most cases give just a name and an eye.
struct EyeCase {
    const char* name;
    SySimEye eye;
    // In pixels, and for the iris's centre alone: the pupil's centre and both radii are held to 2
    // px in every case.
    double irisCentreTolerance = 2;
    // Changes the picture once drawn, where the simulator draws no such eye.
    void (*retouch)(const SySimEye&, GreyImage&) = nullptr;
};

// The pupil's pixels at one flat grey, 0.7 of the iris's median: far enough
// below the iris to pass for a pupil by contrast alone, but no near-infrared
// pupil is so bright beside its iris.
void RaisedPupil(const SySimEye& eye, GreyImage& image) {
    // Has one label per pixel in the same order as image.pixels, so a single index serves both.
    const std::vector<sim::EyePart> parts = sim::EyeParts(eye);
    std::vector<std::uint8_t> iris;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == sim::EyePart::Iris) {
            iris.push_back(image.pixels[i]);
        }
    }
    // A failed ASSERT returns from this helper only, not from the test that called it, so the
    // caller has to look for the failure itself. The check also keeps the median below from
    // reading an empty vector.
    ASSERT_FALSE(iris.empty());
    // Puts the median at the middle position without a full sort; for an even count that is the
    // upper of the two middle values.
    std::nth_element(iris.begin(), iris.begin() + static_cast<std::ptrdiff_t>(iris.size() / 2), iris.end());
    // A median of 130 gives 91. The factor is below 1, so the result fits a byte.
    const auto grey = static_cast<std::uint8_t>(std::lround(0.7 * iris[iris.size() / 2]));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == sim::EyePart::Pupil) {
            image.pixels[i] = grey;
        }
    }
}

void PrintTo(const EyeCase& c, std::ostream* os) { *os << c.name; }

class SimulatedEyeTest : public ::testing::TestWithParam<EyeCase> {};

// Within 2 px of the circles drawn, the usable area within 5 points of what
// the simulator knows each pixel shows; and the grey-scale utilisation is the
// histogram's entropy.
TEST_P(SimulatedEyeTest, CirclesAndUsableAreaAsDrawn) {
    const SySimEye& eye = GetParam().eye;
    const GreyImage image = Picture(eye);
    Report report;
    // ASSERT and not EXPECT, because the comparisons below mean nothing unless Assess found an eye
    // and filled the report.
    ASSERT_EQ(Assess(image, report), Outcome::Ok);
    EXPECT_NEAR(report.pupil.x, eye.pupilX, 2);
    EXPECT_NEAR(report.pupil.y, eye.pupilY, 2);
    EXPECT_NEAR(report.pupil.radius, eye.pupilRadius, 2);
    EXPECT_NEAR(report.iris.x, eye.irisX, GetParam().irisCentreTolerance);
    EXPECT_NEAR(report.iris.y, eye.irisY, GetParam().irisCentreTolerance);
    EXPECT_NEAR(report.iris.radius, eye.irisRadius, 2);
    EXPECT_NEAR(report.usableIrisArea, sim::UsableIrisArea(eye), 5);
    // Equal to within rounding, so both sides must take the entropy over the whole picture and not
    // over the iris alone.
    EXPECT_DOUBLE_EQ(report.greyScaleUtilisation, HistogramEntropy(image));
    // A radius off by 2 px puts the diameter off by 4.
    EXPECT_NEAR(report.irisDiameter, 2.0 * eye.irisRadius, 4);
    // Tighter than the radius checks alone: for a pupil of 14 in an iris of 60, radii found as 16
    // and 58 would both pass, yet give 27.6 against 23.3.
    EXPECT_NEAR(report.pupilIrisRatio, 100.0 * eye.pupilRadius / eye.irisRadius, 3);
    // As far off as circles within their tolerance can make them: each
    // centre 2 px (or the case's), the iris's edge 2 px further.
    const double centres = 2 + GetParam().irisCentreTolerance;
    // For example, the default tolerance allows the centres 4 px between them, which on an iris of
    // radius 60 is 6.7 points.
    EXPECT_NEAR(report.irisPupilConcentricity, DrawnConcentricity(eye), 100 * centres / eye.irisRadius);
    // Divided by 0.2 radii, the smaller of the two margins wanted, since that is where a pixel
    // counts most. On an iris of radius 60, 4 px come to 33 points.
    EXPECT_NEAR(report.marginAdequacy, DrawnMarginAdequacy(eye),
                100 * (GetParam().irisCentreTolerance + 2) / (0.2 * eye.irisRadius));
    // Round where no lid crosses the pupil: a lid's edge across it is part of
    // the boundary found, and rightly lowers the measure.
    const double upperLidEdge = eye.irisY - eye.irisRadius + eye.upperLid / 50.0 * eye.irisRadius;
    // A lid's value is a percentage of the diameter, hence the 50: a lid of 20 reaches 20 / 50 =
    // 0.4 radii in from the iris's edge, and one of 50 reaches the height of its centre.
    const double lowerLidEdge = eye.irisY + eye.irisRadius - eye.lowerLid / 50.0 * eye.irisRadius;
    // Both lids must clear the pupil completely. With an upper lid of 50 the edge runs through the
    // iris's centre, so the roundness is not checked there.
    if (upperLidEdge < eye.pupilY - eye.pupilRadius && lowerLidEdge > eye.pupilY + eye.pupilRadius) {
        EXPECT_GE(report.pupilBoundaryCircularity, 50) << "the pupil is drawn round";
    }
    EXPECT_GT(report.irisPupilContrast, 30) << "the pupil is drawn far darker than the iris";
    EXPECT_GT(report.irisScleraContrast, 5) << "the sclera is drawn brighter than the iris";
    EXPECT_GE(report.overall, 0);
    EXPECT_LE(report.overall, 100);
}

// The lids' cover from the top and the bottom, each in percent of the iris's
// diameter, together 0 to 50.
INSTANTIATE_TEST_SUITE_P(
    Eyes, SimulatedEyeTest,
    ::testing::Values(EyeCase{"default_left", sim::DefaultEye(true)},
                      EyeCase{"default_right", sim::DefaultEye(false)},
                      EyeCase{"no_lids", Eye([](SySimEye& e) { e.upperLid = e.lowerLid = 0; })},
                      EyeCase{"lids_10_10", Eye([](SySimEye& e) { e.upperLid = e.lowerLid = 10; })},
                      EyeCase{"lids_20_20", Eye([](SySimEye& e) { e.upperLid = e.lowerLid = 20; })},
                      EyeCase{"lids_25_25", Eye([](SySimEye& e) { e.upperLid = e.lowerLid = 25; })},
                      EyeCase{"lids_30_20", Eye([](SySimEye& e) {
                                  e.upperLid = 30;
                                  e.lowerLid = 20;
                              })},
                      // The lid leaves the limbus only below the horizontal on
                      // either side: those arcs alone hold its centre's
                      // height less well (found 2.04 px low at 40 %, 2.69 px
                      // at 50 %).
                      EyeCase{"lids_40_10", Eye([](SySimEye& e) {
                                  e.upperLid = 40;
                                  e.lowerLid = 10;
                              }),
                              2.5},
                      EyeCase{"lids_50_0", Eye([](SySimEye& e) {
                                  e.upperLid = 50;
                                  e.lowerLid = 0;
                              }),
                              3.0},
                      EyeCase{"lids_10_40", Eye([](SySimEye& e) {
                                  // The same cover as lids_40_10 but from below; here the default
                                  // 2 px is enough.
                                  e.upperLid = 10;
                                  e.lowerLid = 40;
                              })},
                      EyeCase{"lids_0_50", Eye([](SySimEye& e) {
                                  e.upperLid = 0;
                                  e.lowerLid = 50;
                              })},
                      EyeCase{"many_lashes", Eye([](SySimEye& e) { e.lashes = 120; })},
                      EyeCase{"lashes_and_a_low_lid", Eye([](SySimEye& e) {
                                  e.lashes = 200;
                                  e.upperLid = 30;
                              })},
                      EyeCase{"eight_reflections", Eye([](SySimEye& e) { e.reflections = 8; })},
                      EyeCase{"blurred", Eye([](SySimEye& e) { e.blur = 30; })},
                      EyeCase{"noisy", Eye([](SySimEye& e) { e.noise = 40; })},
                      EyeCase{"left_of_centre", Eye([](SySimEye& e) { e.pupilX = e.irisX = 120; })},
                      EyeCase{"low_and_partly_out_of_the_frame",
                              Eye([](SySimEye& e) { e.pupilY = e.irisY = 420; })},
                      EyeCase{"in_the_top_left_corner", Eye([](SySimEye& e) {
                                  // Pupil and iris are also 2 px apart in each direction, so the
                                  // two circles cannot simply share one centre.
                                  e.pupilX = 80;
                                  e.pupilY = 100;
                                  e.irisX = 82;
                                  e.irisY = 98;
                              })},
                      EyeCase{"pupil_off_the_iris_centre", Eye([](SySimEye& e) {
                                  e.pupilX = 310;
                                  e.pupilY = 240;
                                  e.irisX = 300;
                              })},
                      EyeCase{"small_pupil", Eye([](SySimEye& e) {
                                  // A ratio of 20 / 110 = 18 %, under the 20 that the scoring test
                                  // below asks for: such an eye must still be found and measured,
                                  // not answered with NoEye.
                                  e.pupilRadius = 20;
                                  e.irisRadius = 110;
                              })},
                      EyeCase{"dilated", Eye([](SySimEye& e) {
                                  // At 70 / 110 = 64 % the ring of iris around the pupil is only
                                  // 40 px wide.
                                  e.pupilRadius = 70;
                                  e.irisRadius = 110;
                              })},
                      EyeCase{"large_eye", Eye([](SySimEye& e) {
                                  e.pupilRadius = 100;
                                  e.irisRadius = 200;
                              })},
                      EyeCase{"small_eye", Eye([](SySimEye& e) {
                                  // The smallest eye here, 120 px across, where a fixed error in
                                  // pixels weighs most.
                                  e.pupilRadius = 14;
                                  e.irisRadius = 60;
                              })}),
    [](const ::testing::TestParamInfo<EyeCase>& info) { return std::string(info.param.name); });

class NoEyeTest : public ::testing::TestWithParam<EyeCase> {};

TEST_P(NoEyeTest, GivesNoEyeAndLeavesTheReport) {
    GreyImage image = Picture(GetParam().eye);
    if (GetParam().retouch != nullptr) {
        // Stops the test if the retouch failed inside its helper; otherwise Assess would run on an
        // unchanged eye and the failure would point to the wrong place.
        ASSERT_NO_FATAL_FAILURE(GetParam().retouch(GetParam().eye, image));
    }
    ASSERT_FALSE(image.pixels.empty());
    Report report;
    // Values that a fresh report would not be expected to hold, so that a report reset or partly
    // filled before the eye is given up shows below.
    report.overall = 42;
    report.pupil.radius = 7;
    EXPECT_EQ(Assess(image, report), Outcome::NoEye);
    EXPECT_EQ(report.overall, 42);
    EXPECT_EQ(report.pupil.radius, 7);
}

// These pictures range from flat ones to ones with plenty of structure, such as lashes and noise.
// Lids of 50 and 50 meet at the height of the iris's centre and cover the whole iris, while
// lids_50_0 above leaves the lower half and must be found.
INSTANTIATE_TEST_SUITE_P(
    Eyes, NoEyeTest,
    ::testing::Values(EyeCase{"closed", Eye([](SySimEye& e) { e.kind = SYSIM_EYE_CLOSED; })},
                      EyeCase{"closed_with_many_lashes", Eye([](SySimEye& e) {
                                  e.kind = SYSIM_EYE_CLOSED;
                                  e.lashes = 200;
                              })},
                      EyeCase{"closed_other_seed", Eye([](SySimEye& e) {
                                  e.kind = SYSIM_EYE_CLOSED;
                                  e.seed = 5;
                                  e.lashes = 120;
                              })},
                      EyeCase{"skin_only", Eye([](SySimEye& e) { e.kind = SYSIM_EYE_NONE; })},
                      EyeCase{"skin_only_noisy", Eye([](SySimEye& e) {
                                  e.kind = SYSIM_EYE_NONE;
                                  e.noise = 30;
                              })},
                      EyeCase{"blank", Eye([](SySimEye& e) { e.kind = SYSIM_EYE_BLANK; })},
                      EyeCase{"noise", Eye([](SySimEye& e) { e.kind = SYSIM_EYE_NOISE; })},
                      EyeCase{"noise_other_seed", Eye([](SySimEye& e) {
                                  e.kind = SYSIM_EYE_NOISE;
                                  e.seed = 1234;
                              })},
                      EyeCase{"lids_shut_over_the_iris",
                              Eye([](SySimEye& e) { e.upperLid = e.lowerLid = 50; })},
                      // The right eye: the left's ring around the raised
                      // pupil is within 30 grey levels of it, NoEye by
                      // contrast alone.
                      EyeCase{"pupil_at_0_7_of_the_iris", sim::DefaultEye(false), 2, RaisedPupil}),
    [](const ::testing::TestParamInfo<EyeCase>& info) { return std::string(info.param.name); });

TEST(IrisQualityTest, NoEyeInUniformOrTinyImages) {
    for (const int grey : {0, 128, 255}) {
        GreyImage image;
        image.width = 640;
        image.height = 480;
        // Filled to the full size, so that the answer is about the content: a pixel count that did
        // not match would give ImageFormat.
        image.pixels.assign(std::size_t{640} * 480, static_cast<std::uint8_t>(grey));
        Report report;
        EXPECT_EQ(Assess(image, report), Outcome::NoEye) << "grey " << grey;
    }
    GreyImage tiny;
    tiny.width = 3;
    tiny.height = 2;
    // The strongest contrast possible in six pixels, so here it is the size and not a lack of
    // contrast that leaves no eye to find. The count matches 3 x 2, so the image is well formed.
    tiny.pixels = {0, 255, 0, 255, 0, 255};
    Report report;
    EXPECT_EQ(Assess(tiny, report), Outcome::NoEye);
}

TEST(IrisQualityTest, AnImageWhosePixelsDoNotMatchItsSizeIsRefused) {
    GreyImage image = Picture(sim::DefaultEye(true));
    image.pixels.pop_back();
    Report report;
    EXPECT_EQ(Assess(image, report), Outcome::ImageFormat);
    // Makes the pixel buffer whole again, so that the zero width is the only thing wrong in the
    // second call.
    image.pixels.push_back(0);
    image.width = 0;
    EXPECT_EQ(Assess(image, report), Outcome::ImageFormat);
}

TEST(IrisQualityTest, SharpnessFallsAsTheBlurGrows) {
    // Above 100, so that the first and sharpest picture passes the comparison and sets the value
    // for the next.
    double before = 101;
    for (const int blur : {0, 5, 10, 20, 30, 45, 60}) {
        SySimEye eye = sim::DefaultEye(true);
        // Without noise the blur is all that changes from one picture to the next.
        eye.noise = 0;
        eye.blur = blur;
        Report report;
        ASSERT_EQ(Assess(Picture(eye), report), Outcome::Ok) << "blur " << blur;
        // Strictly less at each step, so the measure may not level off at either end of its scale
        // between a blur of 0 and one of 60.
        EXPECT_LT(report.sharpness, before) << "blur " << blur;
        before = report.sharpness;
    }
}

// The kernel sums to zero: a grey offset over the whole image is no sharper.
// The sensor's noise is no focus: an unfocused eye stays unfocused, and
// unusable, however noisy; a focused one keeps its sharpness.
TEST(IrisQualityTest, NoiseNeitherSharpensNorBlursTheImage) {
    double quiet = -1; // the focused eye's sharpness without noise
    for (const int noise : {0, 8, 14, 20}) {
        SySimEye focused = sim::DefaultEye(true);
        focused.noise = noise;
        // Copied after the noise is set, so both eyes carry the same noise and differ in blur and
        // size.
        SySimEye unfocused = focused;
        unfocused.blur = 60;
        // A large eye, which nothing else keeps from scoring.
        unfocused.pupilRadius = 55;
        unfocused.irisRadius = 140;
        Report sharp;
        Report blurred;
        ASSERT_EQ(Assess(Picture(focused), sharp), Outcome::Ok) << "noise " << noise;
        ASSERT_EQ(Assess(Picture(unfocused), blurred), Outcome::Ok) << "noise " << noise;
        // Set in the first pass only, which makes the order of the list matter: 0 has to come
        // first for quiet to be the sharpness without noise. From then on it is kept and each
        // noisier picture is held to it.
        quiet = quiet < 0 ? sharp.sharpness : quiet;
        EXPECT_NEAR(sharp.sharpness, quiet, 3) << "noise " << noise;
        EXPECT_LT(blurred.sharpness, 10) << "noise " << noise;
        EXPECT_LT(blurred.overall, 60) << "noise " << noise;
    }
}

// Every other measure at or past its threshold, the score is the
// sharpness's factor alone: 100 x sharpness / 50.
TEST(IrisQualityTest, AnEyeShortOnlyOfSharpnessScoresTwiceItsSharpness) {
    SySimEye eye = sim::DefaultEye(true);
    // Large, centred, nothing over the iris: each factor but sharpness 1.
    eye.pupilX = eye.irisX = 320;
    eye.pupilY = eye.irisY = 240;
    // 55 / 130 is a ratio of 42 %, well inside 20 to 70, and the diameter of 260 is well past 200.
    eye.pupilRadius = 55;
    eye.irisRadius = 130;
    eye.upperLid = eye.lowerLid = 0;
    eye.lashes = 0;
    eye.reflections = 0;
    eye.blur = 25; // a sharpness of about 29
    Report report;
    ASSERT_EQ(Assess(Picture(eye), report), Outcome::Ok);
    // These assertions are the test's preconditions. If one fails, another factor may be lowering
    // the score too, and the comparison at the end would no longer be about sharpness.
    ASSERT_GE(report.usableIrisArea, 70);
    ASSERT_GE(report.irisDiameter, 200);
    ASSERT_GE(report.pupilIrisRatio, 20);
    ASSERT_LE(report.pupilIrisRatio, 70);
    ASSERT_GE(report.irisPupilConcentricity, 90);
    ASSERT_GE(report.marginAdequacy, 80);
    ASSERT_GE(report.greyScaleUtilisation, 6);
    ASSERT_GE(report.irisPupilContrast, 30);
    ASSERT_GE(report.irisScleraContrast, 5);
    ASSERT_GE(report.pupilBoundaryCircularity, 50);
    // Kept clear of 50, where the factor reaches 1 and the score would stop following the
    // sharpness.
    ASSERT_GE(report.sharpness, 25);
    ASSERT_LE(report.sharpness, 45);
    // A sharpness of 29 must give 100 * 29 / 50 = 58.
    EXPECT_NEAR(report.overall, 2 * report.sharpness, 0.01);
}

TEST(IrisQualityTest, SharpnessIgnoresAGreyOffset) {
    SySimEye eye = sim::DefaultEye(true);
    eye.noise = 0;
    const GreyImage image = Picture(eye);
    GreyImage darker = image;
    for (std::uint8_t& p : darker.pixels) {
        // Stops at 0, because 5 - 10 cast to a byte would wrap to 251 and put bright specks in the
        // dark parts.
        p = static_cast<std::uint8_t>(p >= 10 ? p - 10 : 0);
    }
    Report report;
    Report darkerReport;
    ASSERT_EQ(Assess(image, report), Outcome::Ok);
    ASSERT_EQ(Assess(darker, darkerReport), Outcome::Ok);
    // Keeps the comparison meaningful: two sharpnesses both near 0 or both at the top of the scale
    // would agree whatever the offset did.
    EXPECT_GT(report.sharpness, 20);
    EXPECT_LT(report.sharpness, 95);
    // Relative, so 1.2 for a sharpness of 60. Pixels darker than 10 are cut to 0, so the offset
    // need not be quite the same everywhere.
    EXPECT_NEAR(darkerReport.sharpness, report.sharpness, 0.02 * report.sharpness);
}

TEST(IrisQualityTest, GreyScaleUtilisationIsTheHistogramsEntropy) {
    const SySimEye eye = sim::DefaultEye(false);
    GreyImage image = Picture(eye);
    Report report;
    ASSERT_EQ(Assess(image, report), Outcome::Ok);
    EXPECT_DOUBLE_EQ(report.greyScaleUtilisation, HistogramEntropy(image));
    EXPECT_GT(report.greyScaleUtilisation, 4);
    // 8 bits is the most that 256 greys can carry.
    EXPECT_LE(report.greyScaleUtilisation, 8);
}

TEST(IrisQualityTest, AssessAllocatesNothing) {
    const GreyImage image = Picture(sim::DefaultEye(true));
    Report report;
    // Read only after the picture is drawn, since drawing allocates. Everything up to the second
    // reading counts, including whatever the assertion around Assess does.
    const std::uint64_t before = AllocationCount();
    ASSERT_EQ(Assess(image, report), Outcome::Ok);
    EXPECT_EQ(AllocationCount() - before, 0u);
}

// The real eye: the file beside the project (../shared/data), or the one
// OCULANT_REAL_EYE names.
std::string RealEyePath() {
    // A variable that is set wins even when it is empty; the file then fails to open and the test
    // is skipped.
    if (const char* path = std::getenv("OCULANT_REAL_EYE")) {
        return path;
    }
    return std::string(OCULANT_SHARED_DATA) + "/real-ir-eye.bmp";
}

TEST(IrisQualityTest, TheRealEyeAsMeasuredByEye) {
    const std::string path = RealEyePath();
    std::ifstream in(path, std::ios::binary);
    // A missing file skips the test and does not fail it, so the suite passes on machines without
    // the picture.
    if (!in) {
        GTEST_SKIP() << "no real eye at " << path << " (set OCULANT_REAL_EYE to one)";
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. Stream buffer iterators also take every byte as it is, whitespace included.
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    GreyImage image;
    ASSERT_EQ(ReadBmp(file.data(), file.size(), image), Outcome::Ok);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    Report report;
    ASSERT_EQ(Assess(image, report), Outcome::Ok);
    // Drawn onto the image and looked at: the pupil's circle lies on its
    // edge all round; the limbus's on the iris's lateral edges.
    EXPECT_NEAR(report.pupil.x, 329, 3);
    EXPECT_NEAR(report.pupil.y, 233, 3);
    EXPECT_NEAR(report.pupil.radius, 64, 2);
    // The iris is checked by its left and right edges, as those are what was measured. They put
    // its centre near (205 + 441) / 2 = 323 and its radius near 118, about 6 px to the left of the
    // pupil's centre. Its height is not checked.
    EXPECT_NEAR(report.iris.x - report.iris.radius, 205, 4);
    EXPECT_NEAR(report.iris.x + report.iris.radius, 441, 5);
    EXPECT_DOUBLE_EQ(report.greyScaleUtilisation, HistogramEntropy(image));
}

} // namespace
