// oculant-probe: does the SDK beside it keep the contract Oculant relies on?
// Loads SyUIris.dll from its own folder, runs a fixed list of scenarios and
// prints one line per assumption: holds, differs (with what it saw), or not
// tried.
//
//   oculant-probe [--with-eyes] [--json FILE] [--wait SECONDS]
//                 [--eye-wait SECONDS] [--init VALUE] [--record FILE]
//   oculant-probe --help
// Exits 0 when every assumption tried holds, 1 when one differs, 2 on a
// usage error.
#include "Judge.h"
#include "ProbePlatform.h"
#include "Recorder.h"
#include "Report.h"
#include "Runner.h"
#include "Sdk.h"
#include "Watchdog.h"
#include "oculant_version.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

namespace {

constexpr int kUsageExit = 2;

const char* const kUsage =
    "usage: oculant-probe [--with-eyes] [--json FILE] [--wait SECONDS] [--eye-wait SECONDS] [--init VALUE]\n"
    "                     [--record FILE]\n"
    "  Tries the SDK beside this program (SyUIris.dll) against what Oculant relies on,\n"
    "  and prints one line per assumption: holds, differs or not tried.\n"
    "  --with-eyes        also enroll the left eye, the right eye and both, asking the\n"
    "                     operator before each when standard input is a terminal\n"
    "  --json FILE        write the same report as a JSON document\n"
    "  --wait SECONDS     how long to wait for each completion and each call (default 10)\n"
    "  --eye-wait SECONDS how long an eye's enrollment may take (default 30)\n"
    "  --init VALUE       the value passed to Sykean_InitIris (default 0)\n"
    "  --record FILE      write a trace of every SDK call and completion to FILE, as\n"
    "                     the recorder DLL does, with OCULANT_RECORD_IMAGES=1 the\n"
    "                     images copied beside it (docs/recording.md)\n"
    "  Exits 0 when every assumption tried holds, 1 when one differs, 2 on a usage error.\n";

struct Options {
    bool withEyes = false;
    std::optional<std::string> json;
    std::optional<std::string> record;
    int waitSeconds = 10;
    int eyeWaitSeconds = 30;
    long initValue = 0;
    bool help = false;
};

// Decimal digits with an optional leading '-', nothing else: no space, no
// '+', no base prefix.
std::optional<long long> ParseInteger(const std::string& text, long long low, long long high) {
    long long value = 0;
    const char* const end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || last != end || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

void Error(const std::string& message) { probe::platform::Write(stderr, "oculant-probe: " + message + "\n"); }

int UsageError(const std::string& message) {
    Error(message + " (try --help)");
    return kUsageExit;
}

// 0, or the usage error's exit code.
int Parse(const std::vector<std::string>& args, Options& options) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue =
            arg == "--json" || arg == "--record" || arg == "--wait" || arg == "--eye-wait" || arg == "--init";
        if (takesValue && (i + 1 == args.size() || args[i + 1].rfind("--", 0) == 0)) {
            return UsageError(arg + " needs a value");
        }
        if (arg == "--with-eyes") {
            options.withEyes = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--json") {
            options.json = args[++i];
        } else if (arg == "--record") {
            options.record = args[++i];
        } else if (arg == "--wait" || arg == "--eye-wait" || arg == "--init") {
            const std::string& value = args[++i];
            const bool init = arg == "--init";
            const auto number =
                init ? ParseInteger(value, -2147483647 - 1, 2147483647) : ParseInteger(value, 1, 600);
            if (!number) {
                std::string message = arg;
                message += " \"" + value + "\": ";
                message += init ? "expected a 32-bit integer" : "expected whole seconds from 1 to 600";
                return UsageError(message);
            }
            if (init) {
                options.initValue = static_cast<long>(*number);
            } else {
                (arg == "--wait" ? options.waitSeconds : options.eyeWaitSeconds) = static_cast<int>(*number);
            }
        } else {
            return UsageError("unknown option \"" + arg + "\"");
        }
    }
    return 0;
}

