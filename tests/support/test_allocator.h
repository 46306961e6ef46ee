// Replaces the global operator new of the test executable that links
// test_allocator.cpp, so that a test can count the allocations of a call and
// make one large allocation fail. The library's objects linked into the
// executable, and in a native build the library itself, take their memory
// from it too; a Windows DLL carries its own allocator, so there a failure
// reaches only the test.
#ifndef OCULANT_TESTS_TEST_ALLOCATOR_H
#define OCULANT_TESTS_TEST_ALLOCATOR_H

#include <cstddef>
#include <cstdint>

// Every allocation made through the replaced operator new so far.
std::uint64_t AllocationCount();

// Both parameter texts are built before anything is sent, and the iris
// text, the only allocation this large on the way, is built second.
constexpr std::size_t kIrisTextSize = 600;

enum class AllocationFailure {
    None,
    BadAlloc,    // std::bad_alloc, as memory that ran out
    SystemError, // std::system_error, as any other failure of the runtime
};

// Arms the next allocation of at least kIrisTextSize bytes to throw.
void FailNextLargeAllocation(AllocationFailure failure);
// True while the armed failure has not been used.
bool LargeAllocationFailureArmed();

// Opens a test whose injected failure must reach the library: skipped where
// the library has an allocator of its own (a GoogleTest test body only).
#if defined(_WIN32)
#define NATIVE_ONLY() GTEST_SKIP() << "the DLL's allocator cannot be replaced from the host"
#else
#define NATIVE_ONLY() (void)0
#endif

#endif
