// Where the images are looked for, and how they are checked.
#include "common/ImageDir.h"
#include "operator_access.h"
#include "platform/platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using Oculant::C308Operator;
using Oculant::C308OperatorAccess;

namespace {

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

struct DirCase {
    const char* executable;
    char separator;
    const char* folder;
};

void PrintTo(const DirCase& c, std::ostream* os) { *os << c.executable; }

class ImageDirTest : public ::testing::TestWithParam<DirCase> {};

TEST_P(ImageDirTest, FolderBesideTheExecutable) {
    EXPECT_EQ(Oculant::ImageDirForExecutable(GetParam().executable, GetParam().separator), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ImageDirTest,
    ::testing::Values(DirCase{R"(C:\Tools\host.exe)", '\\', R"(C:\Tools\images\)"},
                      DirCase{R"(C:\host.exe)", '\\', R"(C:\images\)"},
                      DirCase{R"(\\server\share\host.exe)", '\\', R"(\\server\share\images\)"},
                      DirCase{"host.exe", '\\', R"(host.exe\images\)"}, DirCase{"", '\\', R"(\images\)"},
                      DirCase{"/opt/app/host", '/', "/opt/app/images/"}));

struct WideDirCase {
    const wchar_t* executable;
    const wchar_t* folder;
};

class WideImageDirTest : public ::testing::TestWithParam<WideDirCase> {};

// In code page 932 the second byte of 表, ソ and 十 is 0x5C, the backslash: on
// the wide path no character holds one.
TEST_P(WideImageDirTest, FolderBesideTheExecutable) {
    EXPECT_EQ(Oculant::ImageDirForExecutable(std::wstring(GetParam().executable), L'\\'), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WideImageDirTest,
    ::testing::Values(WideDirCase{L"C:\\Tools\\host.exe", L"C:\\Tools\\images\\"},
                      WideDirCase{L"C:\\\u8868\u793a\\\u8868\u793a.exe", L"C:\\\u8868\u793a\\images\\"},
                      WideDirCase{L"C:\\\u30bd\u5341\\host\u30bd.exe", L"C:\\\u30bd\u5341\\images\\"},
                      WideDirCase{L"\u0141\u00f3d\u017a\\host.exe", L"\u0141\u00f3d\u017a\\images\\"},
                      WideDirCase{L"", L"\\images\\"}));

TEST(ImagePathsTest, ImagePathsFollowTheFolderWithoutASeparator) {
    const std::string dir = Oculant::ImageDirForExecutable(R"(C:\Tools\host.exe)", '\\');
    EXPECT_EQ(dir + Oculant::kLeftImageName, R"(C:\Tools\images\enroll_left_irisimage_step0.bmp)");
    EXPECT_EQ(dir + Oculant::kRightImageName, R"(C:\Tools\images\enroll_right_irisimage_step0.bmp)");
}

#if defined(_WIN32)
struct OemCase {
    const wchar_t* wide;
    const char* oem;
};

void PrintTo(const OemCase& c, std::ostream* os) { *os << c.oem; }

class WideToMultiByteTest : public ::testing::TestWithParam<OemCase> {};

TEST_P(WideToMultiByteTest, ConvertsToTheOemCodePage) {
    EXPECT_STREQ(Oculant::WideToMultiByte(GetParam().wide).get(), GetParam().oem);
}

INSTANTIATE_TEST_SUITE_P(Texts, WideToMultiByteTest,
                         ::testing::Values(OemCase{L"", ""},
                                           OemCase{L"C:\\Tools\\host.exe", "C:\\Tools\\host.exe"},
                                           OemCase{L"Caf\u00e9", "Caf\x82"},
                                           // Characters code page 437 lacks become its default
                                           // character, never a look-alike that names another
                                           // folder (L for \u0141, z for \u017a, 0xEE for the
                                           // capital epsilon).
                                           OemCase{L"\u65e5\u672c\\x", "??\\x"},
                                           OemCase{L"\u0141\u00f3d\u017a", "?\242d?"}, // 0xA2 for \u00f3
                                           OemCase{L"\u0395", "?"}));

#endif

class OperatorTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Oculant::g_pActiveOperator.load(), &op); }
    C308Operator op;
};

