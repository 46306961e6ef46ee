// Replaces the global operator new of the test executable that links
// failing_allocator.cpp, so that a test can make one large allocation fail.
// In a native build the library takes its memory from it too; a Windows DLL
// carries its own allocator, so there the failure reaches only the test.
#ifndef OCULANT_TESTS_FAILING_ALLOCATOR_H
#define OCULANT_TESTS_FAILING_ALLOCATOR_H

#include <cstddef>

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
