// The platform calls that the library shares with the simulated camera, the
// probe and the recorder: the environment in each of its forms, the
// thread's number, this module's folder, full paths, UTF-8 text as a path,
// and loading a library by its full path.
#include "platform/platform.h"
#include "platform/shared_library.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

namespace {

using Oculant::platform::NativePath;

constexpr const char* kVariable = "OCULANT_PLATFORM_CALLS_TEST";

class PlatformEnvironmentTest : public ::testing::Test {
  protected:
    // Runs even when an assertion ends a test early, so no value is left for the next test or for
    // a child process.
    void TearDown() override { SetEnv(kVariable, nullptr); }
};

TEST_F(PlatformEnvironmentTest, AnUnsetVariableIsNothingInEachForm) {
    // Cleared explicitly, so the test does not depend on the environment it was started in.
    SetEnv(kVariable, nullptr);
    EXPECT_FALSE(Oculant::platform::EnvironmentVariable(kVariable).has_value());
    EXPECT_FALSE(Oculant::platform::EnvironmentUtf8(kVariable).has_value());
    EXPECT_FALSE(Oculant::platform::EnvironmentPath(kVariable).has_value());
}

TEST_F(PlatformEnvironmentTest, AValueSetMeanwhileIsReadInEachForm) {
    SetEnv(kVariable, "first");
    // Reading once before the change gives any remembered value the chance to show up below. An
    // optional equals a string only if it holds one, so no separate check for a value is needed.
    ASSERT_EQ(Oculant::platform::EnvironmentUtf8(kVariable), std::string("first"));
    SetEnv(kVariable, "second");
    EXPECT_EQ(Oculant::platform::EnvironmentVariable(kVariable), std::string("second"));
    EXPECT_EQ(Oculant::platform::EnvironmentUtf8(kVariable), std::string("second"));
    EXPECT_EQ(Oculant::platform::EnvironmentPath(kVariable), Oculant::platform::FromAscii("second"));
}

// Beyond the first buffer of each wide read, and characters of no code page.
TEST_F(PlatformEnvironmentTest, ALongValueOfAnyCharactersComesWhole) {
    // Each round adds two characters of two and three bytes, so the value is 500 bytes in UTF-8
    // and 200 units in UTF-16.
    std::string utf8;
    for (int i = 0; i < 100; ++i) {
        utf8 += "\xC5\x81\xEF\xBC\x91"; // U+0141 and the fullwidth digit one
    }
    SetEnvUtf8(kVariable, utf8.c_str());
    EXPECT_EQ(Oculant::platform::EnvironmentUtf8(kVariable), utf8);
    // The value read as a path must equal the same text converted directly.
    EXPECT_EQ(Oculant::platform::EnvironmentPath(kVariable), Oculant::platform::FromUtf8(utf8));
}

TEST(PlatformThreadTest, EachThreadHasANumberOfItsOwn) {
    const unsigned long long mine = Oculant::platform::CurrentThreadId();
    // Starts equal to this thread's number, so the test fails if the other thread never writes its
    // own.
    unsigned long long other = mine;
    // The join comes before the reading, which makes the write visible here and keeps the two
    // threads from touching the variable at once.
    std::thread([&other] { other = Oculant::platform::CurrentThreadId(); }).join();
    EXPECT_EQ(Oculant::platform::CurrentThreadId(), mine);
    EXPECT_NE(other, mine);
}

// The module of a test's code is the test executable.
TEST(PlatformPathTest, ThisModuleOfATestIsItsExecutable) {
    const NativePath folder = Oculant::platform::ThisModuleFolder();
    // Must hold before back() is called, which is undefined on an empty string.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), Oculant::platform::kPathSeparator);
#if defined(_WIN32)
    // The module's folder ends in a separator and the executable's folder does not, so one is
    // added before comparing.
    EXPECT_EQ(folder, ExecutableFolder().native() + Oculant::platform::kPathSeparator);
#else
    // Named by the command that started it, which may differ from the
    // system's own name for the file.
    std::error_code error;
    // Compares the folders themselves and not their spelling. With an error object it returns
    // false on failure instead of throwing, and the message is then printed.
    EXPECT_TRUE(std::filesystem::equivalent(folder, ExecutableFolder(), error))
        << folder << " " << error.message();
#endif
}

// The name becomes part of the test's name, so it must be unique in the table and free of spaces
// and punctuation.
struct FullPathCase {
    const char* name;
    NativePath path;
    bool full;
};

void PrintTo(const FullPathCase& c, std::ostream* os) { *os << c.name; }

class PlatformFullPathTest : public ::testing::TestWithParam<FullPathCase> {};

TEST_P(PlatformFullPathTest, TellsAPathThatNeedsNoFolderToStartFrom) {
    EXPECT_EQ(Oculant::platform::IsFullPath(GetParam().path), GetParam().full);
}

#if defined(_WIN32)
// A drive letter is not enough: "C:SyUIris.dll" starts from the current folder of drive C, and a
// single leading backslash starts from the current drive. Either could name a different file after
// a change of folder, so neither is full.
const FullPathCase kFullPaths[] = {
    {"drive_root", L"C:\\sdk\\SyUIris.dll", true},
    {"drive_root_slash", L"d:/sdk", true},
    {"share", L"\\\\server\\share\\SyUIris.dll", true},
    {"device", L"\\\\?\\C:\\SyUIris.dll", true},
    {"drive_relative", L"C:SyUIris.dll", false},
    {"root_of_the_current_drive", L"\\sdk\\SyUIris.dll", false},
    {"relative", L"sdk\\SyUIris.dll", false},
    {"bare_name", L"SyUIris.dll", false},
    {"empty", L"", false},
};
#else
// On POSIX the leading slash alone decides.
const FullPathCase kFullPaths[] = {
    {"root", "/opt/sdk/SyUIris.so", true},
    {"relative", "sdk/SyUIris.so", false},
    {"bare_name", "SyUIris.so", false},
    {"empty", "", false},
};
#endif

INSTANTIATE_TEST_SUITE_P(Paths, PlatformFullPathTest, ::testing::ValuesIn(kFullPaths),
                         [](const ::testing::TestParamInfo<FullPathCase>& info) {
                             return std::string(info.param.name);
                         });

// Where the strict conversion refuses text, this one keeps what it can.
TEST(PlatformPathTest, Utf8TextIsAPathWhateverItHolds) {
    // The byte 0xFF occurs nowhere in valid UTF-8. The z after it is no hex digit, so the escape
    // ends where it should.
    const std::string broken = "a\xFFz";
#if defined(_WIN32)
    // The bad byte becomes U+FFFD and its neighbours survive, while the strict conversion below
    // gives nothing at all.
    EXPECT_EQ(Oculant::platform::FromUtf8(broken), NativePath(L"a\uFFFDz"));
    EXPECT_FALSE(Oculant::platform::PathFromUtf8(broken).has_value());
    EXPECT_EQ(Oculant::platform::FromUtf8("\xC5\x81\xC3\xB3"), NativePath(L"\u0141\u00F3"));
#else
    // A POSIX path is plain bytes, so the text passes through unchanged, bad byte included.
    EXPECT_EQ(Oculant::platform::FromUtf8(broken), broken);
#endif
    EXPECT_EQ(Oculant::platform::FromUtf8(""), NativePath());
}

// Kept at file level because Describe is handed over as a plain function and cannot carry state of
// its own.
Oculant::platform::LoadFailure g_failure;
int g_described = 0;

std::string Describe(const Oculant::platform::LoadFailure& failure) {
    // Copied so that the test can examine the failure after the load has returned.
    g_failure = failure;
    ++g_described;
    return "in the caller's words";
}

TEST(PlatformLibraryTest, AMissingLibraryIsDescribedInTheCallersWords) {
    // The counter is shared by the tests in this process, so each starts it at zero.
    g_described = 0;
    const NativePath missing = (ExecutableFolder() / "no-such-library.dll").native();
    std::string error;
    EXPECT_EQ(Oculant::platform::LoadLibraryAt(missing, error, &Describe), nullptr);
    // The callback runs once per failed load, and its return value becomes the whole error text.
    EXPECT_EQ(g_described, 1);
    EXPECT_EQ(error, "in the caller's words");
#if defined(_WIN32)
    // Windows reports a failure by number and leaves the reason empty. Elsewhere the number is 0
    // and the reason holds the loader's own message, which names the file.
    EXPECT_EQ(g_failure.code, 126u) << "ERROR_MOD_NOT_FOUND";
    EXPECT_FALSE(g_failure.reason.has_value());
#else
    EXPECT_EQ(g_failure.code, 0u);
    // Guards the dereference on the next line.
    ASSERT_TRUE(g_failure.reason.has_value());
    EXPECT_NE(g_failure.reason->find("no-such-library.dll"), std::string::npos) << *g_failure.reason;
#endif
}

TEST(PlatformLibraryTest, ALoadedLibrarysFunctionsAreFoundByName) {
    g_described = 0;
    const NativePath camera = (ExecutableFolder() / OCULANT_CAMERA_PATH).native();
    std::string error;
    void* library = Oculant::platform::LoadLibraryAt(camera, error, &Describe);
    ASSERT_NE(library, nullptr) << error;
    // A successful load neither asks for a description nor writes to the error text.
    EXPECT_EQ(g_described, 0);
    EXPECT_TRUE(error.empty());
    EXPECT_NE(Oculant::platform::FindSymbol(library, "Sykean_InitIris"), nullptr);
    // An unknown name gives null, so callers can test for a function before they use it.
    EXPECT_EQ(Oculant::platform::FindSymbol(library, "Sykean_NoSuchOperation"), nullptr);
}

} // namespace
