#include "Recorder.h"

#include "RecorderPlatform.h"
#include "common/ImageDir.h"
#include "trace/Trace.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace oculant::recorder {

namespace {

using Clock = std::chrono::steady_clock;
using trace::Arg;

enum class Eyes { Left, Right, Both };

// One recording: from Start to End or the next Start. Calls hold a reference
// to it while they run, so that neither ends one under them.
struct Session {
    Sdk real;
    Options options;
    Oculant::platform::NativePath imagesFolder;
    Clock::time_point start;
    std::unique_ptr<platform::TraceFile> file; // null: calls are only forwarded

    std::mutex writing; // one line at a time, in the order written
    std::atomic<long long> nextCall{0};

    // The latest enroll call entered: its n is taken under the same lock,
    // so it is also the enroll call of the highest n.
    std::mutex enrolling;
    std::optional<long long> enroll;
    Clock::time_point enrollEntry;
    Eyes enrollEyes = Eyes::Both;

    // Completions one at a time, so that their index is their order in the
    // trace.
    std::mutex completing;
    long long completions = 0;

    long long Micros(Clock::time_point at) const {
        return std::chrono::duration_cast<std::chrono::microseconds>(at - start).count();
    }

    void Write(const std::string& line) {
        std::lock_guard<std::mutex> lock(writing);
        // A line that cannot be written is lost; the host's call goes on.
        (void)file->Write(line);
    }
};

// The recording, never destroyed: an SDK's thread may still complete into
// it while the process exits.
std::shared_ptr<Session>& SessionSlot() {
    static std::shared_ptr<Session>& slot = *std::make_unique<std::shared_ptr<Session>>().release();
    return slot;
}
// The host's handlers, which the recorder's own call. Kept apart from the
// recording: the real SDK holds the recorder's handler whatever recording
// runs.
std::atomic<Sykean_EnrollCallBack> g_bothHandler{nullptr};
std::atomic<Sykean_EnrollCallBack> g_singleHandler{nullptr};

std::shared_ptr<Session> Current() { return std::atomic_load(&SessionSlot()); }

// A call as it entered: what its line needs when it returns.
struct Entry {
    trace::Call call;
    Clock::time_point at;
};

template <class MakeArgs>
std::optional<Entry> Enter(Session& session, const char* op, MakeArgs makeArgs, std::optional<Eyes> eyes) {
    try {
        Entry entry;
        entry.call.op = op;
        entry.call.thread = platform::CurrentThreadId();
        entry.call.args = makeArgs();
        if (eyes) {
            std::lock_guard<std::mutex> lock(session.enrolling);
            entry.at = Clock::now();
            entry.call.n = session.nextCall++;
            session.enroll = entry.call.n;
            session.enrollEntry = entry.at;
            session.enrollEyes = *eyes;
        } else {
            entry.at = Clock::now();
            entry.call.n = session.nextCall++;
        }
        entry.call.t = session.Micros(entry.at);
        return entry;
    } catch (...) {
        // Out of memory: the call goes unrecorded, and is forwarded all the
        // same.
        return std::nullopt;
    }
}

void Leave(Session& session, Entry& entry, int result) {
    try {
        entry.call.result = result;
        entry.call.duration =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - entry.at).count();
        session.Write(trace::CallLine(entry.call));
    } catch (...) {
    }
}

// Forwards one call, recording it when a trace is written.
template <class MakeArgs, class Forward>
int Recorded(const char* op, MakeArgs makeArgs, Forward forward, std::optional<Eyes> eyes = std::nullopt) {
    const std::shared_ptr<Session> session = Current();
    if (session == nullptr) {
        return kNoRealSdk;
    }
    if (session->file == nullptr) {
        return forward(session->real);
    }
    std::optional<Entry> entry = Enter(*session, op, makeArgs, eyes);
    if (entry) {
        // Written before the call is made: a call that never returns, its
        // host ended while it was stuck, is in the trace all the same.
        try {
            session->Write(trace::EnterLine(entry->call));
        } catch (...) {
        }
    }
    const int result = forward(session->real);
    if (entry) {
        Leave(*session, *entry, result);
    }
    return result;
}

std::vector<Arg> NoArgs() { return {}; }

// An image file as found: its record, and the bytes hashed.
struct Looked {
    trace::Image image;
    std::string bytes;
};

Looked Look(Session& session, const char* name) {
    Looked looked;
    looked.image.file = name;
    const std::filesystem::path file(session.imagesFolder + Oculant::platform::FromAscii(name));
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return looked;
    }
    looked.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        looked.bytes.clear();
        return looked;
    }
    looked.image.present = true;
    looked.image.size = static_cast<long long>(looked.bytes.size());
    looked.image.sha256 = trace::Sha256Hex(looked.bytes.data(), looked.bytes.size());
    return looked;
}

