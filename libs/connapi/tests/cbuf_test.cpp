// Ring buffers: order across the wrap, partial writes, empty reads, freeing.
#include "cbuf.h"

#include <gtest/gtest.h>

#include <platform/kernel.h>

#include <array>
#include <cstring>
#include <numeric>

namespace {

// Every ring held this way is released through CBUF_Free when its test ends, and a result other
// than 0 fails that test. unique_ptr skips the deleter for null, so a failed allocation shows up
// only in the test's own ASSERT_TRUE.
struct RingDeleter {
    void operator()(CBUF* r) const { EXPECT_EQ(CBUF_Free(r), 0); }
};
using Ring = std::unique_ptr<CBUF, RingDeleter>;

Ring Make(int size) { return Ring(CBUF_Allocate(size)); }

TEST(RingBuffer, NewRingIsEmptyWithItsCapacity) {
    Ring r = Make(16);
    ASSERT_TRUE(r);
    EXPECT_EQ(CBUF_Used(r.get()), 0);
    EXPECT_EQ(CBUF_FreeSpace(r.get()), 16);
    EXPECT_EQ(r->readPos, 0);
    EXPECT_EQ(r->spare, 0u);
}

TEST(RingBuffer, DataAcrossTheEndComesBackInOrder) {
    Ring r = Make(8);
    // Moving the read position of an empty ring also moves where writing starts: 1 and 2 land in
    // slots 6 and 7, then 3, 4 and 5 wrap to slots 0 to 2.
    r->readPos = 6;
    const BYTE in[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(CBUF_Write(r.get(), in, 5), 5);
    EXPECT_EQ(r->data[6], 1);
    EXPECT_EQ(r->data[7], 2);
    EXPECT_EQ(r->data[0], 3);
    EXPECT_EQ(r->data[2], 5);
    BYTE out[8] = {};
    EXPECT_EQ(CBUF_Peek(r.get(), out, 8), 5);
    EXPECT_EQ(CBUF_Used(r.get()), 5);
    EXPECT_EQ(CBUF_Read(r.get(), out, 3), 3);
    EXPECT_EQ(0, std::memcmp(out, in, 3));
    // Three bytes taken from slot 6 leave the position at (6 + 3) mod 8 = 1.
    EXPECT_EQ(r->readPos, 1);
    EXPECT_EQ(CBUF_Read(r.get(), out, 8), 2);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 5);
}

TEST(RingBuffer, LongWriteTakesOnlyTheFreeSpace) {
    Ring r = Make(8);
    std::array<BYTE, 12> in{};
    std::iota(in.begin(), in.end(), 1);
    EXPECT_EQ(CBUF_Write(r.get(), in.data(), 5), 5);
    EXPECT_EQ(CBUF_Write(r.get(), in.data(), 12), 3);
    EXPECT_EQ(CBUF_Write(r.get(), in.data(), 1), 0);
    EXPECT_EQ(CBUF_FreeSpace(r.get()), 0);
}

TEST(RingBuffer, EmptyReadStoresOneNulEvenForZeroBytes) {
    Ring r = Make(4);
    for (int n : {0, 3}) {
        BYTE out[4] = {9, 9, 9, 9};
        EXPECT_EQ(CBUF_Read(r.get(), out, n), 0);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 9);
        // Put the marker back, or the NUL left by CBUF_Read would satisfy the check on CBUF_Peek.
        out[0] = 9;
        EXPECT_EQ(CBUF_Peek(r.get(), out, n), 0);
        EXPECT_EQ(out[0], 0);
    }
}

TEST(RingBuffer, SkipBeyondUsedEmptiesTheRing) {
    Ring r = Make(8);
    const BYTE in[] = {1, 2, 3};
    EXPECT_EQ(CBUF_Skip(r.get(), 2), 0);
    CBUF_Write(r.get(), in, 3);
    EXPECT_EQ(CBUF_Skip(r.get(), 10), 3);
    EXPECT_EQ(CBUF_Used(r.get()), 0);
}

TEST(RingBuffer, FreeRefusesWhatIsNotTheLibrarysMemory) {
    EXPECT_NE(CBUF_Free(nullptr), 0);
    CBUF onStack{};
    EXPECT_NE(CBUF_Free(&onStack), 0);
    // A data area that is not a live block is skipped; the header still goes.
    CBUF* r = CBUF_Allocate(8);
    ASSERT_TRUE(r);
    // Keep the real data pointer: once r->data is replaced and the header freed, nothing else
    // leads to that block, and the test must release it itself.
    BYTE* data = r->data;
    BYTE other[8];
    r->data = other;
    EXPECT_EQ(CBUF_Free(r), 0);
    GlobalFree(GlobalHandle(data));
}

TEST(RingBuffer, AllocateRefusesNonPositiveSizes) {
    EXPECT_EQ(CBUF_Allocate(0), nullptr);
    EXPECT_EQ(CBUF_Allocate(-5), nullptr);
}

}  // namespace
