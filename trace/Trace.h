// The SDK trace: what the recorder writes, one JSON object per line, and
// what the simulated camera's replay reads back. docs/recording.md
// describes every field; this header is its one definition in code.
#ifndef OCULANT_TRACE_TRACE_H
#define OCULANT_TRACE_TRACE_H

#include "SdkOperations.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oculant::trace {

// The first line names the format and its version; a reader refuses any
// other version.
constexpr const char* kFormat = "oculant-sdk-trace";
constexpr int kVersion = 1;
// The largest image a trace may record, in bytes: a camera's BMP is a few
// hundred kilobytes, and a replay writes what the trace says.
constexpr long long kMaxImageSize = 64LL * 1024 * 1024;
// What the iris document's client key is written as.
constexpr const char* kRedacted = "<redacted>";
// The SDK's ten operations, by their exported names.
#define OCULANT_TRACE_OPERATION(Name, Parameters, Arguments, Kinds) OCULANT_SDK_EXPORTED_NAME(Name),
constexpr const char* kOperations[] = {OCULANT_SDK_OPERATIONS(OCULANT_TRACE_OPERATION)};
#undef OCULANT_TRACE_OPERATION

enum class ArgKind { Int, Text, Handler };

// One argument of a call: an integer, a text (its bytes, or a null pointer)
// or a completion handler (set or null).
struct Arg {
    ArgKind kind = ArgKind::Int;
    long long value = 0; // Int: the value; Handler: 1 set, 0 null
    bool isNull = false; // Text: a null pointer
    std::string text;    // Text: the bytes, the client key redacted

    static Arg Int(long long v);
    static Arg Text(const char* bytes); // nullptr: a null pointer
    static Arg Handler(bool set);
    bool operator==(const Arg& other) const;
    bool operator!=(const Arg& other) const { return !(*this == other); }
};

// One call of an operation: its "enter" line written as it enters, its
// "call" line when it returns.
struct Call {
    long long n = 0;               // the calls' order of entry, from 0
    long long t = 0;               // microseconds from the recording's start to its entry
    unsigned long long thread = 0; // the calling thread's id
    std::string op;                // one of kOperations
    std::vector<Arg> args;         // as ArgsMatch(op, ...) requires
    int result = 0;                // what it returned
    long long duration = 0;        // microseconds from entry to return
    // False for a call that had not returned when the trace ended (a stuck
    // call, its host gone): it has its "enter" line alone, and no result or
    // duration.
    bool returned = true;
};

// An image file as the recorder found it when a completion arrived.
struct Image {
    std::string file;     // its name in the images folder
    bool present = false; // false: no such file (size and hash then unset)
    long long size = 0;   // bytes
    std::string sha256;   // 64 lower-case hexadecimal digits
    std::string copy;     // the copy's file name beside the trace, or empty
};

// One completion handler call, written before the host's handler runs.
struct Completion {
    long long t = 0;
    unsigned long long thread = 0;
    bool both = false;               // through the both-eye handler; else the single-eye one
    int status = 0;                  // the handler's fifth argument
    std::optional<long long> enroll; // n of the latest enroll call entered before it, if any
    long long delay = 0;             // microseconds from that call's entry (else the start) to it
    // n of the latest call of any operation entered before it, if any: a
    // completion may be that call's doing (a stop's, a close's), so a replay
    // delivers it only after that call.
    std::optional<long long> after;
    std::vector<Image> images; // the files of that call's eyes (both when none)
};

struct Trace {
    std::string recorder;                // who wrote it, as the first line says
    std::vector<Call> calls;             // by n: 0, 1, 2, ...
    std::vector<Completion> completions; // in the order they were written
};

// Strict reading. False, with `error` a one-line reason naming the line
// ("line 3: ..."), for anything but a well-formed trace of kVersion: an
// unknown version, a line that is not one JSON object, a field missing,
// unknown, of the wrong type or out of range, calls whose n are not 0, 1, 2,
// ..., arguments that do not fit their operation, an unfinished last line.
bool Read(std::string_view text, Trace& out, std::string& error);

// The lines as the recorder writes them, each ending in a line feed.
std::string HeaderLine(std::string_view recorder);
std::string EnterLine(const Call& call); // n, t, thread, op and args
std::string CallLine(const Call& call);
std::string CompletionLine(const Completion& completion);

// Whether `args` are the arguments `op` takes, by count and kind.
bool ArgsMatch(std::string_view op, const std::vector<Arg>& args);

// An iris document with the value of every "client_key" member replaced by
// kRedacted, the rest byte for byte. A text that is not a JSON object of
// string values (whose key could not be found for sure) becomes kRedacted
// whole.
std::string RedactClientKey(std::string_view document);

// "Sykean_EnrollBothIris(\"123\")": a call as one line of standard error
// names it.
std::string Describe(std::string_view op, const std::vector<Arg>& args);

// SHA-256 of the bytes, as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const void* data, std::size_t size);

} // namespace oculant::trace

#endif
