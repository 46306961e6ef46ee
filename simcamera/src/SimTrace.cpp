/*
 * Encodes text so that no tab or line feed in it can split a trace line, and appends lines to the
 * file named by the environment at each call.
 */
#include "SimTrace.h"

#include "SimPlatform.h"

#include <mutex>

namespace sim {

std::string HexText(const char* text) {
    if (text == nullptr) {
        return "null";
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char* p = text; *p != '\0'; ++p) {
        // Where char is signed, 0xE9 would be negative and its shift index before kDigits;
        // unsigned, it gives e, then 9.
        const auto byte = static_cast<unsigned char>(*p);
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}

void TraceLine(const std::string& line) {
    const std::string path = platform::EnvironmentText("SYUIRIS_SIM_TRACE");
    if (path.empty()) {
        return;
    }
    // Calls and completions come from several threads; one line at a time.
    static std::mutex traceMutex;
    std::lock_guard<std::mutex> lock(traceMutex);
    platform::AppendToFile(path, line + "\n");
}

} // namespace sim
