/*
 * Tests a byte ring of fixed capacity in which AddBuffer stores a whole block or nothing, and
 * ReadBuffer takes out the oldest bytes. AddBuffer returns 0 when nothing was refused, 1 for a
 * block larger than the ring and 2 for one that does not fit the free space. The tests move the
 * read and write offsets first, so that later blocks cross the end of the memory. Reads go to a
 * plain pointer or to a CBaseBuffer, and a random run compares the ring with a deque.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <numeric>
#include <random>
#include <vector>

#include "common/base/CBaseBuffer.h"
#include "common/base/CCircleBuffer.h"

namespace {
// The values count up from first and wrap after 255, so a byte out of place is visible in a
// comparison.
std::vector<uint8_t> Bytes(int count, int first) {
    std::vector<uint8_t> v(static_cast<size_t>(count));
    std::iota(v.begin(), v.end(), static_cast<uint8_t>(first));
    return v;
}

std::vector<uint8_t> Read(CCircleBuffer& ring, int len) {
    std::vector<uint8_t> out(static_cast<size_t>(len > 0 ? len : 0));
    // The original len is passed on, so zero and negative lengths reach the ring, while the vector
    // size is kept at 0 for them.
    int n = ring.ReadBuffer(out.data(), len);
    out.resize(static_cast<size_t>(n));
    return out;
}
}  // namespace

TEST(CCircleBuffer, BlockWrapsAcrossTheEndAndReadsBackInOrder) {
    CCircleBuffer ring;
    ring.InitCircleBuffer(8);
    auto a = Bytes(5, 1);
    ASSERT_EQ(ring.AddBuffer(a.data(), 5), 0);
    // This moves the read offset to 3 and leaves the bytes 4 and 5 stored at offsets 3 and 4.
    EXPECT_EQ(Read(ring, 3), Bytes(3, 1));
    auto b = Bytes(6, 100);  // 3 bytes at offsets 5..7, 3 at 0..2
    ASSERT_EQ(ring.AddBuffer(b.data(), 6), 0);
    EXPECT_EQ(ring.GetAvailSize(), 8);

    std::vector<uint8_t> expected = {4, 5, 100, 101, 102, 103, 104, 105};
    EXPECT_EQ(Read(ring, 8), expected);
    EXPECT_EQ(ring.GetAvailSize(), 0);
    // The read offset is now 3: the next block starts there and wraps again.
    auto c = Bytes(7, 50);
    // The seven bytes fill offsets 3 to 7 and then 0 and 1.
    ASSERT_EQ(ring.AddBuffer(c.data(), 7), 0);
    EXPECT_EQ(Read(ring, 7), c);
}

TEST(CCircleBuffer, AddIsAllOrNothing) {
    struct Case {
        int size, stored, len, result;
    } cases[] = {
        {8, 3, 5, 0},   // exactly the free space
        {8, 3, 6, 2},   // one byte more than the free space
        {8, 0, 9, 1},   // larger than the whole ring, even when empty
        {8, 8, 9, 1},   // larger than the ring wins over "too full"
        {8, 8, 1, 2},
        {0, 0, 1, 1},   // never initialised
        {8, 0, 0, 0},   // nothing to store
        {8, 0, -4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " stored " << c.stored << " len " << c.len);
        CCircleBuffer ring;
        ring.InitCircleBuffer(c.size);
        auto fill = Bytes(c.stored, 0);
        if (c.stored > 0) {
            ASSERT_EQ(ring.AddBuffer(fill.data(), c.stored), 0);
        }
        // At least one byte is allocated, so the lengths 0 and -4 are tested with a valid pointer
        // and not by way of null data.
        auto block = Bytes(c.len > 0 ? c.len : 1, 200);
        EXPECT_EQ(ring.AddBuffer(block.data(), c.len), c.result);
        // The stored count grows only when the block was accepted and had a positive length.
        int expectedStored = c.stored + (c.result == 0 && c.len > 0 ? c.len : 0);
        EXPECT_EQ(ring.GetAvailSize(), expectedStored);
        EXPECT_EQ(Read(ring, c.stored), fill);  // a refused block left the content alone
    }
}

TEST(CCircleBuffer, NullDataStoresNothing) {
    CCircleBuffer ring;
    ring.InitCircleBuffer(8);
    // The result is still 0, so the return value alone does not tell that bytes were stored.
    EXPECT_EQ(ring.AddBuffer(nullptr, 4), 0);
    EXPECT_EQ(ring.GetAvailSize(), 0);
}

TEST(CCircleBuffer, ReadTakesAtMostWhatIsStored) {
    CCircleBuffer ring;
    ring.InitCircleBuffer(8);
    auto a = Bytes(4, 10);
    ring.AddBuffer(a.data(), 4);
    EXPECT_EQ(Read(ring, 0), std::vector<uint8_t>{});
    EXPECT_EQ(Read(ring, -1), std::vector<uint8_t>{});
    // Asking for 10 returns the 4 stored bytes, and the count tells the caller how much of the
    // buffer is valid.
    EXPECT_EQ(Read(ring, 10), a);
    EXPECT_EQ(Read(ring, 10), std::vector<uint8_t>{});
    EXPECT_EQ(ring.ReadBuffer(nullptr, 4), 0);
}

TEST(CCircleBuffer, BlockEndingAtTheMemoryEndWrapsTheWritePosition) {
    CCircleBuffer ring;
    ring.InitCircleBuffer(8);
    auto a = Bytes(8, 0);
    // The block fills offsets 0 to 7, so the write position must go from 8 back to 0. Otherwise
    // the next block would land behind the memory.
    ASSERT_EQ(ring.AddBuffer(a.data(), 8), 0);
    EXPECT_EQ(Read(ring, 2), Bytes(2, 0));
    auto b = Bytes(2, 90);  // written at offset 0
    ASSERT_EQ(ring.AddBuffer(b.data(), 2), 0);
    std::vector<uint8_t> expected = {2, 3, 4, 5, 6, 7, 90, 91};
    EXPECT_EQ(Read(ring, 8), expected);
}

TEST(CCircleBuffer, ReadIntoBaseBufferGrowsIt) {
    CCircleBuffer ring;
    ring.InitCircleBuffer(8);
    auto a = Bytes(6, 1);
    ring.AddBuffer(a.data(), 6);
    // Four of six bytes are taken, so the read offset is 4 and the next block goes to offsets 6, 7
    // and 0.
    Read(ring, 4);  // the 5 bytes below wrap the end
    auto b = Bytes(3, 40);
    ring.AddBuffer(b.data(), 3);

    CBaseBuffer out;
    // Two bytes are too few for the five stored ones, so the read has to enlarge the buffer
    // itself.
    ASSERT_EQ(out.SetBufferSize(2), 1);
    EXPECT_EQ(ring.ReadBuffer(&out), 5);
    EXPECT_EQ(out.GetBufSize(), 5u);
    EXPECT_EQ(out.GetAvailSize(), 5u);
    std::vector<uint8_t> expected = {5, 6, 40, 41, 42};
    EXPECT_EQ(std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + 5), expected);
    EXPECT_EQ(ring.GetAvailSize(), 0);

    // An empty ring leaves an empty buffer; a null buffer is refused.
    EXPECT_EQ(ring.ReadBuffer(&out), 0);
    EXPECT_EQ(out.GetAvailSize(), 0u);
    // The cast selects the CBaseBuffer overload, which a bare nullptr does not name.
    EXPECT_EQ(ring.ReadBuffer(static_cast<CBaseBuffer*>(nullptr)), 0);
}

TEST(CCircleBuffer, ReadIntoBoundBufferWritesInPlace) {
    CCircleBuffer ring;
    ring.InitCircleBuffer(8);
    auto a = Bytes(3, 7);
    ring.AddBuffer(a.data(), 3);
    uint8_t memory[6] = {};
    CBaseBuffer out;
    out.BindBuffer(memory, sizeof memory);
    EXPECT_EQ(ring.ReadBuffer(&out), 3);
    // Six bytes are enough for three, so the buffer must stay bound to the caller's memory and not
    // switch to its own.
    EXPECT_EQ(out.GetBuffer(), memory);
    EXPECT_EQ(std::vector<uint8_t>(memory, memory + 3), a);
    // The available size is the number of bytes read, not the size of the bound memory.
    EXPECT_EQ(out.GetAvailSize(), 3u);
}

TEST(CCircleBuffer, ResetFreeAndReinit) {
    CCircleBuffer ring;
    ring.InitCircleBuffer(8);
    auto a = Bytes(5, 1);
    ring.AddBuffer(a.data(), 5);
    Read(ring, 2);
    ring.Reset();
    EXPECT_EQ(ring.GetAvailSize(), 0);
    // Reset empties the ring but keeps its memory, unlike Free, after which the size is 0.
    EXPECT_EQ(ring.GetBufferSize(), 8);
    auto full = Bytes(8, 30);
    EXPECT_EQ(ring.AddBuffer(full.data(), 8), 0);  // whole ring usable again from offset 0
    EXPECT_EQ(Read(ring, 8), full);

    ring.InitCircleBuffer(4);  // discards the content
    EXPECT_EQ(ring.GetBufferSize(), 4);
    EXPECT_EQ(ring.GetAvailSize(), 0);

    for (int size : {0, -5}) {
        ring.InitCircleBuffer(size);  // no ring, as after Free
        EXPECT_EQ(ring.GetBufferSize(), 0);
        // With a capacity of 0 even one byte is larger than the ring, hence result 1 and not 2.
        EXPECT_EQ(ring.AddBuffer(a.data(), 1), 1);
    }
    // The ring has no memory at this point, so Free must also cope with having nothing to release.
    ring.Free();
    EXPECT_EQ(ring.GetBufferSize(), 0);
    EXPECT_EQ(ring.AddBuffer(a.data(), 1), 1);
}

TEST(CCircleBuffer, LengthNearIntLimitDoesNotOverflow) {
    // stored + len would wrap a 32-bit int; the block must be refused, not written.
    CCircleBuffer ring;
    ring.InitCircleBuffer(16);
    auto a = Bytes(10, 0);
    ring.AddBuffer(a.data(), 10);
    uint8_t one = 0;
    // Just one byte lies behind the pointer, so the length has to be refused before anything is
    // copied. It exceeds the ring's 16 bytes, which gives 1.
    EXPECT_EQ(ring.AddBuffer(&one, INT32_MAX), 1);
    EXPECT_EQ(ring.GetAvailSize(), 10);
    // A huge read length into a small buffer: only what is stored may be written (ASan watches).
    std::vector<uint8_t> out(10);
    EXPECT_EQ(ring.ReadBuffer(out.data(), INT32_MAX), 10);
    EXPECT_EQ(out, a);
}

TEST(CCircleBuffer, RandomAddsAndReadsMatchAQueue) {
    std::mt19937 rng(12345);
    for (int size : {1, 2, 7, 8, 64, 1000}) {
        SCOPED_TRACE(size);
        CCircleBuffer ring;
        ring.InitCircleBuffer(size);
        std::deque<uint8_t> model;
        uint8_t next = 0;
        for (int step = 0; step < 4000; ++step) {
            // The range reaches past both limits: -1 and 0 mean nothing to do, and size + 1 and
            // size + 2 exceed the ring.
            std::uniform_int_distribution<int> len(-1, size + 2);
            int n = len(rng);
            if (rng() % 2 == 0) {
                std::vector<uint8_t> block(static_cast<size_t>(n > 0 ? n : 1));
                // The counter runs on even when the block is then refused, so bytes left behind by
                // a refused block would not match the model.
                for (auto& byte : block) byte = next++;
                int result = ring.AddBuffer(block.data(), n);
                // The order of the tests matters: a block larger than the ring gives 1 even when
                // the free space is also too small.
                int expected = n <= 0 ? 0 : n > size ? 1 : static_cast<int>(model.size()) + n > size ? 2 : 0;
                ASSERT_EQ(result, expected);
                if (result == 0 && n > 0) model.insert(model.end(), block.begin(), block.begin() + n);
            } else {
                auto got = Read(ring, n);
                // The model gives up as many bytes as are asked for or stored, whichever is less.
                size_t take = n > 0 ? std::min(static_cast<size_t>(n), model.size()) : 0;
                std::vector<uint8_t> expected(model.begin(), model.begin() + static_cast<long>(take));
                model.erase(model.begin(), model.begin() + static_cast<long>(take));
                ASSERT_EQ(got, expected);
            }
            ASSERT_EQ(ring.GetAvailSize(), static_cast<int>(model.size()));
        }
    }
}