// The SDK's path: beside this program.
probe::platform::NativePath SdkPath() {
    namespace host = Oculant::platform;
    const host::NativePath self = host::ExecutablePath();
    const std::size_t last = self.rfind(host::kPathSeparator);
    const host::NativePath folder =
        last == host::NativePath::npos ? host::NativePath() : self.substr(0, last + 1);
    return folder + probe::platform::SdkFileName();
}

// A file name's extension, in lower case: on the native name, which holds
// any character. Windows opens "x.dll." and "x.dll " as x.dll.
std::string ExtensionOf(probe::platform::NativePath name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.pop_back();
    }
    std::string extension;
    using Unit = std::make_unsigned_t<decltype(name)::value_type>;
    for (std::size_t at = name.rfind('.'); at != decltype(name)::npos && at < name.size(); ++at) {
        const auto unit = static_cast<unsigned long>(static_cast<Unit>(name[at]));
        const bool upper = unit >= 'A' && unit <= 'Z';
        extension += unit < 0x80 ? static_cast<char>(upper ? unit - 'A' + 'a' : unit) : '?';
    }
    return extension;
}

// ".dll" or ".exe" when the report would be a file of that kind, there or
// not: a report left under the SDK's name, or any program's, is loaded or
// run in its place. Both the name as given and the one the system opens:
// Windows writes "x.dll\." and "x.dll:s" into x.dll.
std::string ProgramExtensionOf(const std::filesystem::path& target) {
    for (const auto& name : {target.filename().native(), probe::platform::NameOpened(target.native())}) {
        std::string extension = ExtensionOf(name);
        if (extension == ".dll" || extension == ".exe") {
            return extension;
        }
    }
    return std::string();
}

// An existing file that is the SDK itself, whatever its name, or a native
// shared library: a report file must not replace one.
bool WouldOverwriteAProgram(const std::filesystem::path& target) {
    std::error_code error;
    if (!std::filesystem::exists(target, error)) {
        return false;
    }
    if (std::filesystem::equivalent(target, std::filesystem::path(SdkPath()), error)) {
        return true;
    }
    return ExtensionOf(target.filename().native()) == ".so";
}

// The files the probe writes, checked before either is changed: a usage
// error leaves both as they were. The trace's is made now (never emptied:
// the recording does that), so that one it cannot write is a usage error
// and the report's can be compared with it as files; it is removed again
// should the report's then be refused. 0, or the exit code.
int OpenOutputs(const Options& options, std::ofstream& json) {
    std::filesystem::path record;
    bool made = false;
    if (options.record) {
        record = probe::platform::FromUtf8(*options.record);
        const std::string extension = ProgramExtensionOf(record);
        if (!extension.empty()) {
            return UsageError("--record \"" + *options.record + "\" names a program file (" + extension +
                              "); give the trace another name");
        }
        if (WouldOverwriteAProgram(record)) {
            return UsageError("--record \"" + *options.record +
                              "\" names a program file, which it would overwrite");
        }
        std::error_code error;
        made = !std::filesystem::exists(record, error);
        std::ofstream trace(record, std::ios::binary | std::ios::app);
        if (!trace) {
            Error("cannot write \"" + *options.record + "\"");
            return kUsageExit;
        }
    }
    const auto refuse = [&](int exit) {
        std::error_code error;
        if (made) {
            std::filesystem::remove(record, error);
        }
        return exit;
    };
    if (!options.json) {
        return 0;
    }
    const std::filesystem::path target(probe::platform::FromUtf8(*options.json));
    const std::string extension = ProgramExtensionOf(target);
    if (!extension.empty()) {
        return refuse(UsageError("--json \"" + *options.json + "\" names a program file (" + extension +
                                 "); give the report another name"));
    }
    if (WouldOverwriteAProgram(target)) {
        return refuse(
            UsageError("--json \"" + *options.json + "\" names a program file, which it would overwrite"));
    }
    // The same file under any name (another case, a link) would hold neither
    // a report nor a trace.
    std::error_code error;
    if (options.record && std::filesystem::equivalent(target, record, error)) {
        return refuse(UsageError("--json \"" + *options.json + "\" and --record \"" + *options.record +
                                 "\" name the same file"));
    }
    json.open(target, std::ios::binary);
    if (!json) {
        Error("cannot write \"" + *options.json + "\"");
        return refuse(kUsageExit);
    }
    return 0;
}