TEST_F(OperatorTest, ImagesFolderOfTheRunningExecutable) {
    C308OperatorAccess::InitImageDir(op);
    EXPECT_EQ(C308OperatorAccess::ImageDir(op), ImagesFolderText());
    EXPECT_EQ(C308OperatorAccess::NativeImageDir(op), (ImagesFolder() / "").native());
}

// CheckImages against a scripted image check that records what it was
// asked, so the order and the skipped check are visible.
std::vector<Oculant::platform::NativePath> g_checked;
Oculant::platform::NativePath g_failing; // the name of the one image that fails its check, if any

bool ScriptedCheck(const Oculant::platform::NativePath& path) {
    g_checked.push_back(path);
    return g_failing.empty() || path.find(g_failing) == Oculant::platform::NativePath::npos;
}

struct FillCase {
    int eyeMode;
    const char* failing; // "", "left" or "right"
    bool leftStored;
    bool rightStored;
    std::vector<const char*> checked;
    int code; // the earlier code is 7
};

void PrintTo(const FillCase& c, std::ostream* os) {
    *os << "eye mode " << c.eyeMode << ", failing '" << c.failing << "'";
}

class CheckImagesTest : public OperatorTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(CheckImagesTest, ChecksTheImagesOfItsEyeAndRecordsAFailedCheck) {
    const FillCase c = GetParam();
    const std::string dir = R"(C:\Tools\images\)";
    const std::string left = dir + Oculant::kLeftImageName;
    const std::string right = dir + Oculant::kRightImageName;
    C308OperatorAccess::SetImageDir(op, dir);
    C308OperatorAccess::RecordError(op, 7);
    g_checked.clear();
    g_failing = Oculant::platform::FromAscii(c.failing);

    EXPECT_EQ(C308OperatorAccess::CheckImages(op, c.eyeMode, &ScriptedCheck), c.code == 7)
        << "every image there";

    // The images a capture of the mode hands out, and their text.
    const Oculant::Eye* eye = Oculant::EyeOf(c.eyeMode);
    EXPECT_EQ(eye != nullptr && eye->left, c.leftStored);
    EXPECT_EQ(eye != nullptr && eye->right, c.rightStored);
    EXPECT_EQ(Oculant::platform::HostText(op.ImagePath(true)), left);
    EXPECT_EQ(Oculant::platform::HostText(op.ImagePath(false)), right);
    std::vector<Oculant::platform::NativePath> expectedChecks;
    for (const char* eye : c.checked) {
        expectedChecks.push_back(
            Oculant::platform::FromAscii((std::string(eye) == "left" ? left : right).c_str()));
    }
    EXPECT_EQ(g_checked, expectedChecks);
    EXPECT_EQ(op.ErrorCode(), c.code);
}

INSTANTIATE_TEST_SUITE_P(EyeModes, CheckImagesTest,
                         ::testing::Values(FillCase{1, "", true, false, {"left"}, 7},
                                           FillCase{1, "left", true, false, {"left"}, 50002},
                                           FillCase{2, "", false, true, {"right"}, 7},
                                           FillCase{2, "right", false, true, {"right"}, 50002},
                                           FillCase{3, "", true, true, {"left", "right"}, 7},
                                           FillCase{3, "left", true, true, {"left"}, 50002},
                                           FillCase{3, "right", true, true, {"left", "right"}, 50002},
                                           FillCase{0, "", false, false, {}, 50001},
                                           FillCase{4, "", false, false, {}, 50001},
                                           FillCase{-1, "", false, false, {}, 50001},
                                           FillCase{INT_MIN, "", false, false, {}, 50001}));

