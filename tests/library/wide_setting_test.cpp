// The call bound's setting as a Windows host sets it, in UTF-16 units (C#
// and Python hosts do): units that encode no character are no digits, and a
// value holding one is no bound rather than no value.
#include "SyUIrisSim.h"
#include "hex_text.h"
#include "oculant_c.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr const wchar_t* kBoundVariable = L"OCULANT_SDK_CALL_TIMEOUT_MS";

TEST(WideSettingTest, ALoneSurrogateInTheCallBoundFailsTheCallAtOnce) {
    SySim_Reset();
    oculant_reader* reader = oculant_reader_create();
    ASSERT_NE(reader, nullptr);
    const std::wstring values[] = {L"\xD800", L"5000\xD800",
                                   L"\xDC00"
                                   L"5000",
                                   L"50\xDBFF"
                                   L"00"};
    for (const std::wstring& value : values) {
        SCOPED_TRACE(Hex(value));
        ASSERT_NE(SetEnvironmentVariableW(kBoundVariable, value.c_str()), 0);
        EXPECT_EQ(oculant_sdk_call_timeout_ms(), -1) << "read as a bound";
        const int before = SySim_CallCount();
        EXPECT_EQ(oculant_init(reader, 0), 0);
        EXPECT_EQ(oculant_last_error(reader), OCULANT_ERR_SETTING);
        EXPECT_EQ(SySim_CallCount(), before) << "an SDK call was made";
    }
    SetEnvironmentVariableW(kBoundVariable, nullptr);
    EXPECT_EQ(oculant_sdk_call_timeout_ms(), 30000);
    oculant_reader_destroy(reader);
    SySim_Reset();
}

} // namespace
