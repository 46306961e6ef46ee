// operator new and delete replaced on top of malloc and free; GCC then takes
// the free in delete for a mismatch with new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include "test_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <system_error>

namespace {

// Atomic, as operator new can run on any thread while a test arms or checks the failure.
std::atomic<AllocationFailure> g_failNextLarge{AllocationFailure::None};
std::atomic<std::uint64_t> g_allocations{0};

} // namespace

std::uint64_t AllocationCount() { return g_allocations.load(); }

void FailNextLargeAllocation(AllocationFailure failure) { g_failNextLarge = failure; }

bool LargeAllocationFailureArmed() { return g_failNextLarge.load() != AllocationFailure::None; }

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size >= kIrisTextSize) {
        // The exchange disarms the failure as it reads it, so one request alone throws, even with
        // several threads allocating. A request of 600 bytes takes it; one of 599 passes by and
        // leaves it armed.
        switch (g_failNextLarge.exchange(AllocationFailure::None)) {
        case AllocationFailure::BadAlloc:
            throw std::bad_alloc();
        case AllocationFailure::SystemError:
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        case AllocationFailure::None:
            break;
        }
    }
    // malloc(0) may return null, which would pass here for exhausted memory, while new must give a
    // pointer even for size zero.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
