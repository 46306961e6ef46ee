// Writing and reading the trace's lines. Texts are written byte for byte,
// every byte outside printable ASCII as \u00XX, so that any bytes an SDK
// call was given read back as the same bytes.
#include "trace/Trace.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

namespace oculant::trace {
namespace {

// The operations' arguments, by kind, in order.
struct Signature {
    const char* op;
    std::vector<ArgKind> args;
};

const std::vector<Signature>& Signatures() {
    // The list's kinds, as ArgKind values in braces.
    constexpr ArgKind Int = ArgKind::Int;
    constexpr ArgKind Text = ArgKind::Text;
    constexpr ArgKind Handler = ArgKind::Handler;
#define OCULANT_TRACE_BRACED(...)                                                                            \
    { __VA_ARGS__ }
#define OCULANT_TRACE_SIGNATURE(Name, Parameters, Arguments, Kinds)                                          \
    {OCULANT_SDK_EXPORTED_NAME(Name), OCULANT_TRACE_BRACED Kinds},
    static const std::vector<Signature> signatures = {OCULANT_SDK_OPERATIONS(OCULANT_TRACE_SIGNATURE)};
#undef OCULANT_TRACE_SIGNATURE
#undef OCULANT_TRACE_BRACED
    return signatures;
}

const Signature* SignatureOf(std::string_view op) {
    for (const Signature& signature : Signatures()) {
        if (op == signature.op) {
            return &signature;
        }
    }
    return nullptr;
}

bool IsEnroll(std::string_view op) {
    return op == "Sykean_EnrollLeftIris" || op == "Sykean_EnrollRightIris" || op == "Sykean_EnrollBothIris";
}

void AppendQuoted(std::string& out, std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        }
    }
    out += '"';
}

// Text from the trace as an error shows it: quoted and escaped as the
// writer escapes, so that the error stays one line whatever the text holds.
std::string Quoted(std::string_view text) {
    std::string quoted;
    AppendQuoted(quoted, text);
    return quoted;
}

void AppendArg(std::string& out, const Arg& arg) {
    switch (arg.kind) {
    case ArgKind::Int:
        out += std::to_string(arg.value);
        break;
    case ArgKind::Text:
        if (arg.isNull) {
            out += "null";
        } else {
            AppendQuoted(out, arg.text);
        }
        break;
    case ArgKind::Handler:
        out += arg.value != 0 ? "true" : "false";
        break;
    }
}

void AppendMember(std::string& out, const char* name) {
    if (out.size() > 1) {
        out += ',';
    }
    AppendQuoted(out, name);
    out += ':';
}

void AppendInt(std::string& out, const char* name, long long value) {
    AppendMember(out, name);
    out += std::to_string(value);
}

void AppendImage(std::string& out, const Image& image) {
    std::string object = "{";
    AppendMember(object, "file");
    AppendQuoted(object, image.file);
    AppendMember(object, "size");
    object += image.present ? std::to_string(image.size) : "null";
    AppendMember(object, "sha256");
    if (image.present) {
        AppendQuoted(object, image.sha256);
    } else {
        object += "null";
    }
    AppendMember(object, "copy");
    if (image.present && !image.copy.empty()) {
        AppendQuoted(object, image.copy);
    } else {
        object += "null";
    }
    out += object + "}";
}

// ---- Reading ----

using Value = rapidjson::Value;

// One line's object, its members taken one by one; it fails on the first
// member missing, of the wrong kind or out of range, naming it.
class Fields {
  public:
    Fields(const Value& object, std::string& error) : m_object(object), m_error(error) {}

