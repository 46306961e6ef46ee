// A host that runs out of memory, for real, around calls of the C interface
// of the shipped Oculant.dll, and gives it all back after each round. Run
// under a limit of the address space (ulimit -v), so that taking all of it
// is quick and small. Two rounds:
//   every free range of the address space taken: no thread can start (its
//   stack has nowhere to go), while the heap still has room;
//   the heap taken too, everything it will still give, largest blocks first:
//   the DLL's operator new gets nothing either (its C runtime's heap is the
//   host's).
// Each call must return its failure with the code the header promises, and
// no exception may come out of the DLL; after each round the reader must
// capture as before.
//   memory_exhaustion_host [--ready]
// Exit code 0, after the line "every call as it should", when every call did
// as it should (--ready: at once, nothing tried), 1 when one did not, 2 when
// the host could not take all the memory or the camera would not capture
// beforehand, 4 when an exception came out of the C interface.
#include "SyUIrisSim.h"
#include "oculant_c.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Kept outside the heap: while the memory is taken, nothing may need it.
void* g_ranges[1 << 16];
int g_rangeCount = 0;
void* g_blocks[1 << 20];
int g_blockCount = 0;

constexpr int kMostRanges = static_cast<int>(sizeof g_ranges / sizeof g_ranges[0]);
constexpr int kMostBlocks = static_cast<int>(sizeof g_blocks / sizeof g_blocks[0]);

// Every free range of the address space, largest first, down to the
// allocation granularity. False when the address space has no limit.
bool TakeAddressSpace() {
    // Wine keeps a byte for each page it reserves: the whole address space
    // of a process without a limit (128 TiB) would cost 32 GiB of them.
    constexpr SIZE_T kMostTaken = SIZE_T{64} << 30;
    SIZE_T taken = 0;
    for (SIZE_T size = SIZE_T{1} << 30; size >= SIZE_T{64} * 1024; size /= 2) {
        while (g_rangeCount < kMostRanges) {
            if (taken + size > kMostTaken) {
                return false;
            }
            void* range = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
            if (range == nullptr) {
                break;
            }
            g_ranges[g_rangeCount++] = range;
            taken += size;
        }
    }
    return VirtualAlloc(nullptr, SIZE_T{64} * 1024, MEM_RESERVE, PAGE_NOACCESS) == nullptr;
}

// Every block the heap will still give, largest first, down to one byte,
// but for one hole of 24 bytes: what the DLL's C++ runtime takes, on first
// use, for the lock of its emergency pool, from which it throws when memory
// has run out. (Its threads library makes that lock only then; with no room
// for it, the throw fails inside the runtime, the process dies of a stack
// overflow, and no library could help it. A process that ran out of memory
// the ordinary way still has small holes like it.) No exception fits in it.
// False when the heap still gives more.
bool TakeHeap() {
    void* hole = std::malloc(24);
    for (std::size_t size = std::size_t{1} << 30; size >= 1; size /= 2) {
        while (g_blockCount < kMostBlocks) {
            void* block = std::malloc(size);
            if (block == nullptr) {
                break;
            }
            g_blocks[g_blockCount++] = block;
        }
    }
    void* more = std::malloc(1);
    std::free(more);
    std::free(hole);
    return hole != nullptr && more == nullptr;
}

void GiveEverythingBack() {
    while (g_blockCount > 0) {
        std::free(g_blocks[--g_blockCount]);
    }
    while (g_rangeCount > 0) {
        VirtualFree(g_ranges[--g_rangeCount], 0, MEM_RELEASE);
    }
}

// Each C function that reaches the SDK, and what it gave.
struct Made {
    const char* name;
    int (*make)(oculant_reader* reader);
    int result;
    int code;
    int readerCode;
    int fromSdk;
};

struct Round {
    const char* name;
    bool heapToo;
    int code; // what each call records
    // oculant_reader_create returns NULL; not asked while the heap has room,
    // which it then may or may not have for a whole reader.
    bool noReader;
};

// In this order: the first exception thrown on a thread inside the DLL takes
// a little memory for that thread's exception state (MinGW's emulated
// thread-local storage), and with none to be had the process dies at that
// throw, of a page fault in the runtime, whatever the library does. The
// first round's exceptions give the host's thread that state while the heap
// has room.
const Round kRounds[] = {
    {"no thread can start", false, OCULANT_ERR_SYSTEM, false},
    {"no memory at all", true, OCULANT_ERR_NO_MEMORY, true},
};

