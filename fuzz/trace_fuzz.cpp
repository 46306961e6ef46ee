// Fuzzes the SDK trace's reader, and the client key's redaction on the same
// bytes. Whatever the input, the reader must stay inside it, and either
// refuse it with a one-line reason or give a trace that holds together:
// calls numbered 0, 1, 2, ..., each with the arguments its operation takes,
// and that reads back the same once written again. Redacting a redacted
// document changes nothing.
#include "trace/Trace.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace trace = oculant::trace;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "trace check failed: %s\n", what);
    std::abort();
}

bool SameImages(const std::vector<trace::Image>& a, const std::vector<trace::Image>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].file != b[i].file || a[i].present != b[i].present || a[i].size != b[i].size ||
            a[i].sha256 != b[i].sha256 || a[i].copy != b[i].copy) {
            return false;
        }
    }
    return true;
}

bool Same(const trace::Trace& a, const trace::Trace& b) {
    if (a.recorder != b.recorder || a.calls.size() != b.calls.size() ||
        a.completions.size() != b.completions.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.calls.size(); ++i) {
        const trace::Call& x = a.calls[i];
        const trace::Call& y = b.calls[i];
        if (x.n != y.n || x.t != y.t || x.thread != y.thread || x.op != y.op || x.args != y.args ||
            x.result != y.result || x.duration != y.duration || x.returned != y.returned) {
            return false;
        }
    }
    for (std::size_t i = 0; i < a.completions.size(); ++i) {
        const trace::Completion& x = a.completions[i];
        const trace::Completion& y = b.completions[i];
        if (x.t != y.t || x.thread != y.thread || x.both != y.both || x.status != y.status ||
            x.enroll != y.enroll || x.delay != y.delay || x.after != y.after ||
            !SameImages(x.images, y.images)) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size: a read past its end is a read
    // outside the allocation.
    const std::vector<char> bytes(data, data + size);
    const std::string_view text(bytes.data(), bytes.size());

    const std::string redacted = trace::RedactClientKey(text);
    if (trace::RedactClientKey(redacted) != redacted) {
        Fail("redacting a redacted document changed it");
    }

    trace::Trace read;
    std::string error;
    if (!trace::Read(text, read, error)) {
        if (error.empty() || error.find('\n') != std::string::npos) {
            Fail("a refusal without a one-line reason");
        }
        return 0;
    }
    if (!error.empty()) {
        Fail("a reason given for a trace read");
    }
    for (std::size_t i = 0; i < read.calls.size(); ++i) {
        const trace::Call& call = read.calls[i];
        if (call.n != static_cast<long long>(i)) {
            Fail("calls not numbered in order");
        }
        if (!trace::ArgsMatch(call.op, call.args)) {
            Fail("a call's arguments do not fit its operation");
        }
        if (trace::Describe(call.op, call.args).find('\n') != std::string::npos) {
            Fail("a call described on more than one line");
        }
    }
    std::string written = trace::HeaderLine(read.recorder);
    for (const trace::Call& call : read.calls) {
        written += trace::EnterLine(call);
        if (call.returned) {
            written += trace::CallLine(call);
        }
    }
    for (const trace::Completion& completion : read.completions) {
        written += trace::CompletionLine(completion);
    }
    trace::Trace again;
    if (!trace::Read(written, again, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        Fail("a trace read, written again, is refused");
    }
    if (!Same(read, again)) {
        Fail("a trace read, written again, reads otherwise");
    }
    return 0;
}
