#include "Runner.h"

#include "common/ImageDir.h"
#include "params/ParamDocuments.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace probe {
namespace {

namespace fs = std::filesystem;

// How long an enrollment runs before the probe ends it: long enough for the
// SDK to have started it.
constexpr std::chrono::milliseconds kMoment{300};

std::vector<const char*> ImageNames(Eye eye) {
    switch (eye) {
    case Eye::Left:
        return {Oculant::kLeftImageName};
    case Eye::Right:
        return {Oculant::kRightImageName};
    default:
        return {Oculant::kLeftImageName, Oculant::kRightImageName};
    }
}

// A file as it stood: whether it exists, when it was written, how long.
struct FileState {
    bool exists = false;
    fs::file_time_type written;
    std::uintmax_t size = 0;
    bool operator==(const FileState& other) const {
        return exists == other.exists && written == other.written && size == other.size;
    }
};

FileState StateOf(const fs::path& path) {
    std::error_code error;
    FileState state;
    state.exists = fs::is_regular_file(path, error);
    if (state.exists) {
        state.written = fs::last_write_time(path, error);
        state.size = fs::file_size(path, error);
    }
    return state;
}

std::string HeadOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string head(kBmpHeadSize, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    return head;
}

struct PredictedImage {
    fs::path path;
    FileState before;
};

std::vector<PredictedImage> Predict(Eye eye) {
    namespace host = Oculant::platform;
    const host::NativePath folder =
        Oculant::ImageDirForExecutable(host::ExecutablePath(), host::kPathSeparator);
    std::vector<PredictedImage> images;
    for (const char* name : ImageNames(eye)) {
        const fs::path path(folder + host::FromAscii(name));
        images.push_back({path, StateOf(path)});
    }
    return images;
}

ImageFile Check(const PredictedImage& image) {
    ImageFile file;
    file.path = Oculant::platform::Utf8Of(image.path.native());
    const FileState after = StateOf(image.path);
    file.exists = after.exists;
    file.size = after.size;
    file.written = after.exists && !(after == image.before);
    if (after.exists) {
        file.bmp = ReadBmpInfo(HeadOf(image.path), after.size);
    }
    if (file.bmp.readable) {
        file.quality = MeasureImage(image.path);
    }
    return file;
}

} // namespace

Runner::Runner(const probe::Sdk& sdk, Observations& seen, Watchdog& watchdog, AskOperator ask)
    : m_sdk(sdk), m_seen(seen), m_watchdog(watchdog), m_ask(std::move(ask)) {}

template <class Function> int Runner::Call(const char* name, Function function) {
    return m_watchdog.Guard(name, std::chrono::seconds(m_seen.waitSeconds), function);
}

void Runner::RunAll() {
    m_seen.callerThread = platform::CurrentThreadId();
    CloseWhenClosed();
    if (!Initialise()) {
        return;
    }
    EndedEarly(m_seen.stopped, Eye::Left, "Sykean_Stop");
    EndedEarly(m_seen.closed, Eye::Both, "Sykean_CloseIris");
    Refused();
    BackToBack();
    if (m_seen.withEyes) {
        for (const Eye eye : {Eye::Left, Eye::Right, Eye::Both}) {
            EyeEnrollment(eye);
        }
    }
    // The device is left closed, as found.
    Close();
}

// The documents the library sends, built by the library's own code.
void Runner::PushDocuments() {
    const std::string camera = Oculant::BuildCameraParams();
    const std::string iris = Oculant::BuildIrisParams();
    m_seen.cameraDocumentBytes = camera.size();
    m_seen.irisDocumentBytes = iris.size();
    DocumentPush push;
    push.camera = Call("Sykean_SetCameraParams", [&] { return m_sdk.SetCameraParams(0, camera.c_str()); });
    push.iris = Call("Sykean_SetIrisParams", [&] { return m_sdk.SetIrisParams(iris.c_str()); });
    m_seen.documents.push_back(push);
}

// As the library initialises, after its close: documents, init, handlers.
bool Runner::Initialise() {
    PushDocuments();
    InitCall call;
    call.init = Call("Sykean_InitIris", [&] { return m_sdk.InitIris(m_seen.initValue, ""); });
    call.bothHandler =
        Call("Sykean_SetEnrollBothCallBack", [&] { return m_sdk.SetEnrollBothCallBack(OnEnrollBothDone); });
    call.singleHandler = Call("Sykean_SetEnrollSingleCallBack",
                              [&] { return m_sdk.SetEnrollSingleCallBack(OnEnrollSingleDone); });
    m_seen.inits.push_back(call);
    m_open = call.init >= 1;
    return m_open;
}

