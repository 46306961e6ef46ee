// Counts every allocation made through the replaced global operator new of
// this process, whichever library asks.
#ifndef OCULANT_BENCH_ALLOCATION_COUNTER_H
#define OCULANT_BENCH_ALLOCATION_COUNTER_H

#include <cstdint>

namespace bench {

std::uint64_t AllocationCount();

} // namespace bench

#endif
