// The client key kept out of the trace: its value replaced wherever the
// iris document carries it, the rest of the document left byte for byte.
#include "trace/Trace.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace oculant::trace {
namespace {

// Reads a flat JSON object of string values, as the SDK's documents are,
// and finds the spans of the client key's values. Any other text fails: the
// key's place in it is not known for sure.
class FlatObject {
  public:
    explicit FlatObject(std::string_view text) : m_text(text) {}

    // The [begin, end) spans of every "client_key" member's value, quotes
    // included; nothing when the text is not a flat object of strings.
    bool KeySpans(std::vector<std::pair<std::size_t, std::size_t>>& spans) {
        SkipSpace();
        if (!Take('{')) {
            return false;
        }
        SkipSpace();
        if (!Take('}')) {
            for (;;) {
                std::string name;
                if (!String(&name)) {
                    return false;
                }
                SkipSpace();
                if (!Take(':')) {
                    return false;
                }
                SkipSpace();
                const std::size_t begin = m_at;
                if (!String(nullptr)) {
                    return false;
                }
                if (name == "client_key") {
                    spans.emplace_back(begin, m_at);
                }
                SkipSpace();
                if (Take('}')) {
                    break;
                }
                if (!Take(',')) {
                    return false;
                }
                SkipSpace();
            }
        }
        SkipSpace();
        return m_at == m_text.size();
    }

  private:
    bool Take(char c) {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    void SkipSpace() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' ||
                                        m_text[m_at] == '\r')) {
            ++m_at;
        }
    }

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    // A JSON string; its decoded text in `decoded` when given. A \u escape
    // beyond ASCII is kept as a mark that no ASCII name equals.
    bool String(std::string* decoded) {
        if (!Take('"')) {
            return false;
        }
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"') {
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                Append(decoded, c);
                continue;
            }
            if (m_at == m_text.size()) {
                return false;
            }
            const char escape = m_text[m_at++];
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                Append(decoded, escape);
                break;
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                Append(decoded, '\x01');
                break;
            case 'u': {
                int code = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = m_at < m_text.size() ? HexDigit(m_text[m_at]) : -1;
                    if (digit < 0) {
                        return false;
                    }
                    code = code * 16 + digit;
                    ++m_at;
                }
                Append(decoded, code < 0x80 ? static_cast<char>(code) : '\x01');
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    static void Append(std::string* decoded, char c) {
        if (decoded != nullptr) {
            decoded->push_back(c);
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

std::string RedactClientKey(std::string_view document) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    if (!FlatObject(document).KeySpans(spans)) {
        return kRedacted;
    }
    std::string redacted;
    std::size_t copied = 0;
    for (const auto& [begin, end] : spans) {
        redacted.append(document.substr(copied, begin - copied));
        redacted.append("\"").append(kRedacted).append("\"");
        copied = end;
    }
    redacted.append(document.substr(copied));
    return redacted;
}

} // namespace oculant::trace
