// The quality reports of the C interface, through the real DLL: of any file,
// of the latest capture's images, and every refusal as its code with the
// caller's report untouched.
#include "SyUIrisSim.h"
#include "camera_fixture.h"
#include "oculant_c.h"
#include "quality_fields.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// Lets a `unique_ptr` own the handle and give it back through the library's own destroy function.
// `unique_ptr` skips the deleter for a null handle, so `TearDown` also works after a failed
// create.
struct ReaderDeleter {
    void operator()(oculant_reader* reader) const { oculant_reader_destroy(reader); }
};
using Reader = std::unique_ptr<oculant_reader, ReaderDeleter>;

// A report every field of which holds `fill`, so that a field written shows.
oculant_quality Filled(double fill, std::size_t size = sizeof(oculant_quality)) {
    // The object has its full length even when `size` claims less, so a write past the claimed
    // size lands in memory a test can inspect instead of in a neighbour's.
    oculant_quality report{};
    for (const auto field : kQualityFields) {
        report.*field = fill;
    }
    report.size = size;
    return report;
}

// The byte just past a field: whether a report of a given size holds it.
std::size_t FieldEnd(double oculant_quality::*field) {
    // `offsetof` needs a member's name, not a pointer to member, so the distance is measured in
    // bytes inside a real object. A field that starts at byte 16 gives 16 + 8 = 24.
    const oculant_quality report{};
    return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&(report.*field)) -
                                    reinterpret_cast<const unsigned char*>(&report)) +
           sizeof(double);
}

// Any value other than the left eye gives the right eye's path, so callers pass a single eye, not
// `OCULANT_EYE_BOTH`.
std::string ImagePath(int eye) {
    return (ImagesFolder() / (eye == OCULANT_EYE_LEFT ? "enroll_left_irisimage_step0.bmp"
                                                      : "enroll_right_irisimage_step0.bmp"))
        .u8string();
}

class CQualityTest : public CameraTest {
  protected:
    void SetUp() override {
        Camera::SetUp();
        // With inline completion the camera finishes inside the enroll call, so a collect returns
        // with its images already written and the tests need no waiting.
        SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
        reader.reset(oculant_reader_create());
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(oculant_init(reader.get(), 0), 1);
    }
    void TearDown() override {
        // The reader goes first, while the simulated camera it talks to is still set up.
        reader.reset();
        Camera::TearDown();
    }

    Reader reader;
};

// `bytes` separates two cases that look alike: null creates nothing at the path, while an empty
// string with `size` 0 creates a file of no bytes.
struct FileCase {
    const char* name;
    const char* bytes; // nullptr: no file at all
    // The length is given apart from the text because the bytes may hold zeros. For
    // `header_cut_short`, `strlen` would stop at 4 where 8 bytes must be written.
    std::size_t size;
    int code;
    bool folder = false; // a folder of that name in the file's place
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// The reader of the format is tested case by case beside the image module;
// here each kind of refusal reaches the caller as its code.
const FileCase kFiles[] = {
    {"missing", nullptr, 0, OCULANT_ERR_IMAGE_FILE},
    {"a_folder", nullptr, 0, OCULANT_ERR_IMAGE_FILE, true},
    {"zero_bytes", "", 0, OCULANT_ERR_IMAGE_FORMAT},
    {"text", "not an image\n", 13, OCULANT_ERR_IMAGE_FORMAT},
    {"header_cut_short", "BM\x36\x04\x00\x00\x00\x00", 8, OCULANT_ERR_IMAGE_FORMAT},
};

// No camera or reader is set up here, since the image functions take just a path and a report.
class CQualityFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(CQualityFileTest, RefusesWhatItCannotReadAndLeavesTheReportAlone) {
    const FileCase& c = GetParam();
    const fs::path file = ExecutableFolder() / (std::string("quality ") + c.name + ".bmp");
    // Clears what an interrupted run may have left, be it a file or a folder. A path that does not
    // exist is no error for `remove_all`.
    fs::remove_all(file);
    if (c.folder) {
        fs::create_directory(file);
    }
    if (c.bytes != nullptr) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the library opens it.
        std::ofstream(file, std::ios::binary).write(c.bytes, static_cast<std::streamsize>(c.size));
    }
    const oculant_quality untouched = Filled(-7);
    oculant_quality report = untouched;
    EXPECT_EQ(oculant_image_quality_utf8(file.u8string().c_str(), &report), c.code);
    EXPECT_TRUE(SameReport(report, untouched));
    // The same path goes through the UTF-16 entry, which must give the same code. The cast is
    // needed because `char16_t` and `uint16_t` are distinct types of the same width.
    const std::u16string wide = file.u16string();
    EXPECT_EQ(oculant_image_quality_utf16(reinterpret_cast<const uint16_t*>(wide.c_str()), &report), c.code);
    EXPECT_TRUE(SameReport(report, untouched));
    fs::remove_all(file);
}

