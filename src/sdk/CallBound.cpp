#include "CallBound.h"

#include "platform/platform.h"

namespace Oculant {
namespace sdk {

std::optional<std::chrono::milliseconds> CallBoundOf(const std::optional<std::string>& value) {
    if (!value || value->empty()) {
        return kDefaultCallBound;
    }
    // Digits alone: no sign, no space, no exponent, nothing after them.
    long long ms = 0;
    for (const char c : *value) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Past the range it stays past it, without overflowing.
        if (ms <= kMostCallBoundMs) {
            ms = ms * 10 + (c - '0');
        }
    }
    if (ms < kLeastCallBoundMs || ms > kMostCallBoundMs) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(ms);
}

std::optional<std::chrono::milliseconds> CallBound() {
    // As characters: a fullwidth digit must not pass for a digit by a code
    // page's best fit.
    return CallBoundOf(platform::EnvironmentUtf8(kCallBoundVariable));
}

} // namespace sdk
} // namespace Oculant