int g_failures = 0;

void Expect(bool holds, const char* round, const char* what) {
    if (!holds) {
        std::printf("FAIL %s: %s\n", round, what);
        ++g_failures;
    }
}

bool Captures(oculant_reader* reader) {
    return oculant_init(reader, 0) == 1 && oculant_collect(reader, OCULANT_EYE_LEFT, 10) == 1 &&
           oculant_image_path_utf8(reader, OCULANT_EYE_LEFT, nullptr, 0) > 0;
}

// One round on `reader`; false when the memory could not all be taken.
bool RunRound(const Round& round, oculant_reader* reader) {
    Made made[] = {
        {"oculant_init", [](oculant_reader* r) { return oculant_init(r, 0); }, 0, 0, 0, 0},
        {"oculant_collect", [](oculant_reader* r) { return oculant_collect(r, OCULANT_EYE_BOTH, 10); }, 0, 0,
         0, 0},
        {"oculant_stop", [](oculant_reader* r) { return oculant_stop(r); }, 0, 0, 0, 0},
        {"oculant_cleanup", [](oculant_reader* r) { return oculant_cleanup(r); }, 0, 0, 0, 0},
    };
    // Nothing from here may allocate until everything is given back.
    if (!TakeAddressSpace() || (round.heapToo && !TakeHeap())) {
        GiveEverythingBack();
        std::printf("%s: memory is still there after everything was taken (is the address space limited?)\n",
                    round.name);
        return false;
    }
    oculant_reader* second = round.noReader ? oculant_reader_create() : nullptr;
    for (Made& call : made) {
        call.result = call.make(reader);
        call.code = oculant_last_error(reader);
        call.readerCode = oculant_reader_last_error(reader);
        call.fromSdk = oculant_last_error_from_sdk(reader);
    }
    const std::size_t path = oculant_image_path_utf8(reader, OCULANT_EYE_LEFT, nullptr, 0);
    const int ranges = g_rangeCount;
    const int blocks = g_blockCount;
    GiveEverythingBack();

    std::printf("%s: %d ranges of the address space and %d blocks of the heap taken\n", round.name, ranges,
                blocks);
    Expect(second == nullptr, round.name, "oculant_reader_create returns NULL");
    oculant_reader_destroy(second);
    for (const Made& call : made) {
        std::printf("  %s: %d, code %d, the reader's %d, from the SDK %d\n", call.name, call.result,
                    call.code, call.readerCode, call.fromSdk);
        Expect(call.result == 0, round.name, "the call returns 0");
        Expect(call.code == round.code, round.name, "the thread's code");
        Expect(call.readerCode == round.code, round.name, "the reader's code");
        Expect(call.fromSdk == 0, round.name, "the code is not the SDK's");
    }
    Expect(path == 0, round.name, "a failed capture leaves no path");
    Expect(Captures(reader), round.name, "the reader captures afterwards");
    return true;
}

int Run() {
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    oculant_reader* reader = oculant_reader_create();
    if (reader == nullptr || !Captures(reader)) {
        std::printf("the camera does not capture: %d\n", oculant_last_error(reader));
        return 2;
    }
    // This thread's code has its place now: recording another into it needs
    // no memory.
    Expect(oculant_collect(reader, 9, 10) == 0 && oculant_last_error(reader) == OCULANT_ERR_EYE_MODE,
           "before", "a capture with eye mode 9 records OCULANT_ERR_EYE_MODE");
    for (const Round& round : kRounds) {
        if (!RunRound(round, reader)) {
            return 2;
        }
    }
    oculant_reader_destroy(reader);
    if (g_failures != 0) {
        return 1;
    }
    // Wine can end a process that died of a stack overflow with exit code 0:
    // the caller reads this line too.
    std::printf("every call as it should\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--ready") == 0) {
        return 0;
    }
    try {
        return Run();
    } catch (...) {
        GiveEverythingBack();
        std::printf("FAIL an exception came out of the C interface\n");
        return 4;
    }
}
