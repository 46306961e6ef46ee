#include "SimCamera.h"

#include "SimPlatform.h"
#include "SimTrace.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace sim {
namespace {

// The camera accepts only what the real one reads: a flat JSON object whose
// values are all strings.
bool IsFlatStringObject(const char* json, rapidjson::Document& document) {
    if (json == nullptr) {
        return false;
    }
    document.Parse(json);
    if (document.HasParseError() || !document.IsObject()) {
        return false;
    }
    for (const auto& member : document.GetObject()) {
        if (!member.value.IsString()) {
            return false;
        }
    }
    return true;
}

// A parsed document whose values live in the camera's parse buffer while
// they fit: a document of the usual size costs the camera no allocation and
// no fresh stack pages on the caller's thread.
struct Parsed {
    explicit Parsed(std::vector<char>& buffer) : pool(buffer.data(), buffer.size()) {}
    rapidjson::CrtAllocator stackAllocator;
    rapidjson::MemoryPoolAllocator<> pool;
    rapidjson::Document document{&pool, 1024, &stackAllocator};
};

bool MemberIsOne(const rapidjson::Document& document, const char* name) {
    const auto member = document.FindMember(name);
    return member != document.MemberEnd() && std::strcmp(member->value.GetString(), "1") == 0;
}

std::string TraceArg(const Arg& arg) {
    switch (arg.kind) {
    case SYSIM_ARG_TEXT:
        return arg.isNull ? std::string("null") : HexText(arg.text.c_str());
    case SYSIM_ARG_HANDLER:
        return arg.value != 0 ? "set" : "null";
    default:
        return std::to_string(arg.value);
    }
}

void Trace(const CallRecord& call) {
    std::string line = call.name;
    for (const Arg& arg : call.args) {
        line += '\t';
        line += TraceArg(arg);
    }
    TraceLine(line);
}

const char* EnrollName(Eyes eyes) {
    switch (eyes) {
    case Eyes::Left:
        return "Sykean_EnrollLeftIris";
    case Eyes::Right:
        return "Sykean_EnrollRightIris";
    default:
        return "Sykean_EnrollBothIris";
    }
}

std::vector<Arg> NoArgs() { return {}; }

} // namespace

Arg Arg::Int(long long v) {
    Arg arg;
    arg.value = v;
    return arg;
}

Arg Arg::Text(const char* t) {
    Arg arg;
    arg.kind = SYSIM_ARG_TEXT;
    arg.isNull = t == nullptr;
    if (t != nullptr) {
        arg.text = t;
    }
    return arg;
}

Arg Arg::Handler(Sykean_EnrollCallBack h) {
    Arg arg;
    arg.kind = SYSIM_ARG_HANDLER;
    arg.value = h != nullptr ? 1 : 0;
    return arg;
}

SimCamera& SimCamera::Instance() {
    // Leaked on purpose: at process exit its thread may be mid-wait, and
    // destroying its mutex or condition variable then is not safe.
    static SimCamera* const camera = new SimCamera;
    return *camera;
}

template <class MakeArgs>
int SimCamera::Record(std::unique_lock<std::mutex>& lock, const char* name, MakeArgs makeArgs, int fallback,
                      bool settingsRead) {
    (void)lock;
    const int scripted = m_settings.TakeResult(name, fallback);
    const int result = settingsRead ? scripted : SYSIM_RESULT_BAD_SETTING;
    if (!m_recording) {
        return result;
    }
    CallRecord call;
    call.name = name;
    call.args = makeArgs();
    call.result = result;
    call.threadId = platform::CurrentThreadId();
    Trace(call);
    m_calls.push_back(std::move(call));
    return result;
}

template <class MakeArgs>
std::optional<int> SimCamera::Replayed(std::unique_lock<std::mutex>& lock, const char* name,
                                       MakeArgs makeArgs) {
    if (m_settings.FromEnvironment()) {
        FollowReplayVariable();
    }
    if (!m_replay.Active()) {
        return std::nullopt;
    }
    const auto entry = std::chrono::steady_clock::now();
    std::vector<Arg> args = makeArgs();
    Replay::Step step = m_replay.Take(name, args, entry);
    for (Replay::Scheduled& scheduled : step.completions) {
        Pending owed;
        owed.due = scheduled.due;
        owed.status = scheduled.completion->status;
        owed.replayed = std::move(scheduled.completion);
        m_pending.push_back(std::move(owed));
        StartServing();
        m_changed.notify_all();
    }
    // It takes as long as it took, the lock released as for a held call, so
    // that the other calls and the completions go on meanwhile.
    const unsigned generation = m_generation;
    const unsigned runs = m_replayRuns;
    const auto ended = [&] { return m_generation != generation || m_replayRuns != runs; };
    // Counted as held, as a hang's calls are: a test can wait for it.
    if (step.forever || (step.played && step.duration.count() > 0)) {
        ++m_held;
        m_changed.notify_all();
        if (step.forever) {
            m_changed.wait(lock, ended);
        } else {
            m_changed.wait_until(lock, entry + step.duration, ended);
        }
        --m_held;
        m_changed.notify_all();
    }
    if (m_recording) {
        CallRecord call;
        call.name = name;
        call.args = std::move(args);
        call.result = step.result;
        call.threadId = platform::CurrentThreadId();
        Trace(call);
        m_calls.push_back(std::move(call));
    }
    return step.result;
}