    // Every member named, each once, and no other.
    bool Exactly(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (!m_object.HasMember(name)) {
                return Fail(std::string("no \"") + name + "\" field");
            }
        }
        if (m_object.MemberCount() != names.size()) {
            for (const auto& member : m_object.GetObject()) {
                const std::string name(member.name.GetString(), member.name.GetStringLength());
                if (std::none_of(names.begin(), names.end(),
                                 [&](const char* known) { return name == known; })) {
                    return Fail("unknown field " + Quoted(name));
                }
            }
            return Fail("a field given twice");
        }
        return true;
    }

    bool Int(const char* name, long long low, long long high, long long& out) {
        const Value& value = (*this)[name];
        if (!value.IsInt64() || value.GetInt64() < low || value.GetInt64() > high) {
            return Fail(std::string("\"") + name + "\" is not an integer from " + std::to_string(low) +
                        " to " + std::to_string(high));
        }
        out = value.GetInt64();
        return true;
    }

    bool Int32(const char* name, int& out) {
        long long value = 0;
        if (!Int(name, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value)) {
            return false;
        }
        out = static_cast<int>(value);
        return true;
    }

    bool Unsigned(const char* name, unsigned long long& out) {
        const Value& value = (*this)[name];
        if (!value.IsUint64()) {
            return Fail(std::string("\"") + name + "\" is not an unsigned integer");
        }
        out = value.GetUint64();
        return true;
    }

    bool Text(const char* name, std::string& out) {
        return TextOf((*this)[name], std::string("\"") + name + "\"", out);
    }

    // The member, or null when there is none.
    const Value& operator[](const char* name) const {
        static const Value null;
        const auto member = m_object.FindMember(name);
        return member != m_object.MemberEnd() ? member->value : null;
    }

    bool Fail(const std::string& why) {
        m_error = why;
        return false;
    }

    // A JSON string's code points as bytes: each must be at most U+00FF, as
    // the writer's \u00XX escapes give them, and none may be NUL.
    // `label` names the value in an error.
    bool TextOf(const Value& value, const std::string& label, std::string& out) {
        if (!value.IsString()) {
            return Fail(label + " is not a text");
        }
        out.clear();
        const auto* at = reinterpret_cast<const unsigned char*>(value.GetString());
        const auto* const end = at + value.GetStringLength();
        while (at < end) {
            unsigned code = *at++;
            if (code >= 0x80) {
                // Validated UTF-8: a lead byte of C2 or C3 is U+0080 to U+00FF.
                if ((code != 0xc2 && code != 0xc3) || at == end) {
                    return Fail(label + " holds a character beyond U+00FF");
                }
                code = ((code & 0x1f) << 6) | (*at++ & 0x3f);
            }
            if (code == 0) {
                return Fail(label + " holds a NUL");
            }
            out.push_back(static_cast<char>(code));
        }
        return true;
    }

  private:
    const Value& m_object;
    std::string& m_error;
};

// Numbers (counts, and times in microseconds) up to 10^13, about 115 days:
// beyond any session, and far from overflowing a clock that adds them.
constexpr long long kMaxTime = 10'000'000'000'000LL;

bool ReadArgs(Fields& fields, const std::string& op, std::vector<Arg>& args) {
    const Signature* signature = SignatureOf(op);
    if (signature == nullptr) {
        return fields.Fail("\"op\" is not one of the SDK's operations: " + Quoted(op));
    }
    const Value& list = fields["args"];
    if (!list.IsArray() || list.Size() != signature->args.size()) {
        return fields.Fail("\"args\" is not a list of the " + std::to_string(signature->args.size()) +
                           " arguments " + op + " takes");
    }
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        const Value& value = list[i];
        const std::string which = "argument " + std::to_string(i + 1);
        switch (signature->args[i]) {
        case ArgKind::Int:
            if (!value.IsInt64()) {
                return fields.Fail(which + " is not an integer");
            }
            args.push_back(Arg::Int(value.GetInt64()));
            break;
        case ArgKind::Text: {
            if (value.IsNull()) {
                args.push_back(Arg::Text(nullptr));
                break;
            }
            Arg arg = Arg::Text("");
            if (!fields.TextOf(value, which, arg.text)) {
                return false;
            }
            args.push_back(std::move(arg));
            break;
        }
        case ArgKind::Handler:
            if (!value.IsBool()) {
                return fields.Fail(which + " is not true or false");
            }
            args.push_back(Arg::Handler(value.GetBool()));
            break;
        }
    }
    return true;
}

bool IsFileName(const std::string& name) {
    // A name of 255 UTF-16 units, as a Windows folder holds, is up to 765
    // bytes of UTF-8.
    return !name.empty() && name.size() <= 765 && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string::npos;
}

