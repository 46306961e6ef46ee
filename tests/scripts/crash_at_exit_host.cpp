// A deliberate fault: one test that passes, and a worker thread that faults
// while the process exits, after GoogleTest has reported success. Its run
// must fail: the check that runs it expects exactly that.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::mutex g_mutex;
std::condition_variable g_cond;
bool g_exiting = false;

// At exit, after main returned: wakes the worker and waits for its fault.
struct FaultAtExit {
    std::thread worker;
    ~FaultAtExit() {
        if (worker.joinable()) {
            {
                std::lock_guard<std::mutex> lock(g_mutex);
                g_exiting = true;
            }
            g_cond.notify_all();
            worker.join();
        }
    }
} g_faultAtExit;

TEST(CrashAtExitTest, PassesThenLeavesAFaultForTheExit) {
    g_faultAtExit.worker = std::thread([] {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_cond.wait(lock, [] { return g_exiting; });
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    });
    SUCCEED();
}

} // namespace