void SimCamera::FollowReplayVariable() {
    std::string path = platform::EnvironmentText("SYUIRIS_SIM_REPLAY");
    if (path == m_replayVariable) {
        return;
    }
    m_replayVariable = std::move(path);
    DropReplayed();
    if (m_replayVariable.empty()) {
        m_replay.End();
    } else {
        m_replay.Load(m_replayVariable);
    }
}

void SimCamera::DropReplayed() {
    ++m_replayRuns;
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [](const Pending& owed) { return owed.replayed != nullptr; }),
                    m_pending.end());
    m_changed.notify_all();
}

bool SimCamera::LoadReplay(const char* path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.TakeControl();
    DropReplayed();
    if (path == nullptr || *path == '\0') {
        m_replay.End();
        return true;
    }
    return m_replay.Load(path);
}

bool SimCamera::HoldCall(std::unique_lock<std::mutex>& lock, const char* operation) {
    const std::optional<Hold> hold = m_settings.TakeHold(operation);
    if (!hold) {
        return false;
    }
    if (!hold->held) {
        return true;
    }
    if (m_recording) {
        CallRecord record;
        record.name = "hang";
        record.args = {Arg::Text(operation)};
        record.threadId = platform::CurrentThreadId();
        TraceLine(std::string("hang\t") + operation);
        m_calls.push_back(std::move(record));
    }
    // Held with the lock released, as a real SDK's other calls, stops and
    // completions would go on while one of its calls hangs.
    const unsigned releases = m_releases;
    const auto released = [&] { return m_releases != releases; };
    ++m_held;
    m_changed.notify_all();
    if (hold->holdMs < 0) {
        m_changed.wait(lock, released);
    } else {
        m_changed.wait_for(lock, std::chrono::milliseconds(hold->holdMs), released);
    }
    --m_held;
    m_changed.notify_all();
    return true;
}

int SimCamera::InitIris(long value, const char* options) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto args = [&] { return std::vector<Arg>{Arg::Int(value), Arg::Text(options)}; };
    if (const std::optional<int> replayed = Replayed(lock, "Sykean_InitIris", args)) {
        return *replayed;
    }
    const bool hangRead = HoldCall(lock, "Sykean_InitIris");
    const int result = Record(lock, "Sykean_InitIris", args, 1, hangRead);
    if (result >= 1) {
        m_open = true;
    }
    return result;
}

int SimCamera::CloseIris() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (const std::optional<int> replayed = Replayed(lock, "Sykean_CloseIris", NoArgs)) {
        return *replayed;
    }
    const bool hangRead = HoldCall(lock, "Sykean_CloseIris");
    const int result = Record(lock, "Sykean_CloseIris", NoArgs, 1, hangRead);
    if (result >= 1) {
        m_open = false;
        InterruptEnrollments(false);
    }
    return result;
}

int SimCamera::SetCameraParams(int reserved, const char* json) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto args = [&] { return std::vector<Arg>{Arg::Int(reserved), Arg::Text(json)}; };
    if (const std::optional<int> replayed = Replayed(lock, "Sykean_SetCameraParams", args)) {
        return *replayed;
    }
    const bool hangRead = HoldCall(lock, "Sykean_SetCameraParams");
    Parsed parsed(m_parseBuffer);
    const bool valid = IsFlatStringObject(json, parsed.document);
    return Record(lock, "Sykean_SetCameraParams", args, valid ? 1 : SYSIM_RESULT_BAD_DOCUMENT, hangRead);
}

int SimCamera::SetIrisParams(const char* json) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto args = [&] { return std::vector<Arg>{Arg::Text(json)}; };
    if (const std::optional<int> replayed = Replayed(lock, "Sykean_SetIrisParams", args)) {
        return *replayed;
    }
    const bool hangRead = HoldCall(lock, "Sykean_SetIrisParams");
    Parsed parsed(m_parseBuffer);
    const bool valid = IsFlatStringObject(json, parsed.document);
    const int result =
        Record(lock, "Sykean_SetIrisParams", args, valid ? 1 : SYSIM_RESULT_BAD_DOCUMENT, hangRead);
    if (valid && result >= 1) {
        m_save.createImageDir = MemberIsOne(parsed.document, "create_image_dir");
        m_save.saveEnrollImage = MemberIsOne(parsed.document, "save_enroll_img");
    }
    return result;
}