// The bytes hashed, not the file again: the SDK may save the next
// enrollment's over it meanwhile.
void Copy(Session& session, Looked& looked, const char* side, long long index) {
    const std::filesystem::path traceFile(session.options.trace);
    std::filesystem::path copyName = traceFile.filename();
    copyName += "." + std::to_string(index) + "." + side + ".bmp";
    std::ofstream out(traceFile.parent_path() / copyName, std::ios::binary | std::ios::trunc);
    out.write(looked.bytes.data(), static_cast<std::streamsize>(looked.bytes.size()));
    out.close();
    if (out) {
        looked.image.copy = copyName.u8string();
    }
}

// The latest enroll call entered, and the moment it was read at.
struct Latest {
    std::optional<long long> enroll;
    Eyes eyes = Eyes::Both;
    Clock::time_point from; // its entry, or the recording's start
    Clock::time_point now;
    std::optional<long long> after; // the latest call of any operation
};

// Read under the lock an enroll call takes its number and entry under: the
// enroll call it names entered before `now`.
Latest ReadLatest(Session& session) {
    std::lock_guard<std::mutex> lock(session.enrolling);
    Latest latest;
    latest.now = Clock::now();
    latest.enroll = session.enroll;
    latest.from = session.enroll ? session.enrollEntry : session.start;
    latest.eyes = session.enroll ? session.enrollEyes : Eyes::Both;
    if (const long long entered = session.nextCall.load(); entered > 0) {
        latest.after = entered - 1;
    }
    return latest;
}

void WriteCompletion(Session& session, bool both, int status) {
    try {
        trace::Completion completion;
        completion.thread = platform::CurrentThreadId();
        completion.both = both;
        completion.status = status;
        std::lock_guard<std::mutex> lock(session.completing);
        const long long index = session.completions++;
        // Its moment is when the host is about to see it, after its images
        // were read: the calls the host made meanwhile came before it, and a
        // replay delivers it after them (the latest of them may also be its
        // cause: a stop's, a close's completion). Its enroll call is the
        // latest at that moment; should another have entered while the
        // images were read, that one's images are read instead.
        Latest latest = ReadLatest(session);
        std::vector<Looked> images;
        for (int reads = 0; reads < 3; ++reads) {
            images.clear();
            if (latest.eyes != Eyes::Right) {
                images.push_back(Look(session, Oculant::kLeftImageName));
            }
            if (latest.eyes != Eyes::Left) {
                images.push_back(Look(session, Oculant::kRightImageName));
            }
            const Latest then = ReadLatest(session);
            const bool same = then.enroll == latest.enroll;
            latest = then;
            if (same) {
                break;
            }
        }
        completion.t = session.Micros(latest.now);
        completion.enroll = latest.enroll;
        completion.delay =
            std::chrono::duration_cast<std::chrono::microseconds>(latest.now - latest.from).count();
        completion.after = latest.after;
        for (Looked& looked : images) {
            if (session.options.copyImages && looked.image.present) {
                const bool left = looked.image.file == Oculant::kLeftImageName;
                Copy(session, looked, left ? "left" : "right", index);
            }
            completion.images.push_back(std::move(looked.image));
        }
        session.Write(trace::CompletionLine(completion));
    } catch (...) {
    }
}

// The handler the real SDK calls: the completion's line first, then the
// host's own handler with the same arguments, its result returned.
template <bool kBoth>
int OnCompletion(void* context, const unsigned char* image, int length, int step, int status) {
    if (const std::shared_ptr<Session> session = Current(); session != nullptr && session->file != nullptr) {
        WriteCompletion(*session, kBoth, status);
    }
    const Sykean_EnrollCallBack host = (kBoth ? g_bothHandler : g_singleHandler).load();
    return host != nullptr ? host(context, image, length, step, status) : 0;
}

template <bool kBoth> int Register(const char* op, Sykean_EnrollCallBack handler) {
    std::atomic<Sykean_EnrollCallBack>& slot = kBoth ? g_bothHandler : g_singleHandler;
    // Kept before the SDK has it, so that a completion right after finds it;
    // a refused registration leaves the SDK's earlier one, and so the host's.
    const Sykean_EnrollCallBack earlier = slot.exchange(handler);
    const int result = Recorded(
        op, [&] { return std::vector<Arg>{Arg::Handler(handler != nullptr)}; },
        [&](const Sdk& real) {
            const Sykean_EnrollCallBack mine = handler != nullptr ? &OnCompletion<kBoth> : nullptr;
            return kBoth ? real.SetEnrollBothCallBack(mine) : real.SetEnrollSingleCallBack(mine);
        });
    if (result < 1) {
        Sykean_EnrollCallBack expected = handler;
        slot.compare_exchange_strong(expected, earlier);
    }
    return result;
}

} // namespace

