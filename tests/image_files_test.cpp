// Where the images are looked for, and how they are checked.
#include "operator/ImageFiles.h"
#include "operator_probe.h"
#include "platform/platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using Oculant::C308Operator;
using Oculant::C308OperatorProbe;

namespace {

// Binary mode keeps the bytes as given, with no newline translation on Windows. An existing file
// is truncated, so an empty text leaves a file of zero length. The stream closes on return, so a
// check made right afterwards sees the finished file.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

struct DirCase {
    const char* executable;
    char separator;
    const char* folder;
};

// GoogleTest finds this overload by the argument's type. Without it a failing case would be shown
// as the raw bytes of the struct, which here are mostly pointer values.
void PrintTo(const DirCase& c, std::ostream* os) { *os << c.executable; }

class ImageDirTest : public ::testing::TestWithParam<DirCase> {};

TEST_P(ImageDirTest, FolderBesideTheExecutable) {
    EXPECT_EQ(Oculant::ImageDirForExecutable(GetParam().executable, GetParam().separator), GetParam().folder);
}

// The folder replaces what follows the last separator: C:\host.exe is cut to C: and gains
// \images\. A text without a separator is kept whole, so host.exe gives host.exe\images\, and an
// empty text gives \images\.
INSTANTIATE_TEST_SUITE_P(
    Paths, ImageDirTest,
    ::testing::Values(DirCase{R"(C:\Tools\host.exe)", '\\', R"(C:\Tools\images\)"},
                      DirCase{R"(C:\host.exe)", '\\', R"(C:\images\)"},
                      DirCase{R"(\\server\share\host.exe)", '\\', R"(\\server\share\images\)"},
                      DirCase{"host.exe", '\\', R"(host.exe\images\)"}, DirCase{"", '\\', R"(\images\)"},
                      DirCase{"/opt/app/host", '/', "/opt/app/images/"}));

// The image names are appended with nothing between, so the folder must keep its trailing
// separator; without it the result would read imagesenroll_left_irisimage_step0.bmp.
TEST(ImageDir, ImagePathsFollowTheFolderWithoutASeparator) {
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

// get() takes a raw pointer out of a temporary that lives until the comparison is done. Keep the
// call inside the macro: a pointer stored beforehand could outlive its text.
TEST_P(WideToMultiByteTest, ConvertsToTheOemCodePage) {
    EXPECT_STREQ(Oculant::WideToMultiByte(GetParam().wide).get(), GetParam().oem);
}

// The expected bytes hold where the OEM code page is 437: there é is the single byte 0x82.
INSTANTIATE_TEST_SUITE_P(Texts, WideToMultiByteTest,
                         ::testing::Values(OemCase{L"", ""},
                                           OemCase{L"C:\\Tools\\host.exe", "C:\\Tools\\host.exe"},
                                           OemCase{L"Caf\u00e9", "Caf\x82"},
                                           // Characters code page 437 lacks become its default character.
                                           OemCase{L"\u65e5\u672c\\x", "??\\x"}));

#endif

// GoogleTest builds a new fixture object for each test, so op is a fresh operator every time. Its
// construction must already have put its address into g_pActiveOperator, which SetUp confirms
// before the test body runs.
class OperatorTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Oculant::g_pActiveOperator.load(), &op); }
    C308Operator op;
};

TEST_F(OperatorTest, ImagesFolderOfTheRunningExecutable) {
    op.InitImageDir();
    EXPECT_EQ(C308OperatorProbe::ImageDir(op),
              PathText(ExecutableFolder()) + kSeparator + "images" + kSeparator);
}

// FillResultPaths against a scripted image check that records what it was
// asked, so the order and the skipped check are visible.
std::vector<std::string> g_checked;
std::string g_failing; // the name of the one image that fails its check, if any

// Passed as a plain function pointer, so it cannot capture anything and works through the two
// globals, which the test resets before use. The path is recorded before the answer is given, so a
// check that fails is listed as well.
bool ScriptedCheck(const std::string& path) {
    g_checked.push_back(path);
    // The empty name must be tested first: find("") succeeds at position 0 of any path, which
    // would make every image fail.
    return g_failing.empty() || path.find(g_failing) == std::string::npos;
}

struct FillCase {
    int eyeMode;
    const char* failing; // "", "left" or "right"
    bool leftStored;
    bool rightStored;
    // The eyes whose images are expected to be checked, in order; an eye missing here must not be
    // checked at all.
    std::vector<const char*> checked;
    int code; // the earlier code is 7
};

void PrintTo(const FillCase& c, std::ostream* os) {
    *os << "eye mode " << c.eyeMode << ", failing '" << c.failing << "'";
}

class FillResultPathsTest : public OperatorTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillResultPathsTest, StoresThePathsOfItsModeAndRecordsAFailedCheck) {
    const FillCase c = GetParam();
    const std::string dir = R"(C:\Tools\images\)";
    const std::string left = dir + Oculant::kLeftImageName;
    const std::string right = dir + Oculant::kRightImageName;
    C308OperatorProbe::SetImageDir(op, dir);
    C308OperatorProbe::SetEyeMode(op, c.eyeMode);
    // A code from before the call shows that success leaves it alone: had FillResultPaths reset it
    // to 0, the final comparison with 7 would fail.
    op.RecordError(7);
    g_checked.clear();
    g_failing = c.failing;

