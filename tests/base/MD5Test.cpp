/*
 * Checks an incremental MD5 class against known digests, and checks that the way input is split
 * does not matter. Data enters through the constructor or through update, and digest gives 16 raw
 * bytes that Hex turns into text for comparison. Further tests cover the state between calls: a
 * digest taken midway, a reset, a null input and copies of a running object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/base/MD5.h"

namespace {

// Writes the high half of each byte first, so 0xD4 becomes "d4" and 16 bytes give 32 characters.
std::string Hex(const unsigned char* digest) {
    std::string text;
    for (int i = 0; i < 16; ++i) {
        text += MD5::HEX[digest[i] >> 4];
        text += MD5::HEX[digest[i] & 0x0F];
    }
    return text;
}

// Hashes the whole text in one step through the constructor. The digest is turned into text while
// the object still exists.
std::string DigestOf(const std::string& text) {
    MD5 md5(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return Hex(md5.digest());
}

// The expected digests of the block boundary test belong to exactly these bytes (3, 10, 17 and so
// on, modulo 256), so a change to the formula makes them all wrong.
std::vector<unsigned char> Pattern(size_t length) {
    std::vector<unsigned char> data(length);
    for (size_t i = 0; i < length; ++i) {
        data[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    return data;
}

}  // namespace

TEST(MD5, Rfc1321TestSuite) {
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890"
         "123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : suite) {
        EXPECT_EQ(DigestOf(text), digest) << '"' << text << '"';
    }
    // An object that never received data must give the digest of the empty text.
    MD5 empty;
    EXPECT_EQ(Hex(empty.digest()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5, Constants) {
    EXPECT_EQ(MD5::BUFFER_SIZE, 1024u);
    EXPECT_STREQ(MD5::HEX, "0123456789abcdef");
    // MD5 padding is a single 1 bit followed by zeros, hence 0x80 and then 63 zero bytes.
    EXPECT_EQ(MD5::PADDING[0], 0x80);
    for (int i = 1; i < 64; ++i) {
        EXPECT_EQ(MD5::PADDING[i], 0) << i;
    }
}

// Lengths around the 56-byte padding boundary and the 64-byte block, with digests from
// Python's hashlib.
TEST(MD5, BlockBoundariesGiveTheSameDigestInOneOrManyUpdates) {
    // Padding needs at least one byte and the length field eight. 55 bytes just fit in one block,
    // since 55 + 1 + 8 = 64, while 56 bytes push the length into a second block.
    const std::pair<size_t, const char*> cases[] = {
        {55, "52c0e574e1198de5fe3f8f11440dcb1b"}, {56, "46c9907fc908ee68b1e7b8e71286a518"},
        {63, "a62f6d59e837867693f042f5b8f5a236"}, {64, "7160b8fb5e9e4023d549c3971fbaeead"},
        {65, "70bd662e7aefbda85a0f7244167b7897"},
    };
    std::mt19937 rng(55);
    for (const auto& [length, expected] : cases) {
        SCOPED_TRACE(length);
        const auto data = Pattern(length);
        MD5 once(data.data(), data.size());
        EXPECT_EQ(Hex(once.digest()), expected);

        MD5 bytewise;
        for (unsigned char byte : data) {
            bytewise.update(&byte, 1);
        }
        EXPECT_EQ(Hex(bytewise.digest()), expected);

        for (int round = 0; round < 20; ++round) {
            MD5 split;
            size_t offset = 0;
            while (offset < length) {
                // Pieces run from 0 to 69 bytes, so some updates are empty and some cross a whole
                // block. The minimum keeps the last piece inside the data.
                const size_t piece = std::min<size_t>(rng() % 70, length - offset);
                split.update(data.data() + offset, piece);
                offset += piece;
            }
            EXPECT_EQ(Hex(split.digest()), expected);
        }
    }
}

TEST(MD5, RandomSplitsOfLongInputAgree) {
    const std::string million(1000000, 'a');
    const auto* bytes = reinterpret_cast<const unsigned char*>(million.data());
    std::mt19937 rng(8);
    MD5 split;
    size_t offset = 0;
    while (offset < million.size()) {
        // Pieces of up to 4999 bytes span many blocks in one update, and most leave a partly
        // filled block for the next one.
        const size_t piece = std::min<size_t>(rng() % 5000, million.size() - offset);
        split.update(bytes + offset, piece);
        offset += piece;
    }
    EXPECT_EQ(Hex(split.digest()), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(MD5, DigestBetweenUpdatesLeavesTheFinalDigestUnchanged) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    MD5 md5;
    md5.update(bytes, 10);
    // Taking a digest must not disturb the running state: if its padding stayed in the state, the
    // second digest and the final one would both come out different.
    const std::string partial = Hex(md5.digest());
    EXPECT_EQ(partial, DigestOf(text.substr(0, 10)));
    EXPECT_EQ(Hex(md5.digest()), partial) << "digest twice in a row";
    // Adds the remaining 33 of the 43 characters, so the last digest is that of the full sentence.
    md5.update(bytes + 10, text.size() - 10);
    EXPECT_EQ(Hex(md5.digest()), "9e107d9d372bb6826bd81d3542a419d6");
}

TEST(MD5, ResetAndNullInput) {
    MD5 md5;
    md5.update(reinterpret_cast<const unsigned char*>("junk"), 4);
    md5.reset();
    // A null pointer is ignored even with a length of 100. The result must be the digest of "abc"
    // alone, which also shows that "junk" went away with the reset.
    md5.update(nullptr, 100);
    md5.update(reinterpret_cast<const unsigned char*>("abc"), 3);
    EXPECT_EQ(Hex(md5.digest()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5, CopiesCarryTheRunningState) {
    MD5 original;
    original.update(reinterpret_cast<const unsigned char*>("ab"), 2);
    MD5 copy(original);
    MD5 assigned;
    assigned = original;
    copy.update(reinterpret_cast<const unsigned char*>("c"), 1);
    assigned.update(reinterpret_cast<const unsigned char*>("c"), 1);
    EXPECT_EQ(Hex(copy.digest()), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Hex(assigned.digest()), "900150983cd24fb0d6963f7d28e17f72");
    // The "c" given to both copies must not reach the original, so no running state may be shared.
    EXPECT_EQ(Hex(original.digest()), DigestOf("ab"));
}
