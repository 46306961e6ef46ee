// What the probe saw of the SDK: the results of its calls and the
// completions that followed, scenario by scenario. Filled as the scenarios
// run; a scenario not reached stays empty.
#ifndef OCULANT_PROBE_OBSERVATIONS_H
#define OCULANT_PROBE_OBSERVATIONS_H

#include "BmpInfo.h"
#include "Completions.h"
#include "ImageQuality.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace probe {

enum class Eye { Left, Right, Both };

// The SDK's enroll call for an eye.
inline const char* EnrollCallName(Eye eye) {
    switch (eye) {
    case Eye::Left:
        return "Sykean_EnrollLeftIris";
    case Eye::Right:
        return "Sykean_EnrollRightIris";
    default:
        return "Sykean_EnrollBothIris";
    }
}

struct Enrollment {
    Eye eye;
    int result = 0;
    Clock::time_point calledAt;
};

// The call that ended a scenario's enrollments early.
struct Ending {
    std::string call; // "Sykean_Stop" or "Sykean_CloseIris"
    int result = 0;
    Clock::time_point at;
};

struct Scenario {
    Clock::time_point startedAt;
    // The close that readied the device for the scenario, when it made one.
    std::optional<Ending> preparedBy;
    std::vector<Enrollment> enrollments;
    std::optional<Ending> ending;
    // Every completion from the scenario's start to the end of its wait.
    std::vector<Completion> completions;
    // When the ending left something owed: the close made to end it, and
    // the completions that came only then, kept out of the next scenario.
    std::optional<Ending> drainedBy;
    std::vector<Completion> late;
    // Made again with its ending at once after the enroll calls: made after
    // a moment, it completed with success after the ending, as an
    // enrollment that ended by itself meanwhile would.
    bool endedAtOnce = false;

    int Accepted() const {
        int accepted = 0;
        for (const Enrollment& enrollment : enrollments) {
            accepted += enrollment.result >= 1 ? 1 : 0;
        }
        return accepted;
    }
};

struct ImageFile {
    std::string path; // UTF-8
    bool exists = false;
    bool written = false; // new or changed since the enrollment started
    std::uintmax_t size = 0;
    BmpInfo bmp;
    ImageQuality quality; // measured when bmp.readable
};

struct EyeScenario {
    Eye eye;
    bool skipped = false; // the operator said no
    Scenario run;
    std::vector<ImageFile> images;
};

struct InitCall {
    int init = 0;
    int bothHandler = 0;
    int singleHandler = 0;
};

struct DocumentPush {
    int camera = 0;
    int iris = 0;
};

struct Observations {
    // The setting.
    std::string sdkPath; // UTF-8
    int waitSeconds = 10;
    int eyeWaitSeconds = 30;
    int settleMs = 1000;
    long initValue = 0;
    bool withEyes = false;
    unsigned long long callerThread = 0;
    std::size_t cameraDocumentBytes = 0;
    std::size_t irisDocumentBytes = 0;

    // Loading.
    bool loaded = false;
    std::string loadError;
    std::vector<std::string> missing;

    // The scenarios, in the order they run.
    std::optional<Scenario> closeWhenClosed;
    std::vector<DocumentPush> documents;
    std::vector<InitCall> inits;
    std::optional<Scenario> stopped;
    std::optional<Scenario> closed;
    std::optional<Scenario> refused;
    std::optional<Scenario> backToBack;
    std::vector<EyeScenario> eyes;

    // The slowest SDK call and its time.
    std::string slowestCall;
    Clock::duration slowestTime{};
    // A call that did not return within the wait: the probe stopped there.
    std::optional<std::string> hungCall;
    // Why the scenarios stopped before the end, when a completion was still
    // owed that could land in the next one.
    std::optional<std::string> abandoned;
};

} // namespace probe

#endif
