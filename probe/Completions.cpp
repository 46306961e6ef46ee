/*
 * Collects the completions the SDK delivers on its own threads and lets the probe wait for them
 * and copy them out. The handlers append to one log under its mutex and wake the waiters.
 * Positions in the log count from process start, so a caller notes CompletionCount before a call,
 * then waits for a higher count and reads from that position.
 */
#include "Completions.h"

#include "ProbePlatform.h"

#include <condition_variable>
#include <mutex>

namespace probe {
namespace {

struct Log {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Completion> completions; // guarded by mutex
};

// Never destroyed: the SDK's thread may still call a handler while the
// process exits.
Log& TheLog() {
    static Log* const log = new Log;
    return *log;
}

int Record(Handler handler, int status) {
    // Thread and time are taken before the lock, so waiting for it does not delay the stamp.
    const Completion completion{handler, status, platform::CurrentThreadId(), Clock::now()};
    Log& log = TheLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.completions.push_back(completion);
    log.arrived.notify_all();
    return 0;
}

} // namespace

int OnEnrollBothDone(void*, const unsigned char*, int, int, int status) {
    return Record(Handler::Both, status);
}

int OnEnrollSingleDone(void*, const unsigned char*, int, int, int status) {
    return Record(Handler::Single, status);
}

std::size_t CompletionCount() {
    Log& log = TheLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    return log.completions.size();
}

bool WaitForCompletions(std::size_t count, Clock::time_point deadline) {
    Log& log = TheLog();
    std::unique_lock<std::mutex> lock(log.mutex);
    // The predicate is tested before sleeping too, so an earlier arrival is not missed.
    return log.arrived.wait_until(lock, deadline, [&] { return log.completions.size() >= count; });
}

std::vector<Completion> CompletionsFrom(std::size_t from) {
    Log& log = TheLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (from >= log.completions.size()) {
        return {};
    }
    return {log.completions.begin() + static_cast<std::ptrdiff_t>(from), log.completions.end()};
}

} // namespace probe