INSTANTIATE_TEST_SUITE_P(Files, CQualityFileTest, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CQualityArgumentTest, ANullOrTooSmallArgumentIsRefusedUntouched) {
    const std::string path = ImagePath(OCULANT_EYE_LEFT);
    const uint16_t widePath[] = {'x', 0};
    // One byte short of the end of `overall`: were it at offset 8, this would be 8 + 8 - 1 = 15. A
    // report that cannot hold the overall score is refused, not partly filled.
    const std::size_t tooSmall = offsetof(oculant_quality, overall) + sizeof(double) - 1;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, tooSmall}) {
        oculant_quality report = Filled(-7, size);
        const oculant_quality untouched = report;
        EXPECT_EQ(oculant_image_quality_utf8(path.c_str(), &report), OCULANT_ERR_ARGUMENT) << size;
        EXPECT_EQ(oculant_image_quality_utf16(widePath, &report), OCULANT_ERR_ARGUMENT) << size;
        EXPECT_TRUE(SameReport(report, untouched)) << size;
    }
    // The size is a good one from here on, so the null argument alone accounts for each refusal.
    oculant_quality report = Filled(-7);
    EXPECT_EQ(oculant_image_quality_utf8(nullptr, &report), OCULANT_ERR_ARGUMENT);
    EXPECT_EQ(oculant_image_quality_utf16(nullptr, &report), OCULANT_ERR_ARGUMENT);
    EXPECT_EQ(oculant_image_quality_utf8(path.c_str(), nullptr), OCULANT_ERR_ARGUMENT);
    EXPECT_EQ(oculant_image_quality_utf16(widePath, nullptr), OCULANT_ERR_ARGUMENT);
    EXPECT_EQ(oculant_capture_quality(nullptr, OCULANT_EYE_LEFT, &report), OCULANT_ERR_ARGUMENT);
    // Text that names no file: UTF-8 that is not well-formed.
    EXPECT_EQ(oculant_image_quality_utf8("\xFF\xFE.bmp", &report), OCULANT_ERR_IMAGE_FILE);
    // One report went through all the refusals since it was filled, so this single comparison
    // covers every one of them.
    EXPECT_TRUE(SameReport(report, Filled(-7)));
}

TEST_F(CQualityTest, EachEyeOfTheLatestCaptureHasTheReportOfItsFile) {
    // This report is handed just to calls that must refuse, so the comparison at the end of the
    // test speaks for all of them.
    oculant_quality report = Filled(-7);
    EXPECT_EQ(oculant_capture_quality(reader.get(), OCULANT_EYE_LEFT, &report), OCULANT_ERR_IMAGE_FILE)
        << "before any capture";
    ASSERT_EQ(oculant_collect(reader.get(), OCULANT_EYE_BOTH, 5), 1);
    for (const int eye : {OCULANT_EYE_LEFT, OCULANT_EYE_RIGHT}) {
        oculant_quality fromCapture = Filled(-7);
        // The two reports start from different fills, so a field that neither call writes holds -7
        // in one and -8 in the other and cannot pass as equal.
        oculant_quality fromFile = Filled(-8);
        ASSERT_EQ(oculant_capture_quality(reader.get(), eye, &fromCapture), OCULANT_OK) << eye;
        ASSERT_EQ(oculant_image_quality_utf8(ImagePath(eye).c_str(), &fromFile), OCULANT_OK) << eye;
        EXPECT_TRUE(SameReport(fromCapture, fromFile)) << eye;
        EXPECT_GE(fromCapture.overall, 60) << "the camera's default eye is a usable one";
        EXPECT_LE(fromCapture.overall, 100);
    }
    // `OCULANT_EYE_BOTH` is valid for a collect but not here, because a report describes one eye.
    for (const int eye : {0, OCULANT_EYE_BOTH, -1}) {
        EXPECT_EQ(oculant_capture_quality(reader.get(), eye, &report), OCULANT_ERR_EYE_MODE) << eye;
    }
    EXPECT_EQ(oculant_last_error(reader.get()), OCULANT_OK) << "a report records no code on the reader";

    // A capture of one eye has no image of the other; a failed one has none.
    ASSERT_EQ(oculant_collect(reader.get(), OCULANT_EYE_LEFT, 5), 1);
    // The right eye had an image in the capture before this one. The refusal shows that it is not
    // served as part of the latest capture.
    EXPECT_EQ(oculant_capture_quality(reader.get(), OCULANT_EYE_RIGHT, &report), OCULANT_ERR_IMAGE_FILE);
    SySim_SetStatus(-3);
    ASSERT_EQ(oculant_collect(reader.get(), OCULANT_EYE_BOTH, 5), 0);
    EXPECT_EQ(oculant_capture_quality(reader.get(), OCULANT_EYE_LEFT, &report), OCULANT_ERR_IMAGE_FILE);
    EXPECT_TRUE(SameReport(report, Filled(-7)));
}