bool Complete(const Sdk& sdk) {
    bool complete = true;
#define OCULANT_RECORDER_SET(Name, Parameters, Arguments, Kinds) complete = complete && sdk.Name != nullptr;
    OCULANT_SDK_OPERATIONS(OCULANT_RECORDER_SET)
#undef OCULANT_RECORDER_SET
    return complete;
}

bool Start(const Sdk& real, const Options& options, std::string& error) {
    auto session = std::make_shared<Session>();
    session->real = real;
    session->options = options;
    const Oculant::platform::NativePath self = Oculant::platform::ExecutablePath();
    session->imagesFolder = Oculant::ImageDirForExecutable(self, Oculant::platform::kPathSeparator);
    session->start = Clock::now();
    if (!options.trace.empty()) {
        session->file = platform::CreateTraceFile(options.trace, error);
        if (session->file == nullptr) {
            std::atomic_store(&SessionSlot(), std::shared_ptr<Session>());
            return false;
        }
        if (!session->file->Write(trace::HeaderLine(options.recorder))) {
            error = "cannot write the trace";
            std::atomic_store(&SessionSlot(), std::shared_ptr<Session>());
            return false;
        }
    }
    std::atomic_store(&SessionSlot(), std::shared_ptr<Session>(std::move(session)));
    return true;
}

void End() { std::atomic_store(&SessionSlot(), std::shared_ptr<Session>()); }

int InitIris(long value, const char* options) {
    return Recorded(
        "Sykean_InitIris",
        [&] {
            return std::vector<Arg>{Arg::Int(value), Arg::Text(options)};
        },
        [&](const Sdk& real) { return real.InitIris(value, options); });
}

int CloseIris() {
    return Recorded("Sykean_CloseIris", NoArgs, [](const Sdk& real) { return real.CloseIris(); });
}

int SetCameraParams(int reserved, const char* json) {
    return Recorded(
        "Sykean_SetCameraParams",
        [&] {
            return std::vector<Arg>{Arg::Int(reserved), Arg::Text(json)};
        },
        [&](const Sdk& real) { return real.SetCameraParams(reserved, json); });
}

int SetIrisParams(const char* json) {
    // The client key never reaches the trace: only the document with it
    // redacted is kept, from entry on.
    return Recorded(
        "Sykean_SetIrisParams",
        [&] {
            return std::vector<Arg>{json == nullptr ? Arg::Text(nullptr)
                                                    : Arg::Text(trace::RedactClientKey(json).c_str())};
        },
        [&](const Sdk& real) { return real.SetIrisParams(json); });
}

int EnrollLeftIris(const char* enrollId) {
    return Recorded(
        "Sykean_EnrollLeftIris", [&] { return std::vector<Arg>{Arg::Text(enrollId)}; },
        [&](const Sdk& real) { return real.EnrollLeftIris(enrollId); }, Eyes::Left);
}

int EnrollRightIris(const char* enrollId) {
    return Recorded(
        "Sykean_EnrollRightIris", [&] { return std::vector<Arg>{Arg::Text(enrollId)}; },
        [&](const Sdk& real) { return real.EnrollRightIris(enrollId); }, Eyes::Right);
}

int EnrollBothIris(const char* enrollId) {
    return Recorded(
        "Sykean_EnrollBothIris", [&] { return std::vector<Arg>{Arg::Text(enrollId)}; },
        [&](const Sdk& real) { return real.EnrollBothIris(enrollId); }, Eyes::Both);
}

int SetEnrollBothCallBack(Sykean_EnrollCallBack handler) {
    return Register<true>("Sykean_SetEnrollBothCallBack", handler);
}

int SetEnrollSingleCallBack(Sykean_EnrollCallBack handler) {
    return Register<false>("Sykean_SetEnrollSingleCallBack", handler);
}

int Stop() {
    return Recorded("Sykean_Stop", NoArgs, [](const Sdk& real) { return real.Stop(); });
}

Sdk Operations() {
    Sdk sdk;
// NOLINTNEXTLINE(bugprone-macro-parentheses): a member's and a function's name
#define OCULANT_RECORDER_ENTRY(Name, Parameters, Arguments, Kinds) sdk.Name = &Name;
    OCULANT_SDK_OPERATIONS(OCULANT_RECORDER_ENTRY)
#undef OCULANT_RECORDER_ENTRY
    return sdk;
}

} // namespace oculant::recorder