bool IsSha256(const std::string& hex) {
    return hex.size() == 64 && std::all_of(hex.begin(), hex.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool ReadImage(const Value& value, Image& image, std::string& error) {
    if (!value.IsObject()) {
        error = "an image is not an object";
        return false;
    }
    Fields fields(value, error);
    if (!fields.Exactly({"file", "size", "sha256", "copy"}) || !fields.Text("file", image.file)) {
        return false;
    }
    if (image.file != "enroll_left_irisimage_step0.bmp" && image.file != "enroll_right_irisimage_step0.bmp") {
        return fields.Fail("\"file\" is not one of the two image names: " + Quoted(image.file));
    }
    image.present = !fields["size"].IsNull();
    if (!image.present) {
        if (!fields["sha256"].IsNull() || !fields["copy"].IsNull()) {
            return fields.Fail("an absent image has a hash or a copy");
        }
        return true;
    }
    if (!fields.Int("size", 0, kMaxImageSize, image.size) || !fields.Text("sha256", image.sha256)) {
        return false;
    }
    if (!IsSha256(image.sha256)) {
        return fields.Fail("\"sha256\" is not 64 lower-case hexadecimal digits");
    }
    if (fields["copy"].IsNull()) {
        return true;
    }
    if (!fields.Text("copy", image.copy)) {
        return false;
    }
    if (!IsFileName(image.copy)) {
        return fields.Fail("\"copy\" is not a file name beside the trace: " + Quoted(image.copy));
    }
    return true;
}

// The format and the version first: a later version may have other fields.
bool ReadHeader(const Value& object, Trace& out, std::string& error) {
    Fields fields(object, error);
    std::string format;
    long long version = 0;
    if (!object.HasMember("format") || !fields.Text("format", format) || format != kFormat) {
        return fields.Fail(std::string("not a trace: the first line's \"format\" is not \"") + kFormat +
                           "\"");
    }
    if (!object.HasMember("version") || !fields.Int("version", 0, kMaxTime, version)) {
        return fields.Fail("the first line has no version");
    }
    if (version != kVersion) {
        return fields.Fail("version " + std::to_string(version) +
                           " is not known (this reader reads version " + std::to_string(kVersion) + ")");
    }
    return fields.Exactly({"format", "version", "recorder"}) && fields.Text("recorder", out.recorder);
}

// A call's "enter" line (`entered`) or its "call" line.
bool ReadCall(Fields& fields, bool entered, Trace& out, std::vector<Call>& enters) {
    Call call;
    const bool read = entered
                          ? fields.Exactly({"event", "n", "t", "thread", "op", "args"})
                          : fields.Exactly({"event", "n", "t", "thread", "op", "args", "result", "duration"});
    if (!read || !fields.Int("n", 0, kMaxTime, call.n) || !fields.Int("t", 0, kMaxTime, call.t) ||
        !fields.Unsigned("thread", call.thread) || !fields.Text("op", call.op) ||
        !ReadArgs(fields, call.op, call.args)) {
        return false;
    }
    if (entered) {
        call.returned = false;
        enters.push_back(std::move(call));
        return true;
    }
    if (!fields.Int32("result", call.result) || !fields.Int("duration", 0, kMaxTime, call.duration)) {
        return false;
    }
    out.calls.push_back(std::move(call));
    return true;
}

bool ReadCompletion(Fields& fields, Trace& out, std::string& error) {
    Completion completion;
    std::string kind;
    if (!fields.Exactly({"event", "t", "thread", "kind", "status", "enroll", "delay", "after", "images"}) ||
        !fields.Int("t", 0, kMaxTime, completion.t) || !fields.Unsigned("thread", completion.thread) ||
        !fields.Text("kind", kind) || !fields.Int32("status", completion.status) ||
        !fields.Int("delay", 0, kMaxTime, completion.delay)) {
        return false;
    }
    if (kind != "both" && kind != "single") {
        return fields.Fail("\"kind\" is neither \"both\" nor \"single\"");
    }
    completion.both = kind == "both";
    if (!fields["enroll"].IsNull()) {
        long long enroll = 0;
        if (!fields.Int("enroll", 0, kMaxTime, enroll)) {
            return false;
        }
        completion.enroll = enroll;
    }
    if (!fields["after"].IsNull()) {
        long long after = 0;
        if (!fields.Int("after", 0, kMaxTime, after)) {
            return false;
        }
        completion.after = after;
    }
    if (completion.enroll && (!completion.after || *completion.after < *completion.enroll)) {
        return fields.Fail("\"after\" is not a call at or after its enroll call");
    }
    const Value& images = fields["images"];
    if (!images.IsArray() || images.Size() > 2) {
        return fields.Fail("\"images\" is not a list of at most two images");
    }
    for (const Value& value : images.GetArray()) {
        Image image;
        if (!ReadImage(value, image, error)) {
            return false;
        }
        completion.images.push_back(std::move(image));
    }
    out.completions.push_back(std::move(completion));
    return true;
}

bool ReadEvent(const Value& object, Trace& out, std::vector<Call>& enters, std::string& error) {
    Fields fields(object, error);
    if (!object.HasMember("event")) {
        return fields.Fail("no \"event\" field");
    }
    std::string event;
    if (!fields.Text("event", event)) {
        return false;
    }
    if (event == "call" || event == "enter") {
        return ReadCall(fields, event == "enter", out, enters);
    }
    if (event == "completion") {
        return ReadCompletion(fields, out, error);
    }
    return fields.Fail("unknown event " + Quoted(event));
}

// The calls by n, which must be 0, 1, 2, ... each once; each completion's
// enroll call one that is there and is an enroll call.
bool CheckOrder(Trace& out, std::vector<Call>& enters, std::string& error) {
    const auto byNumber = [](const Call& a, const Call& b) { return a.n < b.n; };
    std::stable_sort(out.calls.begin(), out.calls.end(), byNumber);
    std::stable_sort(enters.begin(), enters.end(), byNumber);
    // Each call's enter line names the call its call line does; a call with
    // its enter line alone had not returned.
    for (std::size_t i = 0; i < enters.size(); ++i) {
        const Call& entered = enters[i];
        if (i > 0 && enters[i - 1].n == entered.n) {
            error = "call " + std::to_string(entered.n) + " entered twice";
            return false;
        }
        const auto returned = std::lower_bound(out.calls.begin(), out.calls.end(), entered, byNumber);
        if (returned == out.calls.end() || returned->n != entered.n) {
            continue;
        }
        if (returned->op != entered.op || returned->args != entered.args || returned->t != entered.t ||
            returned->thread != entered.thread) {
            error = "call " + std::to_string(entered.n) + " entered as another call than it returned";
            return false;
        }
        enters[i].returned = true;
    }
    for (Call& entered : enters) {
        if (!entered.returned) {
            out.calls.push_back(std::move(entered));
        }
    }
    std::stable_sort(out.calls.begin(), out.calls.end(), byNumber);
    for (std::size_t i = 0; i < out.calls.size(); ++i) {
        if (out.calls[i].n != static_cast<long long>(i)) {
            error = "the calls' numbers are not 0 to " + std::to_string(out.calls.size() - 1) +
                    " each once: call " + std::to_string(out.calls[i].n) + " is at place " +
                    std::to_string(i);
            return false;
        }
    }
    for (std::size_t i = 0; i < out.completions.size(); ++i) {
        const std::optional<long long> enroll = out.completions[i].enroll;
        if (enroll && (*enroll >= static_cast<long long>(out.calls.size()) ||
                       !IsEnroll(out.calls[static_cast<std::size_t>(*enroll)].op))) {
            error = "completion " + std::to_string(i) + " names call " + std::to_string(*enroll) +
                    ", which is not an enroll call of the trace";
            return false;
        }
        const std::optional<long long> after = out.completions[i].after;
        if (after && *after >= static_cast<long long>(out.calls.size())) {
            error = "completion " + std::to_string(i) + " comes after call " + std::to_string(*after) +
                    ", which is not in the trace";
            return false;
        }
    }
    return true;
}

} // namespace

Arg Arg::Int(long long v) {
    Arg arg;
    arg.value = v;
    return arg;
}

Arg Arg::Text(const char* bytes) {
    Arg arg;
    arg.kind = ArgKind::Text;
    arg.isNull = bytes == nullptr;
    if (bytes != nullptr) {
        arg.text = bytes;
    }
    return arg;
}

Arg Arg::Handler(bool set) {
    Arg arg;
    arg.kind = ArgKind::Handler;
    arg.value = set ? 1 : 0;
    return arg;
}

bool Arg::operator==(const Arg& other) const {
    return kind == other.kind && value == other.value && isNull == other.isNull && text == other.text;
}

std::string HeaderLine(std::string_view recorder) {
    std::string line = "{";
    AppendMember(line, "format");
    AppendQuoted(line, kFormat);
    AppendInt(line, "version", kVersion);
    AppendMember(line, "recorder");
    AppendQuoted(line, recorder);
    return line + "}\n";
}

namespace {

// The members both lines of a call begin with.
std::string CallStart(const char* event, const Call& call) {
    std::string line = "{";
    AppendMember(line, "event");
    AppendQuoted(line, event);
    AppendInt(line, "n", call.n);
    AppendInt(line, "t", call.t);
    AppendMember(line, "thread");
    line += std::to_string(call.thread);
    AppendMember(line, "op");
    AppendQuoted(line, call.op);
    AppendMember(line, "args");
    line += '[';
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        AppendArg(line, call.args[i]);
    }
    return line + ']';
}

} // namespace