// Initialised again after a close; false when that init failed.
bool Runner::EnsureOpen() { return m_open || Initialise(); }

Ending Runner::Close() {
    Ending close{"Sykean_CloseIris", 0, Clock::now()};
    close.result = Call("Sykean_CloseIris", [&] { return m_sdk.CloseIris(); });
    m_open = m_open && close.result < 1;
    return close;
}

Scenario Runner::Begin() const {
    Scenario scenario;
    scenario.startedAt = Clock::now();
    return scenario;
}

int Runner::Enroll(Scenario& scenario, Eye eye) {
    Enrollment enrollment{eye, 0, Clock::now()};
    const auto enroll = eye == Eye::Left    ? m_sdk.EnrollLeftIris
                        : eye == Eye::Right ? m_sdk.EnrollRightIris
                                            : m_sdk.EnrollBothIris;
    enrollment.result = Call(EnrollCallName(eye), [&] { return enroll("123"); });
    scenario.enrollments.push_back(enrollment);
    return enrollment.result;
}

void Runner::EndBy(Scenario& scenario, const char* call) {
    if (std::string(call) == "Sykean_CloseIris") {
        scenario.ending = Close();
        return;
    }
    Ending ending{call, 0, Clock::now()};
    ending.result = Call(call, [&] { return m_sdk.Stop(); });
    scenario.ending = ending;
}

// Until every accepted enrollment has had a completion, or the deadline;
// then a little longer, for one that comes twice.
void Runner::AwaitCompletions(Scenario& scenario, Clock::time_point deadline) {
    const std::size_t owed = m_completionsAtStart + static_cast<std::size_t>(scenario.Accepted());
    if (WaitForCompletions(owed, deadline)) {
        WaitForCompletions(owed + 1, Clock::now() + std::chrono::milliseconds(m_seen.settleMs));
    }
}

// What came is the scenario's. A refused enrollment is watched for the
// completion it must not deliver; what accepted ones still owe is ended by a
// close and waited for, kept apart, so that it cannot land in the next
// scenario. Should it still be owed with that close refused, no scenario
// follows.
void Runner::Finish(Scenario& scenario, const char* name) {
    const std::size_t owed = m_completionsAtStart + static_cast<std::size_t>(scenario.Accepted());
    if (scenario.Accepted() < static_cast<int>(scenario.enrollments.size())) {
        WaitForCompletions(owed + 1, Clock::now() + std::chrono::seconds(m_seen.waitSeconds));
    }
    scenario.completions = CompletionsFrom(m_completionsAtStart);
    // After a close the SDK accepted, another would end nothing more.
    const bool closed =
        scenario.ending && scenario.ending->call == "Sykean_CloseIris" && scenario.ending->result >= 1;
    if (m_completionsAtStart + scenario.completions.size() >= owed || closed) {
        return;
    }
    scenario.drainedBy = Close();
    const bool stillOwed = !WaitForCompletions(owed, Clock::now() + std::chrono::seconds(m_seen.waitSeconds));
    scenario.late = CompletionsFrom(m_completionsAtStart + scenario.completions.size());
    // Only a refused close can have left the enrollment running.
    if (stillOwed && scenario.drainedBy->result < 1) {
        m_seen.abandoned = std::string("the ") + name +
                           " scenario's enrollment still owed its completion after a " +
                           "second Sykean_CloseIris and " + std::to_string(m_seen.waitSeconds) + " s";
    }
}

// Not after a completion left owed: it could end up counted for the next
// scenario.
bool Runner::MayGoOn() const { return !m_seen.abandoned; }

void Runner::CloseWhenClosed() {
    m_completionsAtStart = CompletionCount();
    Scenario scenario = Begin();
    EndBy(scenario, "Sykean_CloseIris");
    WaitForCompletions(m_completionsAtStart + 1, Clock::now() + std::chrono::milliseconds(m_seen.settleMs));
    scenario.completions = CompletionsFrom(m_completionsAtStart);
    m_seen.closeWhenClosed = scenario;
}

// Whether the scenario's ending was accepted and then a completion came
// with success: a camera that captures within the moment may have ended it
// by itself just as the stop or the close came, so it tells nothing of what
// that call's completion reports.
bool SucceededAfterItsEnding(const Scenario& scenario) {
    if (!scenario.ending || scenario.ending->result < 1 || scenario.completions.empty()) {
        return false;
    }
    const Completion& first = scenario.completions.front();
    return first.at >= scenario.ending->at && first.status == 1;
}

