// The frame scanner: the byte cases of the frame layout, and random streams in random pieces
// against a python model that takes every AA..55 window of the whole stream.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sttool/dialog/CSerialFrameScanner.h"
#include "tests/support/PeerRun.h"

namespace {

using Frames = std::vector<std::pair<int, int>>;

// Turns serial bytes into range and gesture pairs and checks that the way the stream is cut into
// reads does not change the result. This callback receives the frame list through the untyped user
// pointer and appends each frame in the order it is reported. FeedPieces drives one scanner
// through a list of reads, first for hand-written byte cases and then for streams whose frames a
// Python model has worked out independently.
void Collect(void* user, int range, int gesture) { static_cast<Frames*>(user)->emplace_back(range, gesture); }

Frames FeedPieces(CSerialFrameScanner& scanner, const std::vector<std::vector<unsigned char>>& pieces) {
    Frames frames;
    for (const auto& piece : pieces) {
        scanner.Feed(piece.data(), piece.size(), &Collect, &frames);
        // A frame has five bytes, so at most four can be waiting for the rest; a fifth would have
        // completed a frame or been dropped.
        EXPECT_LE(scanner.PendingCount(), 4u);
    }
    return frames;
}

}  // namespace

// A frame is AA, the range as two bytes with the low one first, the gesture, then 55. So 2C 01 is
// 0x012C = 300, and 00 80 is -32768 because the range is signed, while gesture FF is 255. After a
// rejected window the scanner moves on by one byte: in AA AA 0D 00 00 55 the window at the first
// AA ends in 00, and the one at the second AA gives range 13.
TEST(CSerialFrameScannerTest, ByteCases) {
    const struct {
        const char* name;
        std::vector<std::vector<unsigned char>> pieces;
        Frames frames;
    } cases[] = {
        {"range 57", {{0xAA, 0x39, 0x00, 0x00, 0x55}}, {{57, 0}}},
        {"range 300, gesture 3", {{0xAA, 0x2C, 0x01, 0x03, 0x55}}, {{300, 3}}},
        {"negative range", {{0xAA, 0xFF, 0xFF, 0x00, 0x55}}, {{-1, 0}}},
        {"gesture 255", {{0xAA, 0x00, 0x80, 0xFF, 0x55}}, {{-32768, 255}}},
        {"split in two reads", {{0xAA, 0x39}, {0x00, 0x00, 0x55}}, {{57, 0}}},
        {"noise before", {{0x00, 0x11, 0xAA, 0x39, 0x00}, {0x00, 0x55}}, {{57, 0}}},
        {"bad end byte, then a good frame",
         {{0xAA, 0x39, 0x00, 0x00, 0x56}, {0xAA, 0x11, 0x00, 0x02, 0x55}}, {{17, 2}}},
        {"a frame inside a rejected window", {{0xAA, 0xAA, 0x0D, 0x00, 0x00, 0x55, 0x00}}, {{13, 0}}},
        {"back to back", {{0xAA, 1, 0, 0, 0x55, 0xAA, 2, 0, 0, 0x55}}, {{1, 0}, {2, 0}}},
        {"one byte at a time", {{0xAA}, {0x13}, {0x00}, {0x13}, {0x55}}, {{19, 19}}},
        {"nothing", {{}, {0x55, 0xAA}}, {}},
    };
    for (const auto& c : cases) {
        CSerialFrameScanner scanner;
        EXPECT_EQ(FeedPieces(scanner, c.pieces), c.frames) << c.name;
    }
}

// The model favours AA and 55 so that frames, false starts and overlaps are frequent, and its
// fixed seed gives the same streams each run. It skips five bytes after a frame and one after a
// mismatch.
TEST(CSerialFrameScannerTest, RandomStreamsAgainstModel) {
    // Each line: the stream in hex, the piece sizes, then the frames "range:gesture" the model
    // finds scanning the whole stream by the frame layout.
    const std::string out = zolt_test::RunPythonPeer(R"(
import random
rng = random.Random(20261213)
alphabet = [0xAA, 0x55, 0x00, 0x39, 0xFF, 0x80]
for _ in range(10000):
    n = rng.randrange(0, 64)
    data = bytes(rng.choice(alphabet) if rng.random() < 0.7 else rng.randrange(256) for _ in range(n))
    pieces, left = [], n
    while left > 0:
        k = min(left, rng.randrange(1, 12))
        pieces.append(k)
        left -= k
    frames, p = [], 0
    while len(data) - p >= 5:
        if data[p] == 0xAA and data[p + 4] == 0x55:
            r = int.from_bytes(data[p + 1:p + 3], 'little', signed=True)
            frames.append('%d:%d' % (r, data[p + 3]))
            p += 5
        else:
            p += 1
    print(data.hex() or '-', ','.join(map(str, pieces)) or '-', ' '.join(frames) or '-')
)", "frame_scanner_model");
    std::istringstream lines(out);
    std::string hex, sizes, line;
    int streams = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string expected;
        fields >> hex >> sizes;
        // Takes the rest of the line, since the frames are themselves separated by spaces. A dash
        // marks an empty field, which keeps the three fields apart.
        std::getline(fields >> std::ws, expected);
        std::vector<unsigned char> data;
        for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
            data.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        std::vector<std::vector<unsigned char>> pieces;
        size_t at = 0;
        std::istringstream sizeList(sizes == "-" ? "" : sizes);
        for (std::string s; std::getline(sizeList, s, ',');) {
            const size_t k = std::stoul(s);
            // The piece sizes add up to the stream length, so these iterators stay within the
            // data.
            pieces.emplace_back(data.begin() + at, data.begin() + at + k);
            at += k;
        }
        // A new scanner for each stream, as bytes left pending from the last one could complete a
        // false frame.
        CSerialFrameScanner scanner;
        std::string got;
        for (const auto& [range, gesture] : FeedPieces(scanner, pieces))
            got += (got.empty() ? "" : " ") + std::to_string(range) + ":" + std::to_string(gesture);
        ASSERT_EQ(got.empty() ? "-" : got, expected) << "stream " << hex << " pieces " << sizes;
        ++streams;
    }
    // Without this count, empty or cut-off model output would pass, because the loop would simply
    // run fewer times.
    EXPECT_EQ(streams, 10000);
}
