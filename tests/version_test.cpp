// Oculant.dll carries the project's version, product name and description,
// as Windows reads them from its version resource.
#include "test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Loads the DLL's version resource anew for each test. A failed assertion in SetUp keeps the test
// body from running, so the tests can rely on a filled block.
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

    // A string the resource lacks comes back empty, so the comparison fails with both texts shown
    // instead of reading through a null pointer.
    std::wstring Text(const wchar_t* name) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(m_block.data(), query.c_str(), &value, &length) || length == 0) {
            return std::wstring();
        }
        // The length counts the terminating null: "Oculant" is reported as 8 and 7 characters are
        // kept.
        return std::wstring(static_cast<const wchar_t*>(value), length - 1);
    }

    // VerQueryValueW returns pointers into this block, so it must stay unchanged while they are in
    // use; Text copies what it finds.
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
    // MAKELONG takes the low word first, so the minor number precedes the major. Version 1.2.3
    // gives 0x00010002 here and 0x00030000 below, where the fourth part is held at 0.
    const DWORD high = MAKELONG(OCULANT_VERSION_MINOR, OCULANT_VERSION_MAJOR);
    const DWORD low = MAKELONG(0, OCULANT_VERSION_PATCH);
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
    // The version strings must equal the same project version that the numeric fields are checked
    // against, so the two forms cannot drift apart.
    EXPECT_EQ(Text(L"FileVersion"), Widen(OCULANT_VERSION));
    EXPECT_EQ(Text(L"ProductVersion"), Widen(OCULANT_VERSION));
}

} // namespace
