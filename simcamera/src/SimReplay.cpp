/*
 * Answers the host's calls from a recorded trace. Load reads the trace and has Prepare turn it
 * into a list of calls, hanging each completion on the latest call recorded before it, or on the
 * replay's start. Take then compares each incoming call with the one at m_next and, on a match,
 * returns its result and the completions it releases, timed by Due. A trace that cannot be read,
 * or a first call that differs, settles the answer to all later calls until Load or End starts
 * over.
 */
#include "SimReplay.h"

#include "SimCamera.h"
#include "SimPlatform.h"

#include <cstdio>
#include <map>
#include <utility>

namespace sim {
namespace {

namespace trace = oculant::trace;

// Puts a received argument into the form the trace stores, so that Take can compare the two lists
// with a plain !=.
trace::Arg TraceArg(const char* op, const Arg& arg) {
    switch (arg.kind) {
    case SYSIM_ARG_TEXT: {
        if (arg.isNull) {
            return trace::Arg::Text(nullptr);
        }
        // The recorder keeps the iris document's client key out of its
        // trace: what it wrote is compared with what it would write.
        if (std::string_view(op) == "Sykean_SetIrisParams") {
            return trace::Arg::Text(trace::RedactClientKey(arg.text).c_str());
        }
        return trace::Arg::Text(arg.text.c_str());
    }
    case SYSIM_ARG_HANDLER:
        // Reduced to set or not set: a function's address can change from run to run and would not
        // match the recording.
        return trace::Arg::Handler(arg.value != 0);
    default:
        return trace::Arg::Int(arg.value);
    }
}

// One line whatever it names: a control byte of a path or of a trace's
// reason is shown as \xNN.
void WriteLine(const std::string& line) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text = "SyUIris (simulated): ";
    for (const char c : line) {
        // Where char is signed, a UTF-8 byte from 0x80 up would be negative, pass the test below
        // and be escaped; as unsigned it goes through unchanged. A newline, 0x0A, becomes \x0a.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
            text += "\\x";
            text += kDigits[byte >> 4];
            text += kDigits[byte & 0x0F];
        } else {
            text += c;
        }
    }
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace

bool Replay::Load(const std::string& path) {
    End();
    // Set before anything can fail, and left set on failure, so that calls still reach Take and
    // get SYSIM_RESULT_BAD_TRACE.
    m_active = true;
    // Prepare finds the image copies beside m_path and Report names it, so it must be set before
    // either runs.
    m_path = path;
    // Whatever the trace holds, the host's call gets a result, not an
    // exception.
    try {
        std::string text;
        if (!platform::ReadWholeFile(path, text)) {
            m_error = "the file cannot be read";
        } else {
            // The return value is not looked at: m_error alone decides below, so a failure in
            // Prepare has to leave its reason there.
            Prepare(text, m_error);
        }
    } catch (...) {
        m_calls.clear();
        m_fromStart.clear();
        m_error = "out of memory reading it";
    }
    if (!m_error.empty()) {
        // Prepare may have stopped halfway; what it had built by then is dropped.
        m_calls.clear();
        m_fromStart.clear();
        Report(m_error);
        return false;
    }
    return true;
}

// Forgets the trace and the position in it. m_reported stays, since its lines are counted for the
// whole process.
void Replay::End() {
    m_active = false;
    m_path.clear();
    m_error.clear();
    m_offTrack = false;
    m_next = 0;
    m_calls.clear();
    m_entries.clear();
    m_fromStart.clear();
}

bool Replay::Prepare(const std::string& text, std::string& error) {
    trace::Trace recorded;
    if (!trace::Read(text, recorded, error)) {
        return false;
    }
    for (const trace::Call& call : recorded.calls) {
        Call replayed;
        replayed.op = call.op;
        replayed.described = trace::Describe(call.op, call.args);
        replayed.args = call.args;
        replayed.result = call.result;
        replayed.duration = call.duration;
        replayed.returned = call.returned;
        replayed.t = call.t;
        m_calls.push_back(std::move(replayed));
    }
    // Each copy read once, however many completions name it.
    std::map<std::string, std::shared_ptr<const std::string>> copies;
    for (const trace::Completion& completion : recorded.completions) {
        auto replayed = std::make_shared<ReplayCompletion>();
        replayed->both = completion.both;
        replayed->status = completion.status;
        for (const trace::Image& image : completion.images) {
            // Read strictly, the trace names one of the two images, a size
            // within trace::kMaxImageSize and a copy by a name beside it.
            ReplayImage file;
            file.file = image.file;
            file.present = image.present;
            file.size = image.size;
            // An image that is present but names no copy keeps a null `copy` and just its recorded
            // size.
            if (image.present && !image.copy.empty()) {
                auto& copy = copies[image.copy];
                if (!copy) {
                    std::string bytes;
                    if (!platform::ReadWholeFile(platform::Beside(m_path, image.copy), bytes)) {
                        error = "copy \"" + image.copy + "\" cannot be read";
                        return false;
                    }
                    copy = std::make_shared<const std::string>(std::move(bytes));
                }
                // Checked for each image that names the copy, not once per file, because each
                // entry records its own hash and size.
                const std::string hash = trace::Sha256Hex(copy->data(), copy->size());
                if (hash != image.sha256 || static_cast<long long>(copy->size()) != image.size) {
                    error = "copy \"" + image.copy + "\" has SHA-256 " + hash + " and " +
                            std::to_string(copy->size()) + " bytes, the trace records " + image.sha256 +
                            " and " + std::to_string(image.size);
                    return false;
                }
                file.copy = copy;
            }
            replayed->images.push_back(std::move(file));
        }
        // Read strictly: the enroll call and the latest call are the trace's.
        Owed owed;
        // Left unset, the delay counts from the replay's start instead.
        if (completion.enroll) {
            owed.enroll = static_cast<std::size_t>(*completion.enroll);
        }
        owed.delay = completion.delay;
        owed.completion = std::move(replayed);
        if (!completion.after) {
            m_fromStart.push_back(std::move(owed));
            continue;
        }
        Call& latest = m_calls[static_cast<std::size_t>(*completion.after)];
        // With the call recorded at 5000 and the completion at 5200, the gap is 200. A completion
        // stamped earlier than its call gets 0.
        owed.gap = std::max(0LL, completion.t - latest.t);
        latest.completions.push_back(std::move(owed));
    }
    // Taking a call allocates nothing.
    m_entries.reserve(m_calls.size());
    return true;
}

Replay::Step Replay::Take(const char* op, const std::vector<Arg>& args, Clock::time_point entry) {
    Step step;
    if (!m_error.empty()) {
        step.result = SYSIM_RESULT_BAD_TRACE;
        return step;
    }
    // The answer for each early return from here on; a match replaces it.
    step.result = SYSIM_RESULT_REPLAY_MISMATCH;
    if (m_offTrack) {
        return step;
    }
    std::vector<trace::Arg> received;
    received.reserve(args.size());
    for (const Arg& arg : args) {
        received.push_back(TraceArg(op, arg));
    }
    const std::size_t n = m_next;
    if (n >= m_calls.size() || m_calls[n].op != op || m_calls[n].args != received) {
        // Stays set, so later calls fail without a comparison and the difference is written once.
        // m_next does not move.
        m_offTrack = true;
        const std::string expected = n < m_calls.size() ? m_calls[n].described : "the trace's end";
        WriteLine("replay of " + m_path + ": call " + std::to_string(n) + " differs: expected " + expected +
                  ", got " + trace::Describe(op, received));
        return step;
    }
    ++m_next;
    const Call& call = m_calls[n];
    step.played = true;
    step.result = call.result;
    step.duration = std::chrono::microseconds(call.duration);
    if (!call.returned) {
        // The trace has no result for it.
        step.forever = true;
        step.result = SYSIM_RESULT_REPLAY_MISMATCH;
    }
    // Pushed before Due runs, since a completion may belong to this very call: one for call 3
    // reads m_entries[3]. One push per matched call keeps the index equal to the call's number.
    m_entries.push_back(entry);
    if (n == 0) {
        m_start = entry;
        // Their gap is still 0, so the delay alone sets their time. m_start has to be set before
        // Due reads it.
        for (const Owed& owed : m_fromStart) {
            step.completions.push_back({Due(owed, m_start), owed.completion});
        }
    }
    for (const Owed& owed : call.completions) {
        step.completions.push_back({Due(owed, entry), owed.completion});
    }
    return step;
}

Replay::Clock::time_point Replay::Due(const Owed& owed, Clock::time_point latestEntry) const {
    const Clock::time_point from = owed.enroll ? m_entries[*owed.enroll] : m_start;
    // The later of two times. Say the enroll call came in at 0 with a delay of 3000, and the
    // latest call at 2900 with a gap of 500: the completion is due at 3400, not 3000. A host
    // slower than the recorded one thus still sees the completion after that call.
    return std::max(from + std::chrono::microseconds(owed.delay),
                    latestEntry + std::chrono::microseconds(owed.gap));
}

// Once per trace and reason in the process: a host that calls on and on
// gets one line.
void Replay::Report(const std::string& reason) {
    if (!m_reported.insert(m_path + "\n" + reason).second) {
        return;
    }
    WriteLine("replay of " + m_path + ": cannot read the trace: " + reason + "; each call returns " +
              std::to_string(SYSIM_RESULT_BAD_TRACE));
}

} // namespace sim