// The real check on real files.
class ImageFileTest : public OperatorTest {
  protected:
    void SetUp() override {
        OperatorTest::SetUp();
        // One folder per test: CTest runs the tests of this file side by side.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = ExecutableFolder() / fs::u8path(u8"image-files-caf\u00e9-" + name);
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static Oculant::platform::NativePath Native(const fs::path& path) { return path.native(); }

    fs::path folder;
};

TEST_F(ImageFileTest, PresentMissingEmptyAndADirectory) {
    WriteFile(folder / "present.bmp", "B");
    WriteFile(folder / "empty.bmp", "");
    fs::create_directories(folder / "folder.bmp");
    EXPECT_TRUE(Oculant::ImageFileSaved(Native(folder / "present.bmp")));
    EXPECT_FALSE(Oculant::ImageFileSaved(Native(folder / "empty.bmp")));
    EXPECT_FALSE(Oculant::ImageFileSaved(Native(folder / "missing.bmp")));
#if defined(_WIN32)
    // A folder does not open as a file on Windows (POSIX streams open one).
    EXPECT_FALSE(Oculant::ImageFileSaved(Native(folder / "folder.bmp")));
#endif
    EXPECT_FALSE(Oculant::ImageFileSaved(Oculant::platform::NativePath()));
}

TEST_F(ImageFileTest, FoundInAFolderWhoseNameTheOemCodePageCannotWrite) {
    const fs::path lossy = folder / fs::u8path(u8"\u0141\u00f3d\u017a-\u5317\u4eac");
    fs::create_directories(lossy);
    WriteFile(lossy / "present.bmp", "BM");
#if defined(_WIN32)
    // Code page 437 has ó (0xA2) but neither Ł, ź nor the Chinese characters.
    ASSERT_NE(PathText(lossy).find('?'), std::string::npos) << "the host's text has lost characters";
#endif
    EXPECT_TRUE(Oculant::ImageFileSaved(Native(lossy / "present.bmp")));
}

TEST_F(ImageFileTest, AFileOfFourGibibytesIsNotEmpty) {
    const fs::path big = folder / "big.bmp";
    WriteFile(big, "");
    std::error_code error;
    fs::resize_file(big, 0x100000000ull, error); // sparse: takes no disk space
    if (error) {
        GTEST_SKIP() << "cannot make a 4 GiB file here: " << error.message();
    }
    EXPECT_TRUE(Oculant::ImageFileSaved(Native(big)));
}

TEST_F(ImageFileTest, BothEyesWithRealFiles) {
    C308OperatorAccess::SetNativeImageDir(op, Native(folder / "")); // with the separator
    const std::pair<const char*, const char*> states[] = {{"B", "B"}, {nullptr, "B"}, {"B", ""}, {"", "B"}};
    for (const auto& [left, right] : states) {
        fs::remove(folder / Oculant::kLeftImageName);
        fs::remove(folder / Oculant::kRightImageName);
        if (left != nullptr) {
            WriteFile(folder / Oculant::kLeftImageName, left);
        }
        WriteFile(folder / Oculant::kRightImageName, right);
        C308OperatorAccess::RecordError(op, 0);

        const bool reported = C308OperatorAccess::CheckImages(op, 3);

        const bool bothPresent = left != nullptr && *left != '\0' && *right != '\0';
        EXPECT_EQ(reported, bothPresent);
        EXPECT_EQ(op.ErrorCode(), bothPresent ? 0 : 50002) << (left ? left : "missing") << "/" << right;
        EXPECT_EQ(Oculant::platform::HostText(op.ImagePath(true)),
                  PathText(folder / Oculant::kLeftImageName));
        EXPECT_EQ(Oculant::platform::HostText(op.ImagePath(false)),
                  PathText(folder / Oculant::kRightImageName));
    }
}

} // namespace