int SimCamera::Enroll(Eyes eyes, const char* enrollId) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto args = [&] { return std::vector<Arg>{Arg::Text(enrollId)}; };
    if (const std::optional<int> replayed = Replayed(lock, EnrollName(eyes), args)) {
        return *replayed;
    }
    // What a stop or a close ended with a delay comes now, whatever the call
    // does: an enroll call made first finds it on its way.
    for (Pending& enrollment : m_pending) {
        if (enrollment.stopDelayed) {
            enrollment.due = std::min(enrollment.due, std::chrono::steady_clock::now());
            m_changed.notify_all();
        }
    }
    const bool hangRead = HoldCall(lock, EnrollName(eyes));
    const std::optional<Behaviour> settings = m_settings.Current();
    const int result = Record(lock, EnrollName(eyes), args, m_open ? 1 : SYSIM_RESULT_CLOSED,
                              hangRead && settings.has_value());
    if (!hangRead || !settings) {
        return result;
    }
    const Behaviour& behaviour = *settings;
    const bool accepted = result >= 1;
    if (!accepted && behaviour.fault != SYSIM_FAULT_REFUSED_COMPLETES) {
        return result;
    }
    if (accepted) {
        ++m_enrollCount;
    }
    if (behaviour.fault == SYSIM_FAULT_SLOW_ENROLL) {
        // A camera whose enroll call blocks, the lock released as a real
        // SDK's other calls would go on.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(behaviour.delayMs));
        lock.lock();
    }
    // A camera finishes its enrollments in the order they started.
    auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(behaviour.delayMs);
    for (const Pending& earlier : m_pending) {
        due = std::max(due, earlier.due);
    }
    Owe(lock,
        Pending{eyes, due, behaviour.status, behaviour.leftImage, behaviour.rightImage, m_save,
                behaviour.stopStatus, behaviour.stopDelayMs, behaviour.fault, behaviour.leftEye,
                behaviour.rightEye, false, false, nullptr},
        behaviour.completion);
    return result;
}

void SimCamera::Owe(std::unique_lock<std::mutex>& lock, const Pending& enrollment, SySimCompletion how) {
    switch (how) {
    case SYSIM_COMPLETION_NEVER:
        break;
    case SYSIM_COMPLETION_INLINE:
        ++m_delivering;
        Deliver(lock, enrollment);
        --m_delivering;
        m_changed.notify_all();
        break;
    case SYSIM_COMPLETION_ASYNC:
        m_pending.push_back(enrollment);
        StartServing();
        m_changed.notify_all();
        break;
    }
}

void SimCamera::StartServing() {
    if (!m_threadStarted) {
        m_threadStarted = true;
        std::thread([this] { ServePending(); }).detach();
    }
}

int SimCamera::SetHandler(bool both, Sykean_EnrollCallBack handler) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const char* name = both ? "Sykean_SetEnrollBothCallBack" : "Sykean_SetEnrollSingleCallBack";
    const auto args = [&] { return std::vector<Arg>{Arg::Handler(handler)}; };
    const unsigned generation = m_generation;
    if (const std::optional<int> replayed = Replayed(lock, name, args)) {
        // The replayed completions call what the host registered.
        if (*replayed >= 1 && generation == m_generation) {
            (both ? m_bothHandler : m_singleHandler) = handler;
        }
        return *replayed;
    }
    const bool hangRead = HoldCall(lock, name);
    const int result = Record(lock, name, args, 1, hangRead);
    if (result >= 1) {
        (both ? m_bothHandler : m_singleHandler) = handler;
    }
    return result;
}

int SimCamera::Stop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (const std::optional<int> replayed = Replayed(lock, "Sykean_Stop", NoArgs)) {
        return *replayed;
    }
    const bool hangRead = HoldCall(lock, "Sykean_Stop");
    const int result = Record(lock, "Sykean_Stop", NoArgs, 1, hangRead);
    if (result >= 1) {
        InterruptEnrollments(true);
    }
    return result;
}

void SimCamera::InterruptEnrollments(bool byStop) {
    const auto now = std::chrono::steady_clock::now();
    // A camera scripted to stop silently ends its enrollments without a word.
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [byStop](const Pending& enrollment) {
                                       return byStop && enrollment.fault == SYSIM_FAULT_SILENT_STOP;
                                   }),
                    m_pending.end());
    for (Pending& enrollment : m_pending) {
        if (enrollment.stopped) {
            continue; // ended already, by an earlier stop or close
        }
        enrollment.stopped = true;
        enrollment.status = enrollment.stopStatus;
        enrollment.due = now + std::chrono::milliseconds(enrollment.stopDelayMs);
        enrollment.stopDelayed = enrollment.stopDelayMs > 0;
    }
    m_changed.notify_all();
}

