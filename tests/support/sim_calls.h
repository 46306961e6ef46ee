// Reading the simulated camera's record of calls in tests.
#ifndef OCULANT_TESTS_SIM_CALLS_H
#define OCULANT_TESTS_SIM_CALLS_H

#include "SyUIrisSim.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

struct RecordedCall {
    std::string name;
    std::vector<SySimArg> args;
    int result = 0;
    unsigned long long threadId = 0;

    std::string Text(std::size_t i) const { return std::string(args.at(i).text, args.at(i).textLength); }
};

inline std::vector<RecordedCall> RecordedCalls() {
    std::vector<RecordedCall> calls;
    SySimCall call;
    for (int i = 0; SySim_GetCall(i, &call) != 0; ++i) {
        calls.push_back({call.name, std::vector<SySimArg>(call.args, call.args + call.argCount), call.result,
                         call.threadId});
    }
    return calls;
}

inline std::vector<std::string> RecordedNames() {
    std::vector<std::string> names;
    for (const RecordedCall& call : RecordedCalls()) {
        names.push_back(call.name);
    }
    return names;
}

// Waits until the camera has received a call whose name begins with
// `prefix`, at or after record index `from`; false at the deadline.
inline bool WaitForCall(const std::string& prefix, int from, std::chrono::steady_clock::duration deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        const auto names = RecordedNames();
        for (std::size_t i = static_cast<std::size_t>(from); i < names.size(); ++i) {
            if (names[i].rfind(prefix, 0) == 0) {
                return true;
            }
        }
        std::this_thread::yield();
    }
    return false;
}

#endif
