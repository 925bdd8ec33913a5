/*
 * Drives the memory stream through reading, writing, seeking, opening and reserving, and checks
 * both the returned counts and the public fields behind them. A stream either borrows the caller's
 * bytes or owns a buffer that can grow, and this decides whether it may be opened for writing.
 * Reads and writes share one position, so a test that goes back over its data has to seek first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/DRMemoryFile.h"

namespace {
// Fills the bytes with 1, 2, 3 and so on, so up to n = 255 none is zero and a zero in an output
// buffer marks a byte that was not written.
std::vector<uint8_t> counting(int n) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = uint8_t(i + 1);
    return v;
}
}  // namespace

TEST(MemoryFile, ShortReadCopiesTheTailAndCountsWholeElements) {
    std::vector<uint8_t> bytes = counting(10);
    DRMemoryFile stream(10, bytes.data());
    uint8_t out[12] = {};
    // Twelve bytes are asked for and ten are left. All ten are copied and the position reaches the
    // end, but the result counts only complete elements: 10 / 4 = 2.
    EXPECT_EQ(stream.read(out, 4, 3), 2);
    EXPECT_EQ(std::memcmp(out, bytes.data(), 10), 0);
    EXPECT_EQ(out[10], 0);
    EXPECT_EQ(stream.position, 10);
    EXPECT_EQ(stream.read(out, 1, 1), 0);
}

TEST(MemoryFile, ReadAdvancesByWholeRequest) {
    std::vector<uint8_t> bytes = counting(10);
    DRMemoryFile stream(10, bytes.data());
    uint16_t pair[2];
    EXPECT_EQ(stream.read(pair, 2, 2), 2);
    EXPECT_EQ(stream.position, 4);
    // A negative element size reads nothing and must not move the position backwards.
    EXPECT_EQ(stream.read(pair, -2, 2), 0);
    EXPECT_EQ(stream.position, 4);
}

TEST(MemoryFile, WriteGrowsByTheLargerOfIncrementAndOverflow) {
    // 16 is both the first capacity and the increment for later growth.
    DRMemoryFile stream(16);
    EXPECT_EQ(stream.capacity, 16);
    std::vector<uint8_t> hundred = counting(100);
    EXPECT_EQ(stream.write(hundred.data(), 1, 100), 100);
    // The write passes the size of 0 by 100, more than the increment of 16, so the capacity
    // becomes 16 + 100.
    EXPECT_EQ(stream.capacity, 116);
    EXPECT_EQ(stream.size, 100);
    uint32_t word = 0xA1B2C3D4;
    EXPECT_EQ(stream.write(&word, 4, 1), 1);
    EXPECT_EQ(stream.capacity, 116);
    EXPECT_EQ(stream.size, 104);
    EXPECT_EQ(stream.write(hundred.data(), 1, 10), 10);
    EXPECT_EQ(stream.capacity, 116);
    // 10 more pass the size by less than the increment: it grows by the increment.
    EXPECT_EQ(stream.write(hundred.data(), 1, 10), 10);
    EXPECT_EQ(stream.capacity, 132);
    EXPECT_EQ(std::memcmp(stream.data, hundred.data(), 100), 0);
    EXPECT_EQ(std::memcmp(stream.data + 100, &word, 4), 0);
    EXPECT_EQ(std::memcmp(stream.data + 114, hundred.data(), 10), 0);
    EXPECT_EQ(stream.close(), 0);
    // Closing trims the buffer to its content: 100 + 4 + 10 + 10 = 124.
    EXPECT_EQ(stream.capacity, 124);
}

TEST(MemoryFile, WriteAfterSeekingBackOverwritesInPlace) {
    DRMemoryFile stream(8);
    std::vector<uint8_t> bytes = counting(6);
    stream.write(bytes.data(), 1, 6);
    ASSERT_EQ(stream.seek(2, 0), 0);
    uint8_t x[2] = {0xEE, 0xFF};
    stream.write(x, 1, 2);
    // The size grows only when a write passes the end; bytes 2 and 3 were replaced and the tail is
    // still there.
    EXPECT_EQ(stream.size, 6);
    EXPECT_EQ(stream.position, 4);
    EXPECT_EQ(stream.data[2], 0xEE);
    EXPECT_EQ(stream.data[5], 6);
}

TEST(MemoryFile, ModesGateReadsAndWrites) {
    std::vector<uint8_t> bytes = counting(4);
    DRMemoryFile borrowed(4, bytes.data());
    // Borrowed bytes can't be opened for writing. A refused mode, an unknown one and a null one
    // give null, while success returns the stream itself.
    EXPECT_EQ(borrowed.open("w"), nullptr);
    EXPECT_EQ(borrowed.open("x"), nullptr);
    EXPECT_EQ(borrowed.open(nullptr), nullptr);
    EXPECT_EQ(borrowed.open("rb"), &borrowed);
    EXPECT_EQ(borrowed.write(bytes.data(), 1, 1), 0);

    DRMemoryFile owned(4);
    EXPECT_EQ(owned.open("wb"), &owned);
    EXPECT_EQ(owned.write(bytes.data(), 1, 4), 4);
    uint8_t out[4];
    EXPECT_EQ(owned.read(out, 1, 1), 0);  // write mode
    ASSERT_EQ(owned.open("r"), &owned);
    owned.seek(0, 0);
    EXPECT_EQ(owned.read(out, 1, 4), 4);
    EXPECT_EQ(std::memcmp(out, bytes.data(), 4), 0);
}

TEST(MemoryFile, SeekStaysInsideTheContent) {
    // Origin 1 counts from the current position and 2 from the end; 0, and the unknown 9, count
    // from the start. Result 0 means success. A target outside 0 to 10 gives 1 and leaves the
    // position at 4: 7 from the current 4 would be 11, whereas 10 itself is allowed.
    struct Case {
        int offset, origin, result, position;
    } cases[] = {
        {-1, 0, 1, 4}, {0, 2, 0, 10},  {-3, 2, 0, 7}, {1, 2, 1, 4},  {3, 1, 0, 7},  {7, 1, 1, 4},
        {-5, 1, 1, 4}, {10, 0, 0, 10}, {0, 9, 0, 0},  {11, 0, 1, 4}, {-4, 1, 0, 0},
    };
    std::vector<uint8_t> bytes = counting(10);
    for (const Case& c : cases) {
        DRMemoryFile stream(10, bytes.data());
        stream.position = 4;
        EXPECT_EQ(stream.seek(c.offset, c.origin), c.result) << c.offset << " from " << c.origin;
        EXPECT_EQ(stream.position, c.position) << c.offset << " from " << c.origin;
    }
}

TEST(MemoryFile, ReserveKeepsTheContentAndRefusesTooSmall) {
    DRMemoryFile stream(4);
    std::vector<uint8_t> bytes = counting(6);
    stream.write(bytes.data(), 1, 6);
    EXPECT_FALSE(stream.reserve(0));
    // Five bytes could not hold the six already written.
    EXPECT_FALSE(stream.reserve(5));
    EXPECT_TRUE(stream.reserve(64));
    EXPECT_EQ(stream.capacity, 64);
    EXPECT_EQ(std::memcmp(stream.data, bytes.data(), 6), 0);
}

TEST(MemoryFile, ReserveOnBorrowedBytesCopiesThemAndLeavesTheLenderAlone) {
    std::vector<uint8_t> bytes = counting(6);
    DRMemoryFile stream(6, bytes.data());
    // The content moves to a buffer of the stream's own, because the vector still frees the old
    // one.
    ASSERT_TRUE(stream.reserve(8));
    EXPECT_NE(stream.data, bytes.data());
    EXPECT_TRUE(stream.owned);
    EXPECT_EQ(std::memcmp(stream.data, bytes.data(), 6), 0);
}

TEST(MemoryFile, BlockOwnsItsBytesAndReadsAsAStream) {
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(3));
    std::memcpy(bytes, "abc", 3);
    // The true hands the allocation to the block, so the test doesn't free it.
    DRMemoryFile block(3, bytes, true);
    char out[3];
    EXPECT_EQ(block.read(out, 3, 1), 1);
    EXPECT_EQ(std::memcmp(out, "abc", 3), 0);
}
