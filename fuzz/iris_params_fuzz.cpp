// Fuzzes the iris parameter document with arbitrary client-key bytes. For
// every key the text must parse, with a strict parser of its own that shares
// nothing with the writer, into exactly the 28 string members in byte order
// of their names, with the key back byte for byte, no whitespace outside the
// key, and the length 621 plus the key's written length.
#include "params/ParamDocuments.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "iris document check failed: %s\n", what);
    std::abort();
}

// A JSON string as the writer may write it: only the escapes it uses,
// \u only for bytes below 0x20, no raw control byte.
bool ParseString(const std::string& text, std::size_t& at, std::string& out) {
    if (at >= text.size() || text[at] != '"') {
        return false;
    }
    for (++at; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == '"') {
            ++at;
            return true;
        }
        if (c < 0x20) {
            return false;
        }
        if (c != '\\') {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (++at >= text.size()) {
            return false;
        }
        switch (text[at]) {
        case '"':
            out.push_back('"');
            break;
        case '\\':
            out.push_back('\\');
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'u': {
            if (at + 4 >= text.size() || text.compare(at + 1, 2, "00") != 0) {
                return false;
            }
            unsigned value = 0;
            for (std::size_t i = at + 3; i <= at + 4; ++i) {
                const char h = text[i];
                const bool digit = h >= '0' && h <= '9';
                const bool upper = h >= 'A' && h <= 'F';
                if (!digit && !upper) {
                    return false; // upper-case hexadecimal only
                }
                value = value * 16 + static_cast<unsigned>(digit ? h - '0' : h - 'A' + 10);
            }
            if (value >= 0x20) {
                return false;
            }
            out.push_back(static_cast<char>(value));
            at += 4;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

// {"name":"value",...} with nothing between the tokens.
bool ParseFlatObject(const std::string& text, std::vector<std::pair<std::string, std::string>>& members) {
    std::size_t at = 0;
    if (text.empty() || text[at++] != '{') {
        return false;
    }
    for (;;) {
        std::string name;
        std::string value;
        if (!ParseString(text, at, name) || at >= text.size() || text[at++] != ':' ||
            !ParseString(text, at, value)) {
            return false;
        }
        members.emplace_back(std::move(name), std::move(value));
        if (at >= text.size()) {
            return false;
        }
        const char next = text[at++];
        if (next == '}') {
            return at == text.size();
        }
        if (next != ',') {
            return false;
        }
    }
}

std::size_t WrittenLength(const std::string& key) {
    std::size_t length = 0;
    for (const char ch : key) {
        const auto c = static_cast<unsigned char>(ch);
        const bool shortEscape =
            c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
        length += shortEscape ? 2 : c < 0x20 ? 6 : 1;
    }
    return length;
}

// Written out again rather than taken from the library: the check must not
// trust the code it checks.
const std::vector<std::pair<std::string, std::string>>& FixedMembers() {
    static const std::vector<std::pair<std::string, std::string>> members = {
        {"blur_set", "60"},
        {"client_id", "*"},
        {"client_key", ""},
        {"create_image_dir", "1"},
        {"disable_enroll_result_voice", "0"},
        {"disable_match_distance_voice", "0"},
        {"disable_match_failed_voice", "0"},
        {"enable_beauty", "0"},
        {"enroll_iris_count_1step", "2"},
        {"enroll_steps", "1"},
        {"image_qac_type", "1"},
        {"iris_enroll_timeout", "20"},
        {"iris_match_timeout", "15"},
        {"iris_supple_strength", "50"},
        {"log", "1"},
        {"match_steps", "1"},
        {"max_select_frame", "6"},
        {"play_voice", "1"},
        {"save_cacheraw", "1"},
        {"save_enroll_img", "1"},
        {"save_match_img", "1"},
        {"save_raw", "0"},
        {"step0_white_gain", "1"},
        {"white_strength", "240"},
        {"with_big_iris", "1"},
        {"with_i8_iris", "0"},
        {"with_iris_header", "0"},
        {"with_small_iris", "0"},
    };
    return members;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string key(reinterpret_cast<const char*>(data), size);
    const std::string text = Oculant::BuildIrisParams(key);

    if (text.size() != 621 + WrittenLength(key)) {
        Fail("length is not 621 plus the key's written length");
    }
    std::vector<std::pair<std::string, std::string>> members;
    if (!ParseFlatObject(text, members)) {
        Fail("not a compact flat object of strings");
    }
    const auto& fixed = FixedMembers();
    if (members.size() != fixed.size()) {
        Fail("not 28 members");
    }
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        if (members[i].first != fixed[i].first) {
            Fail("names out of order or unexpected");
        }
        const std::string& expected = fixed[i].first == "client_key" ? key : fixed[i].second;
        if (members[i].second != expected) {
            Fail(fixed[i].first == "client_key" ? "key not returned byte for byte" : "fixed value changed");
        }
    }
    return 0;
}
