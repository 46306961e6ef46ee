// The recorder DLL: SyUIris.dll in the vendor's place beside a host, the
// vendor's renamed SyUIris.real.dll beside it. Each of the ten operations
// forwards to the real one and is written to the trace that
// OCULANT_RECORD_TRACE names (none when unset or empty); OCULANT_RECORD_SDK
// names the real DLL elsewhere, OCULANT_RECORD_IMAGES=1 keeps a copy of each
// image. Until the real SDK is loaded every operation returns
// kNoRealSdk (-97), and one line on standard error says why.
#include "Recorder.h"
#include "RecorderPlatform.h"

#include "oculant_version.h"

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace recorder = oculant::recorder;
using recorder::platform::NativePath;

void Complain(const std::string& why) {
    const std::string line = "SyUIris.dll (oculant-recorder): " + why + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

// The real SDK, loaded by its full path and never by a search. Empty with
// the reason when it cannot be.
std::optional<recorder::Sdk> LoadReal(std::string& why) {
    const std::optional<NativePath> named = recorder::platform::EnvironmentPath("OCULANT_RECORD_SDK");
    const NativePath folder = recorder::platform::ThisModuleFolder();
    if (folder.empty()) {
        why = "cannot tell its own folder, where the real SDK is looked for";
        return std::nullopt;
    }
    NativePath path = folder + Oculant::platform::FromAscii("SyUIris.real.dll");
    if (named && !named->empty()) {
        // A relative name is taken from the recorder's folder: loaded as
        // given, a bare name would be looked for on the search path, and
        // another from the current folder, where anyone may have put one.
        path = recorder::platform::IsFullPath(*named) ? *named : folder + *named;
    }
    const std::string shown = "\"" + Oculant::platform::Utf8Of(path) + "\"";
    std::string error;
    void* library = recorder::platform::LoadLibraryAt(path, error);
    if (library == nullptr) {
        why = "cannot load the real SDK " + shown + ": " + error;
        return std::nullopt;
    }
    recorder::Sdk real;
    const std::vector<std::string> missing = Oculant::sdk::FillTable(
        real, [library](const char* name) { return recorder::platform::FindSymbol(library, name); });
    if (!missing.empty()) {
        std::string names;
        for (const std::string& name : missing) {
            names += names.empty() ? name : ", " + name;
        }
        why = "the real SDK " + shown + " lacks " + names;
        return std::nullopt;
    }
    // The recorder itself under the real one's name would forward to itself
    // for ever.
    if (real.InitIris == &Sykean_InitIris) {
        why = "the real SDK " + shown + " is this recorder itself";
        return std::nullopt;
    }
    return real;
}

bool Load() {
    std::string why;
    const std::optional<recorder::Sdk> real = LoadReal(why);
    if (!real) {
        Complain(why + "; every call returns -97");
        return false;
    }
    recorder::Options options;
    options.trace = recorder::platform::EnvironmentPath("OCULANT_RECORD_TRACE").value_or(NativePath());
    const std::optional<std::string> images = Oculant::platform::EnvironmentVariable("OCULANT_RECORD_IMAGES");
    options.copyImages = images && *images == "1";
    options.recorder = std::string("oculant-recorder ") + OCULANT_VERSION_STRING;
    std::string error;
    if (!recorder::Start(*real, options, error)) {
        // The host goes on all the same, unrecorded.
        Complain("cannot write the trace \"" + Oculant::platform::Utf8Of(options.trace) + "\": " + error +
                 "; calls are only forwarded");
        options.trace.clear();
        return recorder::Start(*real, options, error);
    }
    return true;
}

// At the first call, not in DllMain: loading a library there, under the
// loader's lock, can deadlock.
bool Ready() {
    static std::once_flag once;
    static bool ready = false;
    try {
        std::call_once(once, [] { ready = Load(); });
    } catch (...) {
        return false;
    }
    return ready;
}

} // namespace

extern "C" {

// Each operation records through the core's of the same name.
#define RECORDER_EXPORT(Name, Parameters, Arguments, Kinds)                                                  \
    SYUIRIS_API int Sykean_##Name Parameters {                                                               \
        return Ready() ? recorder::Name Arguments : recorder::kNoRealSdk;                                    \
    }
OCULANT_SDK_OPERATIONS(RECORDER_EXPORT)
#undef RECORDER_EXPORT

} // extern "C"