std::string EnterLine(const Call& call) { return CallStart("enter", call) + "}\n"; }

std::string CallLine(const Call& call) {
    std::string line = CallStart("call", call);
    AppendInt(line, "result", call.result);
    AppendInt(line, "duration", call.duration);
    return line + "}\n";
}

std::string CompletionLine(const Completion& completion) {
    std::string line = "{";
    AppendMember(line, "event");
    AppendQuoted(line, "completion");
    AppendInt(line, "t", completion.t);
    AppendMember(line, "thread");
    line += std::to_string(completion.thread);
    AppendMember(line, "kind");
    AppendQuoted(line, completion.both ? "both" : "single");
    AppendInt(line, "status", completion.status);
    AppendMember(line, "enroll");
    line += completion.enroll ? std::to_string(*completion.enroll) : "null";
    AppendInt(line, "delay", completion.delay);
    AppendMember(line, "after");
    line += completion.after ? std::to_string(*completion.after) : "null";
    AppendMember(line, "images");
    line += '[';
    for (std::size_t i = 0; i < completion.images.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        AppendImage(line, completion.images[i]);
    }
    line += ']';
    return line + "}\n";
}

bool ArgsMatch(std::string_view op, const std::vector<Arg>& args) {
    const Signature* signature = SignatureOf(op);
    return signature != nullptr && signature->args.size() == args.size() &&
           std::equal(args.begin(), args.end(), signature->args.begin(),
                      [](const Arg& arg, ArgKind kind) { return arg.kind == kind; });
}

