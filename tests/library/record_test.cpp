// Ownership of the result record's two buffers.

// The array allocation functions are replaced below to count releases; GCC
// then cannot tell that the record's delete[] matches its new[].
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include "Oculant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <type_traits>

using Oculant::IrisDataInfo;

static_assert(!std::is_copy_constructible_v<IrisDataInfo>, "two records must never release one buffer");
static_assert(!std::is_copy_assignable_v<IrisDataInfo>, "two records must never release one buffer");
static_assert(std::is_nothrow_move_constructible_v<IrisDataInfo>, "moving hands the buffers over");
static_assert(std::is_nothrow_move_assignable_v<IrisDataInfo>, "moving hands the buffers over");

namespace {

// Every array release in this process, counted by address. Addresses are
// kept as numbers: a released pointer is never used again.
std::mutex g_releaseMutex;
// Updating the map inside operator delete[] does not recurse: its nodes come from the
// single-object allocation functions, so they neither re-enter the counter nor lock the mutex
// twice.
std::map<std::uintptr_t, int> g_releases;

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// An address that was never released has no entry and reads as 0; find is used so that asking does
// not create one.
int Releases(std::uintptr_t p) {
    std::lock_guard<std::mutex> lock(g_releaseMutex);
    auto it = g_releases.find(p);
    return it == g_releases.end() ? 0 : it->second;
}

int TotalReleases() {
    std::lock_guard<std::mutex> lock(g_releaseMutex);
    int total = 0;
    for (const auto& entry : g_releases) {
        total += entry.second;
    }
    return total;
}

// The allocator may hand out an address again, so a count left from an earlier test could be
// charged to a new buffer. The fixture therefore calls this before each test.
void ForgetReleases() {
    std::lock_guard<std::mutex> lock(g_releaseMutex);
    g_releases.clear();
}

unsigned char* NewBuffer(int n) { return new unsigned char[static_cast<std::size_t>(n)]; }

} // namespace

// Both array functions go through the single-object ones, so the memory
// is allocated and released in matching pairs, also under AddressSanitizer.
void* operator new[](std::size_t size) { return ::operator new(size); }

// Replaces the global function, so array releases by other code and other threads arrive here too,
// hence the lock. Null is not counted, because deleting it releases nothing. The lock is dropped
// before the memory is handed back.
void operator delete[](void* p) noexcept {
    if (p != nullptr) {
        std::lock_guard<std::mutex> lock(g_releaseMutex);
        ++g_releases[Address(p)];
    }
    ::operator delete(p);
}

// The compiler may pick this sized form for a delete[] expression. Forwarding to the unsized one
// counts the release once, whichever form is called.
void operator delete[](void* p, std::size_t) noexcept { operator delete[](p); }

