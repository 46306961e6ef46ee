// The parameter documents, byte for byte, and how they reach the camera.

#include "SyUIrisSim.h"
#include "operator_access.h"
#include "params/ParamDocuments.h"
#include "sim_calls.h"
#include "test_allocator.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

using Oculant::BuildCameraParams;
using Oculant::BuildIrisParams;
using Oculant::C308Operator;
using Oculant::ParamMember;

namespace {

// Expected text kept apart from the library's own tables, so a changed name, value or order there
// shows up as a mismatch here. Members without a setting are sent as empty strings and not left
// out.
const std::string kCameraText =
    R"({"camera_backlight":"200","camera_brightness":"","camera_contrast":"","camera_exposure_auto":"",)"
    R"("camera_exposure_manual_val":"","camera_gain":"","camera_gamma":"","camera_hue":"","camera_id":"sy308",)"
    R"("camera_saturation":"","camera_sharpness":""})";

// The iris text around its client key.
const std::string kIrisBeforeKey = R"({"blur_set":"60","client_id":"*","client_key":")";
// Opens with the quote that closes the client key, so the key must be joined between the two
// halves already escaped. A raw quote in it would end the value early.
const std::string kIrisAfterKey =
    R"(","create_image_dir":"1","disable_enroll_result_voice":"0","disable_match_distance_voice":"0",)"
    R"("disable_match_failed_voice":"0","enable_beauty":"0","enroll_iris_count_1step":"2","enroll_steps":"1",)"
    R"("image_qac_type":"1","iris_enroll_timeout":"20","iris_match_timeout":"15","iris_supple_strength":"50",)"
    R"("log":"1","match_steps":"1","max_select_frame":"6","play_voice":"1","save_cacheraw":"1",)"
    R"("save_enroll_img":"1","save_match_img":"1","save_raw":"0","step0_white_gain":"1","white_strength":"240",)"
    R"("with_big_iris":"1","with_i8_iris":"0","with_iris_header":"0","with_small_iris":"0"})";

// Takes the key as it should appear in the document, not as the caller supplied it. A key holding
// one quote is passed here as a backslash and a quote.
std::string IrisText(const std::string& writtenKey) { return kIrisBeforeKey + writtenKey + kIrisAfterKey; }

// Sets or clears the client-key setting for one test.
class ClientKey {
  public:
    // A null value unsets the variable, while an empty string is handed on as a value of its own.
    explicit ClientKey(const char* value) { SetEnv(Oculant::kClientKeyVariable, value); }
    // Unsets the variable and does not put back what it held before. Tests that expect the default
    // key depend on it being unset once the guard's scope ends, so the guard must be a named
    // local: a temporary would clear the setting at the end of its own statement.
    ~ClientKey() { SetEnv(Oculant::kClientKeyVariable, nullptr); }
    // A copy's destructor would clear the setting while the first guard is still meant to hold it.
    ClientKey(const ClientKey&) = delete;
    ClientKey& operator=(const ClientKey&) = delete;
};

// True when `a` comes strictly before `b`, byte by byte as unsigned values,
// a prefix first.
bool ByteOrderBefore(const char* a, const char* b) {
    // The loop ends at the first difference or when both strings end together. If one string ends
    // first, its zero byte differs from the other's byte and is the smaller, so neither pointer
    // runs past its terminator. For "ab" and "abc" the third step compares 0 with 'c' and gives
    // true; equal strings give false.
    for (;; ++a, ++b) {
        const auto ca = static_cast<unsigned char>(*a);
        const auto cb = static_cast<unsigned char>(*b);
        if (ca != cb || ca == 0) {
            return ca < cb;
        }
    }
}

struct OrderCase {
    const char* a;
    const char* b;
    bool before;
};