    EXPECT_EQ(C308OperatorProbe::FillResultPaths(op, &ScriptedCheck), c.code == 7) << "every image there";

    // A path is stored for the mode's eyes even when its image fails the check, so a stored path
    // alone does not mean that the image is there.
    EXPECT_EQ(C308OperatorProbe::LeftPath(op), c.leftStored ? left : "");
    EXPECT_EQ(C308OperatorProbe::RightPath(op), c.rightStored ? right : "");
    std::vector<std::string> expectedChecks;
    for (const char* eye : c.checked) {
        expectedChecks.push_back(std::string(eye) == "left" ? left : right);
    }
    EXPECT_EQ(g_checked, expectedChecks);
    EXPECT_EQ(op.ErrorCode(), c.code);
}

// With mode 3 the left image goes first, and its failure ends the checking: left failing lists one
// check, right failing lists two. A failed check records 50002. A mode outside 1 to 3 records
// 50001, checks nothing and stores no path.
INSTANTIATE_TEST_SUITE_P(EyeModes, FillResultPathsTest,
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
        // The é puts a non-ASCII character into the path of every test of this fixture. The
        // removal that follows clears what an interrupted run may have left behind.
        folder = ExecutableFolder() / fs::u8path(u8"image-files-caf\u00e9-" + name);
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string Text(const fs::path& path) { return PathText(path); }

    fs::path folder;
};

TEST_F(ImageFileTest, PresentMissingEmptyAndADirectory) {
    WriteFile(folder / "present.bmp", "B");
    WriteFile(folder / "empty.bmp", "");
    fs::create_directories(folder / "folder.bmp");
    // A single byte is enough to pass: the check wants a file that opens and is not empty, and
    // does not look for a bitmap header.
    EXPECT_TRUE(C308Operator::CheckImageFile(Text(folder / "present.bmp")));
    EXPECT_FALSE(C308Operator::CheckImageFile(Text(folder / "empty.bmp")));
    EXPECT_FALSE(C308Operator::CheckImageFile(Text(folder / "missing.bmp")));
#if defined(_WIN32)
    // A folder does not open as a file on Windows (POSIX streams open one).
    EXPECT_FALSE(C308Operator::CheckImageFile(Text(folder / "folder.bmp")));
#endif
    EXPECT_FALSE(C308Operator::CheckImageFile(""));
}

TEST_F(ImageFileTest, FoundInAFolderWhoseNameTheTwoCodePagesWriteDifferently) {
    const std::string text = Text(folder / "present.bmp");
#if defined(_WIN32)
    // OEM 437 writes é as 0x82, which ANSI 1252 reads as another character.
    ASSERT_NE(text.find("caf\x82"), std::string::npos);
#endif
    WriteFile(folder / "present.bmp", "BM");
    EXPECT_TRUE(C308Operator::CheckImageFile(text));
}

// The size is exactly 2 to the power of 32, so its low 32 bits are all zero: a check that cut the
// size to 32 bits would take this file for empty.
TEST_F(ImageFileTest, AFileOfFourGibibytesIsNotEmpty) {
    const fs::path big = folder / "big.bmp";
    WriteFile(big, "");
    std::error_code error;
    // The overload with an error code does not throw, so a file system that cannot hold such a
    // file leads to the skip below instead of a failure.
    fs::resize_file(big, 0x100000000ull, error); // sparse: takes no disk space
    if (error) {
        GTEST_SKIP() << "cannot make a 4 GiB file here: " << error.message();
    }
    EXPECT_TRUE(C308Operator::CheckImageFile(Text(big)));
}

TEST_F(ImageFileTest, BothEyesWithRealFiles) {
    C308OperatorProbe::SetImageDir(op, Text(folder) + kSeparator);
    C308OperatorProbe::SetEyeMode(op, 3);
    // Left and right contents; a null pointer means that the file is not written. In order: both
    // present, left missing, right empty, left empty.
    const std::pair<const char*, const char*> states[] = {{"B", "B"}, {nullptr, "B"}, {"B", ""}, {"", "B"}};
    for (const auto& [left, right] : states) {
        // The files of the previous state must go, or the left image written in the first state
        // would still be there in the second, which needs it missing.
        fs::remove(folder / Oculant::kLeftImageName);
        fs::remove(folder / Oculant::kRightImageName);
        if (left != nullptr) {
            WriteFile(folder / Oculant::kLeftImageName, left);
        }
        WriteFile(folder / Oculant::kRightImageName, right);
        // Success leaves the code as it was, so an earlier state's 50002 would otherwise carry
        // over into this one.
        op.RecordError(0);

        const bool reported = C308OperatorProbe::FillResultPaths(op);

        // The null test has to come before *left is read, as the second state has no left text.
        const bool bothPresent = left != nullptr && *left != '\0' && *right != '\0';
        EXPECT_EQ(reported, bothPresent);
        EXPECT_EQ(op.ErrorCode(), bothPresent ? 0 : 50002) << (left ? left : "missing") << "/" << right;
        EXPECT_EQ(C308OperatorProbe::LeftPath(op), Text(folder / Oculant::kLeftImageName));
        EXPECT_EQ(C308OperatorProbe::RightPath(op), Text(folder / Oculant::kRightImageName));
    }
}

} // namespace
