/*
 * Exercises a byte buffer that either owns its memory or is bound to memory of the caller. The
 * tests follow the data pointer, the capacity and the used length through setting, appending,
 * binding and clearing, to show when bytes are written in place and when new memory is taken.
 * Sources inside the buffer itself and lengths near the 32-bit limit are covered too.
 */
#include "common/base/CBaseBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Copies the used bytes only, not the whole capacity.
std::vector<uint8_t> Bytes(const CBaseBuffer& b) {
    return std::vector<uint8_t>(b.GetBuffer(), b.GetBuffer() + b.GetAvailSize());
}

TEST(CBaseBuffer, AppendsInPlaceUntilFullThenGrowsExactly) {
    CBaseBuffer b;
    ASSERT_EQ(b.SetBufferSize(10), 1);
    b.SetBuffer("12345", 5);
    // Kept to show that 5 + 3 bytes fit the capacity of 10 without moving. The next six bring the
    // total to 14, and the capacity becomes exactly that, with no spare room.
    const unsigned char* memory = b.GetBuffer();
    b.AppendBuffer("678", 3);
    EXPECT_EQ(b.GetAvailSize(), 8u);
    EXPECT_EQ(b.GetBuffer(), memory);
    b.AppendBuffer("abcdef", 6);
    EXPECT_EQ(b.GetBufSize(), 14u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetBuffer()), 14), "12345678abcdef");
    EXPECT_EQ(b.SetBufferSize(4), 1);  // already holds more
    EXPECT_EQ(b.GetBufSize(), 14u);
    EXPECT_EQ(b.GetLeftSize(), 0u);
}

TEST(CBaseBuffer, BoundMemoryIsWrittenButNeverFreedOrGrown) {
    uint8_t caller[10] = {0};
    CBaseBuffer b;
    b.BindBuffer(caller, sizeof caller);
    EXPECT_EQ(b.IsBindBuffer(), 1);
    b.SetBuffer("wxyz", 4);
    EXPECT_EQ(b.IsBindBuffer(), 1);
    EXPECT_EQ(std::memcmp(caller, "wxyz", 4), 0);
    // Marks the bound memory as full, so one more byte forces a move to memory of the buffer's own
    // with 11 bytes. The caller's array stays as it was.
    b.SetAvailSize(10);
    b.AppendByte(0x7F);
    EXPECT_EQ(b.IsBindBuffer(), 0);
    EXPECT_NE(b.GetBuffer(), caller);
    EXPECT_EQ(b.GetBufSize(), 11u);
    EXPECT_EQ(b.GetBuffer()[10], 0x7F);
    EXPECT_EQ(caller[4], 0);
}

TEST(CBaseBuffer, SharingConstructorBindsOrCopies) {
    CBaseBuffer src;
    src.SetBuffer("abc", 3);
    // shared points into src's memory, so src has to outlive it; declaring it later ensures that,
    // as locals are destroyed in reverse order.
    CBaseBuffer shared(&src, 1);
    CBaseBuffer copy(&src, 0);
    EXPECT_EQ(shared.GetBuffer(), src.GetBuffer());
    EXPECT_EQ(shared.IsBindBuffer(), 1);
    EXPECT_NE(copy.GetBuffer(), src.GetBuffer());
    EXPECT_EQ(Bytes(copy), Bytes(src));
}

TEST(CBaseBuffer, SetBufferFromItsOwnBytesDropsTheFront) {
    CBaseBuffer b;
    b.SetBuffer("0123456789", 10);
    // Source and destination overlap by four bytes, so a plain forward memcpy would not be valid
    // here.
    b.SetBuffer(b.GetBuffer() + 3, 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetBuffer()), b.GetAvailSize()), "3456789");
    b.AppendBuffer(b.GetBuffer(), 7);  // grows while reading its own bytes
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetBuffer()), b.GetAvailSize()), "34567893456789");
}

TEST(CBaseBuffer, BindingItsOwnMemoryOnlySetsTheLengths) {
    CBaseBuffer b;
    b.SetBuffer("abcdef", 6);
    // The buffer must remain the owner: treating its own memory as bound would mean that nobody
    // frees it.
    b.BindBuffer(b.GetBuffer(), 3);
    EXPECT_EQ(b.IsBindBuffer(), 0);
    EXPECT_EQ(b.GetAvailSize(), 3u);
    EXPECT_EQ(b.GetBuffer()[2], 'c');
}

TEST(CBaseBuffer, AppendBeyondFourGiBIsRefused) {
    uint8_t small[16] = {1};
    CBaseBuffer b;
    // A bound buffer claiming almost 4 GiB: only the lengths are looked at before refusing.
    b.BindBuffer(small, 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 19 is 0x100000003, which cut to 32 bits would be 3 and look as if it fitted.
    b.AppendBuffer("0123456789abcdefXYZ", 19);
    EXPECT_EQ(b.GetAvailSize(), 0xFFFFFFF0u);
    EXPECT_EQ(b.GetBuffer(), small);
    // Drops the false length before the buffer is destroyed.
    b.BindBuffer(nullptr, 0);
}

TEST(CBaseBuffer, LittleEndianAppendsAndMemSet) {
    CBaseBuffer b;
    b.AppendUint32(0x11223344);
    b.AppendUint16(0xA1B2);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0xB2, 0xA1}));

    CBaseBuffer m;
    ASSERT_EQ(m.SetBufferSize(64), 1);
    m.MemSetBuffer(0);
    // The arguments are value, offset and count. Offset 70 lies beyond the 64 bytes and writes
    // nothing; offset 60 with count 10 is cut to bytes 60..63.
    m.MemSetBuffer(9, 70, 10);
    m.MemSetBuffer(7, 60, 10);
    m.SetAvailSize(100);
    EXPECT_EQ(m.GetAvailSize(), 64u);
    std::vector<uint8_t> all = Bytes(m);
    EXPECT_EQ(all[59], 0);
    for (int i = 60; i < 64; ++i) EXPECT_EQ(all[i], 7);
    m.Delete();
    EXPECT_EQ(m.GetBuffer(), nullptr);
    EXPECT_EQ(m.GetBufSize(), 0u);
}

TEST(CBaseBuffer, FilledInPlaceThroughTheWritablePointer) {
    static_assert(std::is_same_v<decltype(std::declval<CBaseBuffer&>().GetBuffer()), unsigned char*>);
    static_assert(
        std::is_same_v<decltype(std::declval<const CBaseBuffer&>().GetBuffer()), const unsigned char*>);
    CBaseBuffer b;
    ASSERT_EQ(b.SetBufferSize(8), 1);
    std::memcpy(b.GetBuffer(), "radar", 5);
    // Writing through the pointer does not change the used length, so it has to be set afterwards.
    EXPECT_EQ(b.SetAvailSize(5), 5u);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{'r', 'a', 'd', 'a', 'r'}));
    EXPECT_EQ(b.GetBuffer(), static_cast<const CBaseBuffer&>(b).GetBuffer());
}

}  // namespace