TEST(ByteOrderTest, ComparesUnsignedBytesAPrefixFirst) {
    // The pairs with bytes from 0x80 up fail if the comparison uses a signed char, where 0x80
    // would be negative and sort before 'z'. "Z", "_" and "a" are 0x5A, 0x5F and 0x61, so an
    // underscore falls between the two letter cases.
    const OrderCase cases[] = {
        {"a", "b", true},
        {"b", "a", false},
        {"a", "a", false},
        {"ab", "abc", true},
        {"abc", "ab", false},
        {"", "a", true},
        {"z", "\x80", true},
        {"\x80", "z", false},
        {"\x7F", "\xFF", true},
        {"Z", "_", true},
        {"_", "a", true},
        {"with_i8", "with_ir", true},
        {"camera_id", "camera_hue", false},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(ByteOrderBefore(c.a, c.b), c.before)
            << ::testing::PrintToString(c.a) << " before " << ::testing::PrintToString(c.b);
    }
}

// A pointer and a count let one loop walk both member lists although their lengths differ. It owns
// nothing and points into the library's constants.
struct Table {
    const char* what;
    const ParamMember* members;
    std::size_t count;
};

const Table kTables[] = {{"camera", Oculant::kCameraMembers.data(), Oculant::kCameraMembers.size()},
                         {"iris", Oculant::kIrisMembers.data(), Oculant::kIrisMembers.size()}};

// The texts are written in the order the tables list their members.
TEST(ParamTablesTest, NamesStandInStrictlyIncreasingByteOrder) {
    for (const Table& table : kTables) {
        // Comparing neighbours is enough, since a strict order carries over from pair to pair; it
        // also rules out duplicate names. Starting at 1 keeps the index i - 1 valid and makes an
        // empty table pass without a comparison.
        for (std::size_t i = 1; i < table.count; ++i) {
            EXPECT_TRUE(ByteOrderBefore(table.members[i - 1].name, table.members[i].name))
                << table.what << ": \"" << table.members[i - 1].name << "\" then \"" << table.members[i].name
                << "\"";
        }
    }
}

// A build reserves room for each name as itself: a name must need no escape.
TEST(ParamTablesTest, NamesAreLowerCaseLettersDigitsAndUnderscores) {
    for (const Table& table : kTables) {
        for (std::size_t i = 0; i < table.count; ++i) {
            const std::string name = table.members[i].name;
            // Checked separately because an empty name holds no forbidden character and would pass
            // the search below.
            EXPECT_FALSE(name.empty()) << table.what << " member " << i;
            EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos)
                << table.what << ": " << name;
        }
    }
}

// What `build` allocates, the text it returns included.
template <class Build> std::uint64_t AllocationsOf(Build build) {
    // The count is read again while the returned text is still alive. The callable is already in
    // place before the first reading, so copying it is not counted.
    const std::uint64_t before = AllocationCount();
    const std::string text = build();
    return AllocationCount() - before;
}

