// The image paths of the C interface for a host run from a folder whose name
// holds characters that take more than one code unit, or text that encodes
// no character: path_characters_host is copied there with both libraries and
// reports what oculant_image_path_utf8 and oculant_image_path_utf16 give,
// and whether the images' quality reports can be had through them.
#include "hex_text.h"
#include "oculant_c.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
constexpr const wchar_t* kPathPrefix = L"path ";
#else
constexpr const char* kPathPrefix = "path ";
#endif

struct FolderCase {
    const char* name;
    // The folder's name as the system holds it: bytes on POSIX, UTF-16 units
    // on Windows.
    fs::path::string_type native;
    // What the C interface gives for that name.
    std::string utf8;
    std::u16string utf16;
    // Whether that text names the folder: not when a character had to be
    // replaced by U+FFFD.
    bool utf8Names = true;
    bool utf16Names = true;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

#if defined(_WIN32)
const FolderCase kFolders[] = {
    {"latin", L"\u0141\u00F3d\u017A", "\xC5\x81\xC3\xB3\x64\xC5\xBA", u"\u0141\u00F3d\u017A"},
    // Beyond the BMP: a surrogate pair in UTF-16, four bytes in UTF-8.
    {"emoji", L"\xD83D\xDE00", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"first_and_last_beyond_the_bmp", L"\xD800\xDC00\xDBFF\xDFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
     u"\U00010000\U0010FFFF"},
    // A name need not be UTF-16: the units come back as they are, and as
    // U+FFFD in UTF-8.
    {"lone_surrogate", L"\xD800", "\xEF\xBF\xBD", u"\xD800", false, true},
};
#else
const FolderCase kFolders[] = {
    {"latin", "\xC5\x81\xC3\xB3\x64\xC5\xBA", "\xC5\x81\xC3\xB3\x64\xC5\xBA", u"\u0141\u00F3d\u017A"},
    {"emoji", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"first_and_last_beyond_the_bmp", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
     u"\U00010000\U0010FFFF"},
    // A name need not be UTF-8: the bytes come back as they are, and as
    // U+FFFD in UTF-16.
    {"byte_that_is_no_utf8", "\xFF", "\xFF", u"\uFFFD", true, false},
};
#endif

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::u16string Units(const std::string& littleEndian) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < littleEndian.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(littleEndian[i]) |
                                              static_cast<unsigned char>(littleEndian[i + 1]) << 8));
    }
    return units;
}

// What quality.txt says of the paths the host received.
void ExpectQualityThroughThePaths(const FolderCase& c, const fs::path& folder) {
    // A path whose character was replaced by U+FFFD names another file,
    // which is not there.
    const int utf8Code = c.utf8Names ? OCULANT_OK : OCULANT_ERR_IMAGE_FILE;
    const int utf16Code = c.utf16Names ? OCULANT_OK : OCULANT_ERR_IMAGE_FILE;
    std::istringstream lines(ReadAll(folder / "quality.txt"));
    for (const std::string expectedEye : {"left", "right"}) {
        std::string eye, same;
        int fromCapture = -1, fromUtf8 = -1, fromUtf16 = -1;
        double overall = 0;
        ASSERT_TRUE(lines >> eye >> fromCapture >> fromUtf8 >> fromUtf16 >> same >> overall) << expectedEye;
        EXPECT_EQ(eye, expectedEye);
        EXPECT_EQ(fromCapture, OCULANT_OK) << eye;
        EXPECT_EQ(fromUtf8, utf8Code) << eye;
        EXPECT_EQ(fromUtf16, utf16Code) << eye;
        EXPECT_GT(overall, 0) << eye;
        if (c.utf8Names && c.utf16Names) {
            EXPECT_EQ(same, "same") << eye << ": the report differs by the call that asks for it";
        }
    }
}

class PathCharactersTest : public ::testing::TestWithParam<FolderCase> {
  protected:
    void SetUp() override {
        folder = ExecutableFolder() / (fs::path::string_type(kPathPrefix) + GetParam().native);
        fs::remove_all(folder);
        std::error_code error;
        fs::create_directory(folder, error);
        if (error) {
            // Wine keeps names as UTF-8, which cannot hold a lone surrogate:
            // that folder can only be made on Windows itself.
            GTEST_SKIP() << "the system cannot make the folder: " << error.message();
        }
        for (const char* file : {OCULANT_PATH_HOST, OCULANT_LIBRARY, OCULANT_CAMERA}) {
            fs::copy_file(ExecutableFolder() / file, folder / file);
        }
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path folder;
};

// One run of the host for both, as each costs a process under Wine.
TEST_P(PathCharactersTest, TheCInterfaceGivesTheFolderAndTheImagesQualityThroughIt) {
    const FolderCase& c = GetParam();
    const ProcessOutcome outcome = RunProgram(folder / OCULANT_PATH_HOST, {}, {}, 60000);
    ASSERT_TRUE(outcome.exited && outcome.exitCode == 0) << "the host exited " << outcome.exitCode;

    // The executable's folder, whose name the case chose, in each encoding.
    const std::string separator(1, kSeparator);
    const std::string prefix8 = ExecutableFolder().u8string() + separator + "path " + c.utf8 + separator +
                                "images" + separator + "enroll_";
    const std::u16string separator16(1, static_cast<char16_t>(kSeparator));
    const std::u16string prefix16 = ExecutableFolder().u16string() + separator16 + u"path " + c.utf16 +
                                    separator16 + u"images" + separator16 + u"enroll_";
    const std::string utf8 =
        prefix8 + "left_irisimage_step0.bmp" + '\0' + prefix8 + "right_irisimage_step0.bmp" + '\0';
    const std::u16string utf16 =
        prefix16 + u"left_irisimage_step0.bmp" + u'\0' + prefix16 + u"right_irisimage_step0.bmp" + u'\0';

    const std::string gotUtf8 = ReadAll(folder / "paths.utf8");
    EXPECT_EQ(gotUtf8, utf8) << "expected " << Hex(utf8) << "\n     got " << Hex(gotUtf8);
    const std::u16string gotUtf16 = Units(ReadAll(folder / "paths.utf16"));
    EXPECT_EQ(gotUtf16, utf16) << "expected " << Hex(utf16) << "\n     got " << Hex(gotUtf16);
    ExpectQualityThroughThePaths(c, folder);
}

INSTANTIATE_TEST_SUITE_P(Folders, PathCharactersTest, ::testing::ValuesIn(kFolders),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
