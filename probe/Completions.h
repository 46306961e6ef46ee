// The completion handlers the probe registers, and what they received.
#ifndef OCULANT_PROBE_COMPLETIONS_H
#define OCULANT_PROBE_COMPLETIONS_H

#include <chrono>
#include <cstddef>
#include <vector>

namespace probe {

using Clock = std::chrono::steady_clock;

enum class Handler { Single, Both };

struct Completion {
    Handler handler;
    int status;
    unsigned long long thread;
    Clock::time_point at;
};

// The handlers: each records its call and returns 0, as the SDK expects.
int OnEnrollBothDone(void* context, const unsigned char* image, int imageLength, int step, int status);
int OnEnrollSingleDone(void* context, const unsigned char* image, int imageLength, int step, int status);

// How many completions came since the process started.
std::size_t CompletionCount();
// False when fewer than `count` had come by `deadline`.
bool WaitForCompletions(std::size_t count, Clock::time_point deadline);
// The completions from number `from` on, in the order they came.
std::vector<Completion> CompletionsFrom(std::size_t from);

} // namespace probe

#endif