namespace {

class RecordTest : public ::testing::Test {
  protected:
    void SetUp() override { ForgetReleases(); }
};

TEST_F(RecordTest, StartsEmpty) {
    const IrisDataInfo info;
    EXPECT_EQ(info.pBuffer1, nullptr);
    EXPECT_EQ(info.nBuffer1Len, 0);
    EXPECT_EQ(info.pBuffer2, nullptr);
    EXPECT_EQ(info.nBuffer2Len, 0);
    EXPECT_TRUE(info.strLeftImagePath.empty());
    EXPECT_TRUE(info.strRightImagePath.empty());
}

TEST_F(RecordTest, DestructionReleasesEachBufferExactlyOnce) {
    unsigned char* first = NewBuffer(16);
    unsigned char* second = NewBuffer(32);
    // The addresses are taken while the buffers are alive, because the record will have released
    // them by the time the counts are read.
    const std::uintptr_t firstAt = Address(first);
    const std::uintptr_t secondAt = Address(second);
    {
        IrisDataInfo info;
        info.pBuffer1 = first;
        info.nBuffer1Len = 16;
        info.pBuffer2 = second;
        info.nBuffer2Len = 32;
    }
    // A count of 0 would mean a leak and 2 a double release.
    EXPECT_EQ(Releases(firstAt), 1);
    EXPECT_EQ(Releases(secondAt), 1);
}

TEST_F(RecordTest, NullBuffersReleaseNothing) {
    { IrisDataInfo info; }
    // The total covers the whole process since SetUp, not just this record, so no other array may
    // be released in this test.
    EXPECT_EQ(TotalReleases(), 0);
}

TEST_F(RecordTest, MoveConstructionHandsTheBuffersOver) {
    unsigned char* first = NewBuffer(8);
    unsigned char* second = NewBuffer(8);
    const std::uintptr_t firstAt = Address(first);
    const std::uintptr_t secondAt = Address(second);
    {
        IrisDataInfo source;
        source.pBuffer1 = first;
        source.nBuffer1Len = 8;
        source.pBuffer2 = second;
        // Shorter than the 8 bytes allocated, so that the two lengths differ and a move that
        // swapped them would show.
        source.nBuffer2Len = 4;
        source.strLeftImagePath = "L";
        source.strRightImagePath = "R";
        {
            // The target lives in an inner scope and dies before the source, which lets the two
            // checks below tell their releases apart.
            IrisDataInfo target(std::move(source));
            EXPECT_EQ(target.pBuffer1, first);
            EXPECT_EQ(target.nBuffer1Len, 8);
            EXPECT_EQ(target.pBuffer2, second);
            EXPECT_EQ(target.nBuffer2Len, 4);
            EXPECT_EQ(target.strLeftImagePath, "L");
            EXPECT_EQ(target.strRightImagePath, "R");
            // The moved-from record is what these look at.
            EXPECT_EQ(source.pBuffer1, nullptr); // NOLINT(bugprone-use-after-move)
            EXPECT_EQ(source.nBuffer1Len, 0);
            EXPECT_EQ(source.pBuffer2, nullptr);
            EXPECT_EQ(source.nBuffer2Len, 0);
        }
        EXPECT_EQ(Releases(firstAt), 1) << "released by the record that received it";
        EXPECT_EQ(Releases(secondAt), 1);
    }
    // Read after the source has died as well. Had it kept its pointers, the counts would now be 2.
    EXPECT_EQ(Releases(firstAt), 1) << "the moved-from record releases nothing";
    EXPECT_EQ(Releases(secondAt), 1);
}

// The target holds only a first buffer and the source only a second, so the assignment must both
// release what the target had and clear the field for which the source has nothing.
TEST_F(RecordTest, MoveAssignmentReleasesTheTargetsOwnBuffers) {
    unsigned char* old = NewBuffer(8);
    unsigned char* incoming = NewBuffer(8);
    const std::uintptr_t oldAt = Address(old);
    const std::uintptr_t incomingAt = Address(incoming);
    {
        IrisDataInfo target;
        target.pBuffer1 = old;
        IrisDataInfo source;
        source.pBuffer2 = incoming;
        source.nBuffer2Len = 8;

        target = std::move(source);
        // The old buffer goes at the assignment itself, not when the target is destroyed.
        EXPECT_EQ(Releases(oldAt), 1);
        EXPECT_EQ(Releases(incomingAt), 0);
        EXPECT_EQ(target.pBuffer1, nullptr);
        EXPECT_EQ(target.pBuffer2, incoming);
        EXPECT_EQ(target.nBuffer2Len, 8);
        EXPECT_EQ(source.pBuffer2, nullptr); // NOLINT(bugprone-use-after-move): the moved-from record

        // A reference to the same record makes the next line a self-move without the compiler
        // warning about one. An assignment that released its own buffers before taking the
        // source's would free `incoming` here and leave the count at 1.
        IrisDataInfo& alias = target;
        target = std::move(alias);
        EXPECT_EQ(target.pBuffer2, incoming) << "moving a record onto itself keeps its buffers";
        EXPECT_EQ(Releases(incomingAt), 0);
    }
    EXPECT_EQ(Releases(oldAt), 1);
    EXPECT_EQ(Releases(incomingAt), 1);
}

} // namespace
