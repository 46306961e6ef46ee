/*
 * Decides how the simulated camera behaves, from one of two sources. Until a setter or Reset is
 * called, the SYUIRIS_SIM_ environment variables are read afresh at each query; the first such
 * call sets m_scripted, and from then on the stored values answer and the variables are ignored.
 * TakeHold and TakeResult use up counts and queued results, so they are to be called once per
 * operation call, while Current changes no setting. A variable that cannot be read is reported on
 * standard error and makes the query fail rather than fall back to a default.
 */
#include "SimSettings.h"

#include "SimPlatform.h"
#include "trace/Trace.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <vector>

namespace sim {
namespace {

// The SDK's operations, as the trace names them.
using oculant::trace::kOperations;

// These two go into the report as the calls that fail: the first for the variables Current reads,
// the second for a wrong operation name in SYUIRIS_SIM_HANG.
const char* const kEnrollCalls = "Sykean_Enroll*Iris";
const char* const kEveryCall = "Sykean_*";

// In these tables the word is matched exactly, case included, and the order is the one the report
// lists them in.
const std::pair<const char*, SySimCompletion> kCompletions[] = {{"async", SYSIM_COMPLETION_ASYNC},
                                                                {"inline", SYSIM_COMPLETION_INLINE},
                                                                {"never", SYSIM_COMPLETION_NEVER}};
const std::pair<const char*, SySimImages> kImages[] = {{"bmp", SYSIM_IMAGES_BMP},
                                                       {"empty", SYSIM_IMAGES_EMPTY},
                                                       {"none", SYSIM_IMAGES_NONE},
                                                       {"keep", SYSIM_IMAGES_KEEP}};
const std::pair<const char*, SySimFault> kFaults[] = {{"none", SYSIM_FAULT_NONE},
                                                      {"silent_stop", SYSIM_FAULT_SILENT_STOP},
                                                      {"refused_completes", SYSIM_FAULT_REFUSED_COMPLETES},
                                                      {"other_handler", SYSIM_FAULT_OTHER_HANDLER},
                                                      {"twice", SYSIM_FAULT_TWICE},
                                                      {"slow_enroll", SYSIM_FAULT_SLOW_ENROLL}};
// ReadEyes spells these words out again in its message, so a new kind has to be added in both
// places.
const std::pair<const char*, int> kEyeKinds[] = {{"open", SYSIM_EYE_OPEN},
                                                 {"closed", SYSIM_EYE_CLOSED},
                                                 {"none", SYSIM_EYE_NONE},
                                                 {"blank", SYSIM_EYE_BLANK},
                                                 {"noise", SYSIM_EYE_NOISE}};

// A whole decimal integer within [low, high]: no space, no '+', nothing
// after the digits. The text is UTF-8, so no character outside ASCII can pass
// for a digit or a sign.
bool ParseInteger(std::string_view text, long long low, long long high, long long& out) {
    const char* const end = text.data() + text.size();
    long long value = 0;
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // A number too large for long long comes back as an error, as does an empty text. For "12x"
    // the parse stops at the x, so `last` is not the end and the text is refused. `out` is written
    // only on success, which lets callers keep a default in it.
    if (error != std::errc() || last != end || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

bool ParseInt(std::string_view text, long long low, long long high, int& out) {
    long long value = 0;
    if (!ParseInteger(text, low, high, value)) {
        return false;
    }
    // Loses nothing as long as the caller's bounds lie within int.
    out = static_cast<int>(value);
    return true;
}

// Joins the names from `first` up to but not including `last`, as in "a, b, c"; an empty range
// gives an empty text.
std::string Listed(const char* const* first, const char* const* last) {
    std::string list;
    for (const char* const* name = first; name != last; ++name) {
        list += std::string(name == first ? "" : ", ") + *name;
    }
    return list;
}

// SYUIRIS_SIM_EYE's items (name=value, a comma between two) set on both
// eyes. What the value should have been when it cannot be read, else empty.
std::string ReadEyes(std::string_view text, SySimEye& left, SySimEye& right) {
    // Taken from EyeFields, so a field added there is accepted and listed without a change here.
    std::vector<const char*> names{"kind"};
    for (const EyeField& field : EyeFields()) {
        names.push_back(field.name);
    }
    names.push_back("seed");
    const std::string allNames = Listed(names.data(), names.data() + names.size());
    std::set<std::string_view> seen;
    // The <= makes a trailing comma an error: in "kind=open," the comma is at 9 and the size is
    // 10, so a last round starts at 10 and finds an empty item. Without a trailing comma, `start`
    // ends at size + 1 and the loop stops.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        start = comma + 1;
        const std::size_t equals = item.find('=');
        if (item.empty() || equals == std::string_view::npos) {
            return "comma-separated items name=value";
        }
        const std::string_view name = item.substr(0, equals);
        const std::string_view value = item.substr(equals + 1);
        // The views point into `text`, which outlives the set.
        if (!seen.insert(name).second) {
            return "each name once, " + std::string(name) + " given twice";
        }
        if (name == "kind") {
            const auto* kind = std::find_if(std::begin(kEyeKinds), std::end(kEyeKinds),
                                            [&](const auto& word) { return value == word.first; });
            if (kind == std::end(kEyeKinds)) {
                return "kind one of open, closed, none, blank, noise";
            }
            left.kind = right.kind = kind->second;
            continue;
        }
        // Kept apart from the table's fields because its range goes up to UINT_MAX, beyond what an
        // int holds.
        if (name == "seed") {
            long long seed = 0;
            if (!ParseInteger(value, 0, UINT_MAX, seed)) {
                return "seed an integer from 0 to " + std::to_string(UINT_MAX);
            }
            left.seed = right.seed = static_cast<unsigned>(seed);
            continue;
        }
        const auto* field = std::find_if(EyeFields().begin(), EyeFields().end(),
                                         [&](const EyeField& f) { return name == f.name; });
        if (field == EyeFields().end()) {
            return "names among " + allNames;
        }
        int number = 0;
        if (!ParseInt(value, field->low, field->high, number)) {
            return std::string(field->name) + " an integer from " + std::to_string(field->low) + " to " +
                   std::to_string(field->high);
        }
        // The table holds a pointer to a member, so one line sets whichever field was named, on
        // both eyes.
        left.*field->member = right.*field->member = number;
    }
    // Done after the last item, because the items come in any order and each may be within its own
    // range while the pupil and iris do not fit together. Both eyes are checked, since fields not
    // named keep the values each eye came with.
    if (!EyeValid(left) || !EyeValid(right)) {
        return "each eye's pupil inside its iris, pupil_r below iris_r";
    }
    return std::string();
}

// A value as printable text on one line: other bytes, quotes and
// backslashes as \xNN.
std::string Shown(const std::string& value) {
    static const char kDigits[] = "0123456789abcdef";
    std::string shown;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // The report puts the value in quotes, so a quote inside it is escaped: a"b is shown as
        // a\x22b. Escaping the backslash keeps a value that itself contains \x41 distinct from an
        // escaped byte.
        if (byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\') {
            shown += "\\x";
            shown += kDigits[byte >> 4];
            shown += kDigits[byte & 0x0F];
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace

bool IsOperationName(const std::string& name) {
    for (const char* operation : kOperations) {
        if (name == operation) {
            return true;
        }
    }
    return false;
}

// Back to the default behaviour, with no fixed or queued results and no hang. The settings stay
// scripted, so the environment is not consulted again; the call counts and the reports already
// made are kept.
void Settings::Reset() {
    m_scripted = true;
    m_behaviour = Behaviour{};
    m_fixed.clear();
    m_next.clear();
    EndHang();
}

bool Settings::SetResult(const std::string& operation, int result) {
    // Set before the name is checked, so even a refused call ends the use of the environment. The
    // other setters do the same.
    m_scripted = true;
    if (!IsOperationName(operation)) {
        return false;
    }
    // Holds for all later calls of the operation, until set again or Reset.
    m_fixed[operation] = result;
    return true;
}

bool Settings::SetNextResult(const std::string& operation, int result) {
    m_scripted = true;
    if (!IsOperationName(operation)) {
        return false;
    }
    // Queued results go first, in order, then the fixed one. With a fixed 0 and then 5 and 7
    // queued, the calls return 5, 7, 0, 0.
    m_next[operation].push_back(result);
    return true;
}

void Settings::SetCompletion(SySimCompletion how, int delayMs) {
    m_scripted = true;
    m_behaviour.completion = how;
    m_behaviour.delayMs = delayMs < 0 ? 0 : delayMs;
}

void Settings::SetStatus(int status) {
    m_scripted = true;
    m_behaviour.status = status;
}

// Scripted, the two eyes can differ; SYUIRIS_SIM_IMAGES gives both the same.
void Settings::SetImages(SySimImages left, SySimImages right) {
    m_scripted = true;
    m_behaviour.leftImage = left;
    m_behaviour.rightImage = right;
}

void Settings::SetStopStatus(int status) {
    m_scripted = true;
    m_behaviour.stopStatus = status;
}

void Settings::SetStopDelay(int delayMs) {
    m_scripted = true;
    m_behaviour.stopDelayMs = std::max(delayMs, 0);
}

void Settings::SetFault(SySimFault fault) {
    m_scripted = true;
    m_behaviour.fault = fault;
}

// Null puts that eye back to its default. An eye that EyeValid refuses leaves the current one as
// it was.
bool Settings::SetEye(bool leftEye, const SySimEye* eye) {
    m_scripted = true;
    SySimEye& side = leftEye ? m_behaviour.leftEye : m_behaviour.rightEye;
    if (eye == nullptr) {
        side = DefaultEye(leftEye);
        return true;
    }
    if (!EyeValid(*eye)) {
        return false;
    }
    side = *eye;
    return true;
}

bool Settings::SetHang(const std::string& operation, int holdMs, int calls) {
    m_scripted = true;
    if (!IsOperationName(operation)) {
        return false;
    }
    // One operation can hang at a time: a second call replaces the first. A negative `calls` sets
    // no limit, and 0 holds none.
    m_hangOperation = operation;
    m_hangMs = holdMs;
    m_hangCalls = calls;
    return true;
}

void Settings::EndHang() {
    m_scripted = true;
    // An empty name equals no operation, so TakeHold stops holding; the time and the count left
    // over do no harm, as SetHang sets both again.
    m_hangOperation.clear();
}

// Empty means a variable could not be read and the call has to fail; a default Hold means the call
// is not held.
std::optional<Hold> Settings::TakeHold(const char* operation) {
    if (m_scripted) {
        if (m_hangOperation != operation || m_hangCalls == 0) {
            return Hold{};
        }
        // A positive count goes down to 0, which the test above treats as used up: with 2, the
        // first two calls are held and the third is not. A negative count is left alone and never
        // runs out.
        if (m_hangCalls > 0) {
            --m_hangCalls;
        }
        return Hold{true, m_hangMs};
    }
    // Counted whatever the variables say, so that a count set while the host
    // runs still counts from the operation's first call.
    const long long call = ++m_callsMade[operation];
    const std::string named = platform::EnvironmentText("SYUIRIS_SIM_HANG");
    if (named.empty()) {
        return Hold{};
    }
    // A misspelt name fails the calls of all operations, since there is no telling which one was
    // meant.
    if (!IsOperationName(named)) {
        ReportUnreadable("SYUIRIS_SIM_HANG", named,
                         "one of " + Listed(std::begin(kOperations), std::end(kOperations)), kEveryCall);
        return std::nullopt;
    }
    if (named != operation) {
        return Hold{};
    }
    // Both are read at every call of the operation, held or not.
    Hold hold;
    // Stays -1 when the variable is unset. The range below starts at 0, so no value of the
    // variable can be taken for it.
    int calls = -1;
    const bool holdRead = EnvInt("SYUIRIS_SIM_HANG_MS", 0, INT_MAX, hold.holdMs, operation);
    const bool callsRead = EnvInt("SYUIRIS_SIM_HANG_CALLS", 0, INT_MAX, calls, operation);
    // Both reads are finished before the test, so two unreadable variables are both reported.
    if (!(holdRead && callsRead)) {
        return std::nullopt;
    }
    // With SYUIRIS_SIM_HANG_CALLS at 2, calls 1 and 2 are held and call 3 is not. If the variables
    // are set after five calls, the sixth is already past the count and goes through.
    hold.held = calls < 0 || call <= calls;
    return hold;
}

// `fallback` is what the operation returns when nothing has been set for it.
int Settings::TakeResult(const char* operation, int fallback) {
    if (!m_scripted) {
        int result = fallback;
        const bool readable =
            EnvInt(std::string("SYUIRIS_SIM_RESULT_") + operation, INT_MIN, INT_MAX, result, operation);
        return readable ? result : SYSIM_RESULT_BAD_SETTING;
    }
    // Looked up with find, so asking about an operation does not add an empty queue for it.
    auto queued = m_next.find(operation);
    if (queued != m_next.end() && !queued->second.empty()) {
        const int result = queued->second.front();
        queued->second.pop_front();
        return result;
    }
    auto fixed = m_fixed.find(operation);
    return fixed != m_fixed.end() ? fixed->second : fallback;
}

// Empty when any of the variables cannot be read; the caller then has no partly filled Behaviour
// to work with.
std::optional<Behaviour> Settings::Current() {
    if (m_scripted) {
        return m_behaviour;
    }
    // Every variable is read, so that each unreadable one is reported.
    Behaviour behaviour;
    // The variable sets both eyes at once, so it is read into one value and copied to the two
    // sides below.
    SySimImages images = SYSIM_IMAGES_BMP;
    const bool delay = EnvInt("SYUIRIS_SIM_DELAY_MS", 0, INT_MAX, behaviour.delayMs, kEnrollCalls);
    const bool status = EnvInt("SYUIRIS_SIM_STATUS", INT_MIN, INT_MAX, behaviour.status, kEnrollCalls);
    const bool completion = EnvWord("SYUIRIS_SIM_COMPLETION", kCompletions, behaviour.completion);
    const bool imagesRead = EnvWord("SYUIRIS_SIM_IMAGES", kImages, images);
    const bool stopStatus =
        EnvInt("SYUIRIS_SIM_STOP_STATUS", INT_MIN, INT_MAX, behaviour.stopStatus, kEnrollCalls);
    const bool stopDelay =
        EnvInt("SYUIRIS_SIM_STOP_DELAY_MS", 0, INT_MAX, behaviour.stopDelayMs, kEnrollCalls);
    const bool fault = EnvWord("SYUIRIS_SIM_FAULT", kFaults, behaviour.fault);
    const bool eyes = EnvEyes(behaviour.leftEye, behaviour.rightEye);
    // The results are kept in named flags and joined here; an && between the reads themselves
    // would stop at the first failure and leave the rest unreported.
    if (!(delay && status && completion && imagesRead && stopStatus && stopDelay && fault && eyes)) {
        return std::nullopt;
    }
    behaviour.leftImage = images;
    behaviour.rightImage = images;
    return behaviour;
}

// True when `out` is usable: either parsed, or untouched and still the caller's default. `failing`
// names, for the report, the calls that will fail.
bool Settings::EnvInt(const std::string& name, long long low, long long high, int& out, const char* failing) {
    // Unset and empty both mean the default.
    const std::string text = platform::EnvironmentText(name.c_str());
    if (text.empty() || ParseInt(text, low, high, out)) {
        return true;
    }
    ReportUnreadable(name, text, "an integer from " + std::to_string(low) + " to " + std::to_string(high),
                     failing);
    return false;
}

bool Settings::EnvEyes(SySimEye& left, SySimEye& right) {
    const char* const name = "SYUIRIS_SIM_EYE";
    const std::string text = platform::EnvironmentText(name);
    if (text.empty()) {
        return true;
    }
    // On an error the eyes may already be partly changed; Current then discards the whole
    // Behaviour.
    const std::string expected = ReadEyes(text, left, right);
    if (expected.empty()) {
        return true;
    }
    ReportUnreadable(name, text, expected, kEnrollCalls);
    return false;
}

template <class Value, std::size_t N>
bool Settings::EnvWord(const char* name, const std::pair<const char*, Value> (&words)[N], Value& out) {
    const std::string text = platform::EnvironmentText(name);
    if (text.empty()) {
        return true;
    }
    std::string expected = "one of ";
    // The list for the report is built while searching, and is dropped when a word matches.
    for (const auto& word : words) {
        if (text == word.first) {
            out = word.second;
            return true;
        }
        // Comparing addresses finds the first entry, which takes no comma before it.
        expected += std::string(&word == words ? "" : ", ") + word.first;
    }
    ReportUnreadable(name, text, expected, kEnrollCalls);
    return false;
}

// One line, written at once, the first time the variable holds this value.
void Settings::ReportUnreadable(const std::string& name, const std::string& value,
                                const std::string& expected, const char* failing) {
    // The key holds the value too, so a changed but still unreadable value gets a line of its own,
    // while going back to one already reported does not.
    if (!m_reported.insert(name + "=" + value).second) {
        return;
    }
    const std::string line = "SyUIris (simulated): cannot read " + name + "=\"" + Shown(value) +
                             "\", expected " + expected + "; each " + failing + " call returns " +
                             std::to_string(SYSIM_RESULT_BAD_SETTING) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace sim