// Each text is reserved once at its bound, the key escaped at worst
// included, and never grows past it.
TEST(ParamDocumentsTest, EachTextIsOneAllocationWhateverTheKey) {
    // Built byte by byte because the key includes a zero byte, at which a plain literal would be
    // cut. The counter is an int, as an unsigned char could never exceed 0xFF and the loop would
    // not end.
    std::string everyByte;
    for (int b = 0; b <= 0xFF; ++b) {
        everyByte.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(AllocationsOf([] { return BuildCameraParams(); }), 1u);
    EXPECT_EQ(AllocationsOf([] { return BuildIrisParams(); }), 1u) << "the default key";
    // The list and its strings are built before any measurement starts. The long keys press on the
    // bound: 4096 control bytes become six characters each, 24576 in all, while 4096 quotes become
    // 8192.
    for (const std::string& key :
         {std::string(), std::string("opal"), std::string(300, 'x'), everyByte, std::string(4096, '\x01'),
          std::string(4096, '"'), std::string(4096, '\0')}) {
        // The key is captured by reference, so no copy of it adds to the count.
        EXPECT_EQ(AllocationsOf([&key] { return BuildIrisParams(key); }), 1u)
            << key.size() << " bytes from " << static_cast<int>(key.empty() ? 0 : key[0]);
    }
}

TEST(ParamDocumentsTest, CameraTextIsFixedByteForByte) {
    // Checks the expected text itself, so that a slip in the literal above is noticed apart from a
    // fault in the build.
    EXPECT_EQ(kCameraText.size(), 244u);
    EXPECT_EQ(BuildCameraParams(), kCameraText);
    EXPECT_EQ(BuildCameraParams(), kCameraText) << "the same on every build";
}

TEST(ParamDocumentsTest, IrisTextWithTheDefaultKey) {
    // The fixed part, with nothing between the key's quotes. The four letters of "opal" bring it
    // to 625.
    EXPECT_EQ(IrisText("").size(), 621u);
    EXPECT_EQ(BuildIrisParams("opal"), IrisText("opal"));
    EXPECT_EQ(BuildIrisParams("opal").size(), 625u);
}

TEST(ParamDocumentsTest, NamesStandInByteOrder) {
    const std::string camera = BuildCameraParams();
    const std::string iris = BuildIrisParams("opal");
    // The quotes and the colon belong to the search, so a name is not found inside a longer name
    // or a value. Both positions are checked against npos, because npos is the largest size and a
    // missing second name would otherwise count as coming later.
    auto before = [](const std::string& text, const char* a, const char* b) {
        const std::size_t pa = text.find(std::string("\"") + a + "\":");
        const std::size_t pb = text.find(std::string("\"") + b + "\":");
        return pa != std::string::npos && pb != std::string::npos && pa < pb;
    };
    EXPECT_TRUE(before(camera, "camera_gain", "camera_gamma"));
    EXPECT_TRUE(before(camera, "camera_hue", "camera_id"));
    EXPECT_TRUE(before(iris, "iris_supple_strength", "log"));
    EXPECT_TRUE(before(iris, "log", "match_steps"));
    // The digit '8' (0x38) sorts before the letter 'r' (0x72), which puts with_i8_iris ahead of
    // with_iris_header.
    EXPECT_TRUE(before(iris, "with_big_iris", "with_i8_iris"));
    EXPECT_TRUE(before(iris, "with_i8_iris", "with_iris_header"));
    EXPECT_TRUE(before(iris, "with_iris_header", "with_small_iris"));
    // The searched text is 22 characters long, so in a document of 625 it must start at 603, with
    // nothing after the closing brace.
    EXPECT_EQ(iris.rfind("\"with_small_iris\":\"0\"}"), iris.size() - 22) << "the last member";
}

TEST(ParamDocumentsTest, EveryValueIsAStringAndNothingIsSpaced) {
    // The member counts are written out and not taken from the tables, so a member added or
    // dropped there fails here.
    const std::pair<std::string, std::size_t> documents[] = {{BuildCameraParams(), 11},
                                                             {BuildIrisParams("opal"), 28}};
    for (const auto& [text, members] : documents) {
        EXPECT_EQ(text.find_first_of(" \t\r\n"), std::string::npos) << text;
        EXPECT_EQ(text.front(), '{');
        EXPECT_EQ(text.back(), '}');
        EXPECT_EQ(text.find('\0'), std::string::npos);
        std::size_t colons = 0;
        std::size_t stringValues = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Counting colons counts members as long as no value contains one, which holds for
            // these documents and the key "opal".
            colons += text[i] == ':';
            // Matches the end of a name, the colon and the opening quote of its value. A bare
            // number would add a colon but no match, and the two counts would part. Near the end
            // of the text compare takes the characters that are left, so it stays in range.
            stringValues += text.compare(i, 3, "\":\"") == 0;
        }
        EXPECT_EQ(colons, members);
        EXPECT_EQ(stringValues, members) << "every value is a string";
    }
    EXPECT_NE(BuildIrisParams("opal").find(R"("iris_enroll_timeout":"20")"), std::string::npos);
    EXPECT_NE(BuildIrisParams("opal").find(R"("max_select_frame":"6")"), std::string::npos);
    EXPECT_NE(BuildCameraParams().find(R"("camera_hue":"")"), std::string::npos);
}

