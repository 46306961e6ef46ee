// The platform's conversions of a native path to the C interface's UTF-8 and
// UTF-16, on every text a folder name can hold, characters or not.
#include "hex_text.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

using Oculant::platform::NativePath;

struct TextCase {
    const char* name;
    // The native text: bytes on POSIX, UTF-16 units on Windows.
    NativePath native;
    std::string utf8;
    std::u16string utf16;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class PlatformTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PlatformTextTest, Utf8AndUtf16OfTheNativeText) {
    const TextCase& c = GetParam();
    const std::string utf8 = Oculant::platform::Utf8Of(c.native);
    EXPECT_EQ(utf8, c.utf8) << "expected " << Hex(c.utf8) << "\n     got " << Hex(utf8);
    const std::u16string utf16 = Oculant::platform::Utf16Of(c.native);
    EXPECT_EQ(utf16, c.utf16) << "expected " << Hex(c.utf16) << "\n     got " << Hex(utf16);
}

#if defined(_WIN32)
// The units are the path: UTF-16 as they are; in UTF-8 a unit that encodes
// no character becomes U+FFFD, and the rest stays whole.
const TextCase kTexts[] = {
    {"empty", L"", "", u""},
    {"latin", L"C:\\\u0141\u00F3d\u017A", "C:\\\xC5\x81\xC3\xB3\x64\xC5\xBA", u"C:\\\u0141\u00F3d\u017A"},
    {"pair", L"a\xD83D\xDE00z", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
    {"lone_high_surrogate", L"a\xD800z", "a\xEF\xBF\xBDz", u"a\xD800z"},
    {"lone_low_surrogate", L"a\xDC00z", "a\xEF\xBF\xBDz", u"a\xDC00z"},
    {"high_surrogate_last", L"a\xDBFF", "a\xEF\xBF\xBD", u"a\xDBFF"},
    {"pair_reversed", L"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD", u"\xDE00\xD83D"},
};
#else
// The bytes are the path: UTF-8 as they are; in UTF-16 a byte that starts
// no well-formed sequence becomes U+FFFD, and the rest stays whole.
const TextCase kTexts[] = {
    {"empty", "", "", u""},
    {"latin", "/\xC5\x81\xC3\xB3\x64\xC5\xBA", "/\xC5\x81\xC3\xB3\x64\xC5\xBA", u"/\u0141\u00F3d\u017A"},
    {"first_beyond_the_bmp", "a\xF0\x90\x80\x80z", "a\xF0\x90\x80\x80z", u"a\U00010000z"},
    {"emoji", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"last_character", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"byte_that_starts_nothing", "a\xFFz", "a\xFFz", u"a\uFFFDz"},
    {"sequence_cut_short", "\xF0\x9F\x98", "\xF0\x9F\x98", u"\uFFFD\uFFFD\uFFFD"},
    {"overlong", "\xC0\xAF", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"encoded_surrogate", "\xED\xA0\x80", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"beyond_the_last_character", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
};
#endif

INSTANTIATE_TEST_SUITE_P(Texts, PlatformTextTest, ::testing::ValuesIn(kTexts),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