TEST_F(CQualityTest, TheReportFindsTheEyeTheCameraSawAndNoneWhereItSawNone) {
    SySimEye eye;
    // The simulator's index 1 is the eye reported as left and index 0 the one reported as right,
    // as the expectations below show.
    SySim_DefaultEye(1, &eye);
    eye.pupilX = eye.irisX = 300;
    eye.pupilY = eye.irisY = 250;
    eye.pupilRadius = 40;
    eye.irisRadius = 110;
    ASSERT_EQ(SySim_SetEye(1, &eye), 1);
    // The copy keeps the geometry of the open eye, so the two differ in `kind` alone.
    SySimEye closed = eye;
    closed.kind = SYSIM_EYE_CLOSED;
    ASSERT_EQ(SySim_SetEye(0, &closed), 1);
    ASSERT_EQ(oculant_collect(reader.get(), OCULANT_EYE_BOTH, 5), 1);

    oculant_quality report = Filled(-7);
    ASSERT_EQ(oculant_capture_quality(reader.get(), OCULANT_EYE_LEFT, &report), OCULANT_OK);
    EXPECT_NEAR(report.pupil_x, 300, 2);
    EXPECT_NEAR(report.pupil_y, 250, 2);
    EXPECT_NEAR(report.pupil_radius, 40, 2);
    EXPECT_NEAR(report.iris_radius, 110, 2);
    // Compared with the radius in the report, not with the scripted 110: a measured 109.5 must
    // give 219, whatever the tolerance above allows.
    EXPECT_NEAR(report.iris_diameter, 2 * report.iris_radius, 1e-9);
    const oculant_quality found = report;
    EXPECT_EQ(oculant_capture_quality(reader.get(), OCULANT_EYE_RIGHT, &report), OCULANT_ERR_NO_EYE);
    EXPECT_TRUE(SameReport(report, found));
}

TEST_F(CQualityTest, AnEarlierVersionsSmallerReportGetsOnlyTheFieldsThatFit) {
    ASSERT_EQ(oculant_collect(reader.get(), OCULANT_EYE_LEFT, 5), 1);
    // The full report and the smaller ones all come from the one capture, which is why their
    // fields can be compared for exact equality.
    oculant_quality full = Filled(-7);
    ASSERT_EQ(oculant_capture_quality(reader.get(), OCULANT_EYE_LEFT, &full), OCULANT_OK);
    // A host built when the report ended at the sharpness, and sizes that
    // end inside a field, which is then not written at all.
    const std::size_t older = offsetof(oculant_quality, sharpness) + sizeof(double);
    for (const std::size_t size :
         {older, older + 4, offsetof(oculant_quality, overall) + 12, sizeof(oculant_quality) - 1}) {
        // The fill of -7 stays visible in every field the library leaves alone, including the one
        // that `size` cuts through.
        oculant_quality report = Filled(-7, size);
        ASSERT_EQ(oculant_capture_quality(reader.get(), OCULANT_EYE_LEFT, &report), OCULANT_OK) << size;
        EXPECT_EQ(report.size, size) << "the size stays the caller's";
        for (const auto field : kQualityFields) {
            // A field counts as held when its last byte lies within `size`. With `older + 4`, the
            // sharpness still fits, while a field that starts right after it has just 4 of its 8
            // bytes and must keep its fill.
            if (FieldEnd(field) <= size) {
                EXPECT_EQ(report.*field, full.*field)
                    << "size " << size << ", field ending at " << FieldEnd(field);
            } else {
                EXPECT_EQ(report.*field, -7)
                    << "size " << size << ": a field past it is written, ending at " << FieldEnd(field);
            }
        }
    }
}

} // namespace