// Saves the images and calls the handler with the camera's lock released, as
// a real SDK calls back from its own code.
void SimCamera::Deliver(std::unique_lock<std::mutex>& lock, const Pending& enrollment) {
    const unsigned generation = m_generation;
    // Scripted to call the handler of the other kind, or to call it twice;
    // replayed, through the kind recorded, once.
    const bool both = enrollment.replayed ? enrollment.replayed->both
                                          : (enrollment.eyes == Eyes::Both) !=
                                                (enrollment.fault == SYSIM_FAULT_OTHER_HANDLER);
    const Sykean_EnrollCallBack handler = both ? m_bothHandler : m_singleHandler;
    const int calls = enrollment.fault == SYSIM_FAULT_TWICE ? 2 : 1;
    lock.unlock();
    if (enrollment.replayed) {
        SaveReplayedImages(enrollment.replayed->images);
    } else if (!enrollment.stopped && enrollment.status == 1) {
        SaveEnrollImages(enrollment.eyes, enrollment.leftImage, enrollment.rightImage, enrollment.leftEye,
                         enrollment.rightEye, enrollment.save);
    }
    int handlerResult = 0;
    for (int call = 0; call < calls && handler != nullptr; ++call) {
        m_lastCompletion.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
        handlerResult = handler(nullptr, nullptr, 0, 0, enrollment.status);
    }
    lock.lock();
    if (handler == nullptr || generation != m_generation || !m_recording) {
        return;
    }
    const char* kind = both ? "both" : "single";
    for (int call = 0; call < calls; ++call) {
        CallRecord record;
        record.name = "completion";
        record.args = {Arg::Text(kind), Arg::Int(enrollment.status)};
        record.result = handlerResult;
        record.threadId = platform::CurrentThreadId();
        TraceLine(std::string("completion\t") + kind + "\t" + std::to_string(enrollment.status));
        m_calls.push_back(std::move(record));
    }
}

void SimCamera::ServePending() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_pending.empty()) {
            m_changed.wait(lock);
            continue;
        }
        const auto next = std::min_element(m_pending.begin(), m_pending.end(),
                                           [](const Pending& a, const Pending& b) { return a.due < b.due; });
        // A copy: the vector may grow while the lock is released.
        const std::chrono::steady_clock::time_point due = next->due;
        if (due > std::chrono::steady_clock::now()) {
            m_changed.wait_until(lock, due);
            continue;
        }
        const Pending enrollment = *next;
        m_pending.erase(next);
        ++m_delivering;
        Deliver(lock, enrollment);
        --m_delivering;
        m_changed.notify_all();
    }
}

void SimCamera::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.Reset();
    m_save = SaveOptions{};
    m_bothHandler = nullptr;
    m_singleHandler = nullptr;
    m_pending.clear();
    m_replay.End();
    m_enrollCount = 0;
    m_open = true;
    m_recording = true;
    ++m_generation;
    ++m_releases;
    m_calls.clear();
    m_changed.notify_all();
}

void SimCamera::SetRecording(bool enabled) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recording = enabled;
}

void SimCamera::ReleaseHang() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.EndHang();
    ++m_releases;
    m_changed.notify_all();
}

int SimCamera::HeldCalls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
}

bool SimCamera::WaitHeld(int count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                              [&] { return m_held >= count; });
}

int SimCamera::CallCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_calls.size());
}

bool SimCamera::GetCall(int index, SySimCall& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= m_calls.size()) {
        return false;
    }
    const CallRecord& call = m_calls[static_cast<std::size_t>(index)];
    out = SySimCall{};
    std::strncpy(out.name, call.name.c_str(), sizeof out.name - 1);
    out.argCount = static_cast<int>(std::min<std::size_t>(call.args.size(), 2));
    for (int i = 0; i < out.argCount; ++i) {
        const Arg& arg = call.args[static_cast<std::size_t>(i)];
        out.args[i].kind = arg.kind;
        out.args[i].value = arg.value;
        if (arg.kind == SYSIM_ARG_TEXT && !arg.isNull) {
            out.args[i].text = arg.text.c_str();
            out.args[i].textLength = static_cast<int>(arg.text.size());
        }
    }
    out.result = call.result;
    out.threadId = call.threadId;
    return true;
}

bool SimCamera::WaitIdle(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                              [this] { return m_pending.empty() && m_delivering == 0 && m_held == 0; });
}

} // namespace sim
