#include "SimSettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace sim {
namespace {

const char* const kOperations[] = {
    "Sykean_InitIris",
    "Sykean_CloseIris",
    "Sykean_SetCameraParams",
    "Sykean_SetIrisParams",
    "Sykean_EnrollLeftIris",
    "Sykean_EnrollRightIris",
    "Sykean_EnrollBothIris",
    "Sykean_SetEnrollBothCallBack",
    "Sykean_SetEnrollSingleCallBack",
    "Sykean_Stop",
};

// A whole decimal integer within [low, high], or nothing.
bool ParseInt(const char* text, long long low, long long high, int& out) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

bool EnvInt(const char* name, long long low, long long high, int& out) {
    return ParseInt(std::getenv(name), low, high, out);
}

bool EnvIs(const char* name, const char* value) {
    const char* text = std::getenv(name);
    return text != nullptr && std::strcmp(text, value) == 0;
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

void Settings::Reset() {
    m_scripted = true;
    m_behaviour = Behaviour{};
    m_fixed.clear();
    m_next.clear();
}

bool Settings::SetResult(const std::string& operation, int result) {
    m_scripted = true;
    if (!IsOperationName(operation)) {
        return false;
    }
    m_fixed[operation] = result;
    return true;
}

bool Settings::SetNextResult(const std::string& operation, int result) {
    m_scripted = true;
    if (!IsOperationName(operation)) {
        return false;
    }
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

void Settings::SetImages(SySimImages left, SySimImages right) {
    m_scripted = true;
    m_behaviour.leftImage = left;
    m_behaviour.rightImage = right;
}

int Settings::TakeResult(const char* operation, int fallback) {
    if (!m_scripted) {
        int result = fallback;
        EnvInt((std::string("SYUIRIS_SIM_RESULT_") + operation).c_str(), INT_MIN, INT_MAX, result);
        return result;
    }
    auto queued = m_next.find(operation);
    if (queued != m_next.end() && !queued->second.empty()) {
        const int result = queued->second.front();
        queued->second.pop_front();
        return result;
    }
    auto fixed = m_fixed.find(operation);
    return fixed != m_fixed.end() ? fixed->second : fallback;
}

Behaviour Settings::Current() const {
    if (m_scripted) {
        return m_behaviour;
    }
    Behaviour behaviour;
    EnvInt("SYUIRIS_SIM_DELAY_MS", 0, INT_MAX, behaviour.delayMs);
    EnvInt("SYUIRIS_SIM_STATUS", INT_MIN, INT_MAX, behaviour.status);
    if (EnvIs("SYUIRIS_SIM_COMPLETION", "inline")) {
        behaviour.completion = SYSIM_COMPLETION_INLINE;
    } else if (EnvIs("SYUIRIS_SIM_COMPLETION", "never")) {
        behaviour.completion = SYSIM_COMPLETION_NEVER;
    }
    SySimImages images = SYSIM_IMAGES_BMP;
    if (EnvIs("SYUIRIS_SIM_IMAGES", "empty")) {
        images = SYSIM_IMAGES_EMPTY;
    } else if (EnvIs("SYUIRIS_SIM_IMAGES", "none")) {
        images = SYSIM_IMAGES_NONE;
    } else if (EnvIs("SYUIRIS_SIM_IMAGES", "keep")) {
        images = SYSIM_IMAGES_KEEP;
    }
    behaviour.leftImage = images;
    behaviour.rightImage = images;
    return behaviour;
}

} // namespace sim
