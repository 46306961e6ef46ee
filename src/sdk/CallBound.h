// How long a public call's SDK calls may take together: the process's
// setting, read at each call.
#ifndef OCULANT_SDK_CALLBOUND_H
#define OCULANT_SDK_CALLBOUND_H

#include <chrono>
#include <optional>
#include <string>

namespace Oculant {
namespace sdk {

constexpr const char* kCallBoundVariable = "OCULANT_SDK_CALL_TIMEOUT_MS";
constexpr std::chrono::milliseconds kDefaultCallBound{30000};
constexpr long long kLeastCallBoundMs = 100;
constexpr long long kMostCallBoundMs = 3600000;

// The bound a value of the setting gives: the default when it is unset or
// empty, nothing when it is not decimal digits alone within the range.
std::optional<std::chrono::milliseconds> CallBoundOf(const std::optional<std::string>& value);

// The bound as the setting holds it now.
std::optional<std::chrono::milliseconds> CallBound();

} // namespace sdk
} // namespace Oculant

#endif // OCULANT_SDK_CALLBOUND_H