// A scenario ended after kMoment and, when it succeeded after its ending,
// made again with the ending at once after the enroll calls; the judgement
// reads the later one.
template <class Make> std::optional<Scenario> EndedAfterAMoment(Make make) {
    std::optional<Scenario> scenario = make(kMoment);
    if (scenario && SucceededAfterItsEnding(*scenario)) {
        std::optional<Scenario> again = make(Clock::duration::zero());
        if (again) {
            again->endedAtOnce = true;
            return again;
        }
    }
    return scenario;
}

// One enrollment, ended after a moment by a stop or a close.
void Runner::EndedEarly(std::optional<Scenario>& into, Eye eye, const char* endCall) {
    into = EndedAfterAMoment([&](Clock::duration moment) { return EndedAfter(moment, eye, endCall); });
}

std::optional<Scenario> Runner::EndedAfter(Clock::duration moment, Eye eye, const char* endCall) {
    if (!MayGoOn() || !EnsureOpen()) {
        return std::nullopt;
    }
    PushDocuments();
    m_completionsAtStart = CompletionCount();
    Scenario scenario = Begin();
    if (Enroll(scenario, eye) >= 1) {
        // Woken early by a completion that comes by itself.
        WaitForCompletions(m_completionsAtStart + 1, Clock::now() + moment);
        EndBy(scenario, endCall);
        AwaitCompletions(scenario, Clock::now() + std::chrono::seconds(m_seen.waitSeconds));
    }
    Finish(scenario, endCall == std::string("Sykean_Stop") ? "stopped" : "closed");
    return scenario;
}

// An enrollment on the closed device: refused, it must owe nothing.
void Runner::Refused() {
    if (!MayGoOn()) {
        return;
    }
    m_completionsAtStart = CompletionCount();
    Scenario scenario = Begin();
    scenario.preparedBy = Close();
    if (Enroll(scenario, Eye::Right) >= 1) {
        // Accepted: ended as any other, so that it owes nothing later.
        EndBy(scenario, "Sykean_CloseIris");
        AwaitCompletions(scenario, Clock::now() + std::chrono::seconds(m_seen.waitSeconds));
    }
    Finish(scenario, "after-close");
    m_seen.refused = scenario;
}

// A left enrollment and at once a both-eye one, ended by a close; the
// handlers tell their completions apart.
void Runner::BackToBack() {
    m_seen.backToBack =
        EndedAfterAMoment([this](Clock::duration moment) { return BackToBackEndedAfter(moment); });
}

std::optional<Scenario> Runner::BackToBackEndedAfter(Clock::duration moment) {
    if (!MayGoOn() || !EnsureOpen()) {
        return std::nullopt;
    }
    PushDocuments();
    m_completionsAtStart = CompletionCount();
    Scenario scenario = Begin();
    if (Enroll(scenario, Eye::Left) >= 1) {
        Enroll(scenario, Eye::Both);
        WaitForCompletions(m_completionsAtStart + 1, Clock::now() + moment);
        EndBy(scenario, "Sykean_CloseIris");
        AwaitCompletions(scenario, Clock::now() + std::chrono::seconds(m_seen.waitSeconds));
    }
    Finish(scenario, "back-to-back");
    return scenario;
}

void Runner::EyeEnrollment(Eye eye) {
    if (!MayGoOn()) {
        return;
    }
    EyeScenario eyeScenario{eye, !m_ask(eye), Scenario{}, {}};
    if (eyeScenario.skipped) {
        m_seen.eyes.push_back(eyeScenario);
        return;
    }
    if (!EnsureOpen()) {
        return;
    }
    PushDocuments();
    const std::vector<PredictedImage> predicted = Predict(eye);
    m_completionsAtStart = CompletionCount();
    Scenario& scenario = eyeScenario.run;
    scenario = Begin();
    if (Enroll(scenario, eye) >= 1) {
        AwaitCompletions(scenario, Clock::now() + std::chrono::seconds(m_seen.eyeWaitSeconds));
        if (CompletionCount() == m_completionsAtStart) {
            // Nothing came: stopped, so that nothing is owed to the next eye.
            EndBy(scenario, "Sykean_Stop");
            AwaitCompletions(scenario, Clock::now() + std::chrono::seconds(m_seen.waitSeconds));
        }
    }
    Finish(scenario, eye == Eye::Left ? "left-eye" : eye == Eye::Right ? "right-eye" : "both-eye");
    for (const PredictedImage& image : predicted) {
        eyeScenario.images.push_back(Check(image));
    }
    m_seen.eyes.push_back(eyeScenario);
}

} // namespace probe