TEST(ParamDocumentsTest, LengthIs621PlusTheKeyWhenNothingNeedsEscaping) {
    // All 128 bytes from 0x80 up, which together are not valid UTF-8. They still pass through one
    // for one, giving a text of 621 + 128 = 749 bytes.
    std::string high;
    for (int b = 0x80; b <= 0xFF; ++b) {
        high.push_back(static_cast<char>(b));
    }
    for (const std::string& key : {std::string(), std::string("k"), std::string("opal"),
                                   std::string(300, 'x'), high, std::string("/\x7F")}) {
        EXPECT_EQ(BuildIrisParams(key).size(), 621 + key.size());
        EXPECT_EQ(BuildIrisParams(key), IrisText(key)) << "written as itself";
    }
}

// Both members are strings with a length, so a key that is a single zero byte can be held.
struct EscapeCase {
    std::string key;
    std::string written;
};

// GoogleTest calls this to show the parameter. Printing the key escaped keeps control bytes
// readable in a failure message.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.key); }

class KeyEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(KeyEscapeTest, KeyIsWrittenEscaped) {
    EXPECT_EQ(BuildIrisParams(GetParam().key), IrisText(GetParam().written));
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, KeyEscapeTest,
    ::testing::Values(EscapeCase{"\"", "\\\""}, EscapeCase{"\\", "\\\\"}, EscapeCase{"\b", "\\b"},
                      EscapeCase{"\t", "\\t"}, EscapeCase{"\n", "\\n"}, EscapeCase{"\f", "\\f"},
                      EscapeCase{"\r", "\\r"}, EscapeCase{"\x01", "\\u0001"}, EscapeCase{"\x1B", "\\u001B"},
                      EscapeCase{"\x1F", "\\u001F"}, EscapeCase{"\x0B", "\\u000B"},
                      EscapeCase{std::string(1, '\0'), "\\u0000"}, EscapeCase{"/", "/"},
                      EscapeCase{"\x7F", "\x7F"}, EscapeCase{"\x80", "\x80"},
                      EscapeCase{"\xE9\x7F\x2F", "\xE9\x7F\x2F"}, EscapeCase{"\xFF", "\xFF"},
                      EscapeCase{"a\"b\tc\x01", "a\\\"b\\tc\\u0001"}));

TEST(ClientKeySettingTest, UnsetGivesTheDefaultSetGivesItsBytesReadAtEachBuild) {
    EXPECT_EQ(BuildIrisParams(), IrisText("opal"));
    {
        const ClientKey key("k\"ey\x01");
        EXPECT_EQ(BuildIrisParams(), IrisText("k\\\"ey\\u0001"));
    }
    {
        // Set but empty is not the same as unset: the default does not step in, and the document
        // is 621 bytes long.
        const ClientKey key("");
        EXPECT_EQ(BuildIrisParams(), IrisText("")) << "an empty key is still sent";
    }
    // The guards are gone, so the default must return. A value remembered from an earlier build
    // would fail here.
    EXPECT_EQ(BuildIrisParams(), IrisText("opal"));
}

// One pair of simulated results and what the push must make of it. A result above zero lets the
// push go on, while zero or less stops it and sets the error code.
struct PushCase {
    int cameraResult;
    int irisResult; // 0 and unused when the camera call fails
    bool ok;
    int code; // the earlier code is 50003
    bool irisSent;
};

void PrintTo(const PushCase& c, std::ostream* os) {
    *os << "camera " << c.cameraResult << ", iris " << c.irisResult;
}