bool AskOperator(probe::Eye eye) {
    if (!probe::platform::StandardInputIsTerminal()) {
        return true;
    }
    const char* what = eye == probe::Eye::Left    ? "the left eye"
                       : eye == probe::Eye::Right ? "the right eye"
                                                  : "both eyes";
    probe::platform::Write(stderr, std::string("Look into the camera with ") + what +
                                       ", then press Enter (s and Enter skips it): ");
    std::string answer;
    if (!std::getline(std::cin, answer)) {
        return false;
    }
    return answer != "s" && answer != "S";
}

// The report, on standard output and in the JSON file when asked for; its
// exit code.
int Output(const probe::Observations& seen, std::ofstream* json) {
    const std::vector<probe::Judged> judged = probe::Judge(seen);
    probe::platform::Write(stdout, probe::TextReport(seen, judged));
    if (json != nullptr) {
        *json << probe::JsonReport(seen, judged);
        json->flush();
    }
    return probe::ExitCodeOf(judged);
}

int Probe(const Options& options, std::ofstream* json) {
    probe::Observations seen;
    seen.withEyes = options.withEyes;
    seen.waitSeconds = options.waitSeconds;
    seen.eyeWaitSeconds = options.eyeWaitSeconds;
    seen.initValue = options.initValue;
    seen.settleMs = std::min(1000, options.waitSeconds * 1000);
    const probe::platform::NativePath sdkPath = SdkPath();
    seen.sdkPath = Oculant::platform::Utf8Of(sdkPath);
    const probe::LoadedSdk sdk = probe::LoadSdk(sdkPath);
    seen.loaded = sdk.loaded;
    seen.loadError = sdk.error;
    seen.missing = sdk.missing;
    if (sdk.loaded) {
        probe::Sdk operations = sdk.sdk;
        if (options.record) {
            // The probe's calls through the recorder's own operations, which
            // forward them to the SDK and write the trace.
            oculant::recorder::Options recording;
            recording.trace = probe::platform::FromUtf8(*options.record);
            recording.recorder = std::string("oculant-probe ") + OCULANT_VERSION_STRING;
            // Copies of the images beside the trace, as the recorder DLL keeps them.
            const std::optional<std::string> images =
                Oculant::platform::EnvironmentVariable("OCULANT_RECORD_IMAGES");
            recording.copyImages = images && *images == "1";
            std::string error;
            if (!oculant::recorder::Start(sdk.sdk, recording, error)) {
                Error("cannot write \"" + *options.record + "\": " + error);
                return kUsageExit;
            }
            operations = oculant::recorder::Operations();
        }
        probe::Watchdog watchdog([&](const std::string& call) {
            seen.hungCall = call;
            probe::platform::ExitNow(Output(seen, json));
        });
        probe::Runner(operations, seen, watchdog, AskOperator).RunAll();
        seen.slowestCall = watchdog.SlowestCall();
        seen.slowestTime = watchdog.SlowestTime();
    }
    return Output(seen, json);
}

} // namespace

int main(int argc, char** argv) {
    try {
        Options options;
        if (const int usage = Parse(probe::platform::Utf8Arguments(argc, argv), options)) {
            return usage;
        }
        if (options.help) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::ofstream json;
        if (const int exit = OpenOutputs(options, json); exit != 0) {
            return exit;
        }
        return Probe(options, options.json ? &json : nullptr);
    } catch (const std::exception& error) {
        Error(error.what());
        return 3;
    }
}
