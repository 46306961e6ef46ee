// The version a host compares: OCULANT_MAKE_VERSION orders versions as they
// were released, the headers' version is the project's and the loaded
// library's the same. On Windows, Oculant.dll carries the project's
// version, product name and description, as Windows reads them from its
// version resource.
#include "oculant_c.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include "test_support.h"

#include <windows.h>

#include <string>
#include <vector>
#endif

namespace {

// A version as the macro makes it, by its three parts.
struct Version {
    int major;
    int minor;
    int patch;
    int Number() const { return OCULANT_MAKE_VERSION(major, minor, patch); }
};

TEST(VersionNumberTest, OrdersVersionsAsTheyWereReleased) {
    // Each pair: a release, then one that came after it.
    const struct {
        Version earlier;
        Version later;
    } cases[] = {
        {{0, 2, 0}, {0, 2, 1}}, {{0, 2, 99}, {0, 3, 0}}, {{0, 9, 0}, {0, 10, 0}},  {{0, 99, 99}, {1, 0, 0}},
        {{1, 0, 0}, {1, 0, 1}}, {{1, 9, 9}, {1, 10, 0}}, {{1, 99, 99}, {2, 0, 0}}, {{9, 0, 0}, {10, 0, 0}},
        {{0, 0, 0}, {0, 0, 1}}, {{2, 0, 0}, {2, 0, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.earlier.major << '.' << c.earlier.minor << '.' << c.earlier.patch << " before "
                     << c.later.major << '.' << c.later.minor << '.' << c.later.patch);
        EXPECT_LT(c.earlier.Number(), c.later.Number());
        EXPECT_EQ(c.earlier.Number(),
                  OCULANT_MAKE_VERSION(c.earlier.major, c.earlier.minor, c.earlier.patch));
    }
}

TEST(VersionNumberTest, TakesExpressionsAndServesThePreprocessor) {
    // Each argument is taken whole, not cut by the operators around it.
    EXPECT_EQ(OCULANT_MAKE_VERSION(1 + 1, 2 + 1, 4 + 1), 20305);
    EXPECT_EQ(OCULANT_MAKE_VERSION(2, 0, 0) / OCULANT_MAKE_VERSION(1, 1, 1), 1);
#if OCULANT_VERSION < OCULANT_MAKE_VERSION(0, 0, 0) ||                                                       \
    OCULANT_MAKE_VERSION(0, 3, 0) <= OCULANT_MAKE_VERSION(0, 2, 9)
    ADD_FAILURE() << "the preprocessor orders the versions otherwise";
#endif
    // What the major part of a version number is, for the check a host
    // makes of the loaded library's.
    EXPECT_EQ(OCULANT_MAKE_VERSION(3, 99, 99) / OCULANT_MAKE_VERSION(1, 0, 0), 3);
}

TEST(VersionNumberTest, TheHeadersVersionIsTheProjectsAndTheLoadedLibrarysTheSame) {
    EXPECT_EQ(OCULANT_VERSION_MAJOR, OCULANT_PROJECT_VERSION_MAJOR);
    EXPECT_EQ(OCULANT_VERSION_MINOR, OCULANT_PROJECT_VERSION_MINOR);
    EXPECT_EQ(OCULANT_VERSION_PATCH, OCULANT_PROJECT_VERSION_PATCH);
    EXPECT_STREQ(OCULANT_VERSION_STRING, OCULANT_PROJECT_VERSION);
    EXPECT_EQ(OCULANT_VERSION,
              OCULANT_MAKE_VERSION(OCULANT_VERSION_MAJOR, OCULANT_VERSION_MINOR, OCULANT_VERSION_PATCH));
    EXPECT_EQ(OCULANT_VERSION, OCULANT_VERSION_NUMBER);
    EXPECT_EQ(oculant_version(), OCULANT_VERSION);
    EXPECT_STREQ(oculant_version_string(), OCULANT_VERSION_STRING);
}

#if defined(_WIN32)

class VersionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::wstring dll = (ExecutableFolder() / "Oculant.dll").wstring();
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeW(dll.c_str(), &handle);
        ASSERT_GT(size, 0u) << "no version resource, error " << GetLastError();
        m_block.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(dll.c_str(), 0, size, m_block.data()));
    }

    std::wstring Text(const wchar_t* name) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(m_block.data(), query.c_str(), &value, &length) || length == 0) {
            return std::wstring();
        }
        return std::wstring(static_cast<const wchar_t*>(value), length - 1);
    }

    std::vector<unsigned char> m_block;
};

std::wstring Widen(const char* text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

TEST_F(VersionTest, FixedVersionsAreTheProjectVersion) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(m_block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const DWORD high = MAKELONG(OCULANT_PROJECT_VERSION_MINOR, OCULANT_PROJECT_VERSION_MAJOR);
    const DWORD low = MAKELONG(0, OCULANT_PROJECT_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(VersionTest, NamesTheProductAndItsVersion) {
    EXPECT_EQ(Text(L"ProductName"), L"Oculant");
    EXPECT_EQ(Text(L"FileDescription"), L"Oculant iris enrollment capture");
    EXPECT_EQ(Text(L"OriginalFilename"), L"Oculant.dll");
    EXPECT_EQ(Text(L"FileVersion"), Widen(OCULANT_PROJECT_VERSION));
    EXPECT_EQ(Text(L"ProductVersion"), Widen(OCULANT_PROJECT_VERSION));
}

#endif

} // namespace