// A push as Init and a capture make it: on a bounded run's own thread.
bool Push(C308Operator& op) {
    // The operator and the call error are used on the run's thread while this thread waits.
    const Oculant::sdk::Outcome outcome =
        Oculant::sdk::RunBounded(std::chrono::seconds(30), nullptr, [&op](Oculant::sdk::Session& sdk) {
            Oculant::CallError call;
            return Oculant::C308OperatorAccess::PushParams(op, sdk, call);
        });
    // The value counts only if the run finished, so a push that outlasts thirty seconds is
    // reported as failed.
    return outcome.finished && outcome.value;
}

class PushParamsTest : public ::testing::TestWithParam<PushCase> {
  protected:
    // The simulator's state is shared by the whole process. The tests index the recorded calls
    // from 0, so the record has to start empty, and a result set for an iris call that was never
    // made must not reach a later test.
    void SetUp() override { SySim_Reset(); }
    void TearDown() override { SySim_Reset(); }
};

TEST_P(PushParamsTest, SendsBothDocumentsAndRecordsTheFailedCall) {
    const PushCase c = GetParam();
    C308Operator op;
    // A code recorded beforehand shows that a successful push leaves the last error alone: it must
    // still read 50003 afterwards.
    Oculant::C308OperatorAccess::RecordError(op, 50003);
    SySim_SetNextResult("Sykean_SetCameraParams", c.cameraResult);
    SySim_SetNextResult("Sykean_SetIrisParams", c.irisResult);

    EXPECT_EQ(Push(op), c.ok);
    EXPECT_EQ(op.ErrorCode(), c.code);

    const auto calls = RecordedCalls();
    // An assertion and not an expectation, since the lines below index into the calls.
    ASSERT_EQ(calls.size(), c.irisSent ? 2u : 1u);
    EXPECT_EQ(calls[0].name, "Sykean_SetCameraParams");
    EXPECT_EQ(calls[0].args[0].value, 0) << "a zero first argument, always";
    EXPECT_EQ(calls[0].Text(1), kCameraText);
    EXPECT_NE(calls[0].threadId, SySim_ThreadId()) << "from the run's thread, never the caller's";
    if (c.irisSent) {
        EXPECT_EQ(calls[1].name, "Sykean_SetIrisParams");
        EXPECT_EQ(calls[1].Text(0), IrisText("opal"));
        // Both documents go out within one run, hence from one thread.
        EXPECT_EQ(calls[1].threadId, calls[0].threadId);
    }
}

// A result of 0 carries no code and becomes IRIS_ERR_SDK_FAILED; a negative one gives its
// magnitude, so -5 becomes 5. INT_MIN has no positive counterpart in an int and becomes INT_MAX. A
// failed camera call keeps the iris document from being sent, and results above 1 count as success
// like 1.
INSTANTIATE_TEST_SUITE_P(SdkResults, PushParamsTest,
                         ::testing::Values(PushCase{0, 0, false, Oculant::IRIS_ERR_SDK_FAILED, false},
                                           PushCase{-5, 0, false, 5, false},
                                           PushCase{INT_MIN, 0, false, INT_MAX, false},
                                           PushCase{2, -3, false, 3, true},
                                           PushCase{1, 0, false, Oculant::IRIS_ERR_SDK_FAILED, true},
                                           PushCase{1, 1, true, 50003, true},
                                           PushCase{INT_MAX, 7, true, 50003, true}));

TEST(PushParamsKeyTest, SendsTheKeyTheSettingHoldsAtThatPush) {
    // This test does not use the fixture, so it resets the simulator itself before and after.
    SySim_Reset();
    C308Operator op;
    {
        // The key ends in a backslash and the letter t, not a tab, so the document must show the
        // backslash doubled.
        const ClientKey key("s3cr\\t");
        ASSERT_TRUE(Push(op));
    }
    ASSERT_TRUE(Push(op));
    const auto calls = RecordedCalls();
    // Two pushes of two calls each, so the iris documents are at 1 and 3.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].Text(0), IrisText("s3cr\\\\t"));
    EXPECT_EQ(calls[3].Text(0), IrisText("opal"));
    SySim_Reset();
}

} // namespace