std::string Describe(std::string_view op, const std::vector<Arg>& args) {
    std::string text(op);
    text += '(';
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        const Arg& arg = args[i];
        if (arg.kind == ArgKind::Handler) {
            text += arg.value != 0 ? "handler" : "NULL";
        } else if (arg.kind == ArgKind::Text && arg.isNull) {
            text += "NULL";
        } else {
            AppendArg(text, arg);
        }
    }
    return text + ')';
}

bool Read(std::string_view text, Trace& out, std::string& error) {
    out = Trace{};
    if (text.empty()) {
        error = "the file is empty: no first line";
        return false;
    }
    std::vector<Call> enters;
    std::size_t at = 0;
    for (long long number = 1; at < text.size(); ++number) {
        const std::size_t end = text.find('\n', at);
        const std::string where = "line " + std::to_string(number) + ": ";
        if (end == std::string_view::npos) {
            error = where + "unfinished (no line feed): the trace was cut short";
            return false;
        }
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        rapidjson::Document document;
        document.Parse<rapidjson::kParseValidateEncodingFlag>(line.data(), line.size());
        if (document.HasParseError()) {
            error = where + "not JSON: " + rapidjson::GetParseError_En(document.GetParseError()) +
                    " at byte " + std::to_string(document.GetErrorOffset() + 1);
            return false;
        }
        if (!document.IsObject()) {
            error = where + "not a JSON object";
            return false;
        }
        std::string why;
        const bool read =
            number == 1 ? ReadHeader(document, out, why) : ReadEvent(document, out, enters, why);
        if (!read) {
            error = where + why;
            return false;
        }
    }
    return CheckOrder(out, enters, error);
}

} // namespace oculant::trace
