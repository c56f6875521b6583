#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "common/imaging/CGifDecoder.h"
#include "tests/imaging/imaging_test_util.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define ZOLT_ALLOCATED_BYTES() __sanitizer_get_current_allocated_bytes()
#else
#include <malloc.h>
#define ZOLT_ALLOCATED_BYTES() mallinfo2().uordblks
#endif

namespace {

using Bytes = std::vector<unsigned char>;

struct Frame {
    int left, top, width, height;
    int disposal = 0;
    int transparent = -1;
    int delay = 10;  // hundredths of a second; < 0: no graphic control extension
    bool interlace = false;
    std::vector<GifColorType> localMap;
    std::vector<unsigned char> indices;  // width x height, row by row
};

int WriteToVector(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

// A GIF written by giflib's encoder, so every record is what the test asks for.
Bytes BuildGif(int sw, int sh, const std::vector<GifColorType>& global, int background,
               const std::vector<Frame>& frames) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    EXPECT_NE(gif, nullptr);
    EGifSetGifVersion(gif, true);
    ColorMapObject* map =
        global.empty() ? nullptr : GifMakeMapObject(static_cast<int>(global.size()), global.data());
    EGifPutScreenDesc(gif, sw, sh, 8, background, map);
    GifFreeMapObject(map);
    for (const Frame& f : frames) {
        if (f.delay >= 0) {
            const unsigned char control[4] = {
                static_cast<unsigned char>(f.disposal << 2 | (f.transparent >= 0 ? 1 : 0)),
                static_cast<unsigned char>(f.delay & 0xFF), static_cast<unsigned char>(f.delay >> 8),
                static_cast<unsigned char>(f.transparent >= 0 ? f.transparent : 0)};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        ColorMapObject* local =
            f.localMap.empty() ? nullptr
                               : GifMakeMapObject(static_cast<int>(f.localMap.size()), f.localMap.data());
        if (local == nullptr && gif->Image.ColorMap != nullptr) {
            // giflib 5.2.1 drops, without freeing, the previous frame's local map here.
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, local);
        GifFreeMapObject(local);
        std::vector<int> order;
        if (f.interlace) {
            static const int kOffsets[4] = {0, 4, 2, 1}, kSteps[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kOffsets[pass]; y < f.height; y += kSteps[pass]) order.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y) order.push_back(y);
        }
        for (int y : order) {
            std::vector<GifPixelType> line(f.indices.begin() + static_cast<size_t>(y) * f.width,
                                           f.indices.begin() + static_cast<size_t>(y + 1) * f.width);
            EGifPutLine(gif, line.data(), f.width);
        }
    }
    EGifCloseFile(gif, &error);
    return out;
}

std::vector<GifColorType> Palette(int n, int seed) {
    std::vector<GifColorType> p(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        p[k] = {static_cast<GifByteType>(k * 37 + seed), static_cast<GifByteType>(k * 91 + 2 * seed),
                static_cast<GifByteType>(k * 53 + 3 * seed)};
    return p;
}

Frame Filled(int left, int top, int w, int h, int seed, int colours) {
    Frame f{left, top, w, h, 0, -1, 10, false, {}, {}};
    f.indices.resize(static_cast<size_t>(w) * h);
    for (size_t k = 0; k < f.indices.size(); ++k)
        f.indices[k] = static_cast<unsigned char>((k * 7 + seed) % colours);
    return f;
}

// Canvas as R, G, B, A bytes (decoded with red and blue swapped, which lays them out that way).
std::vector<Bytes> DecodeAll(const Bytes& gif, int frames) {
    CGifDecoder d;
    std::vector<Bytes> out;
    if (!d.LoadFromGifData(gif.data(), static_cast<int>(gif.size()))) return out;
    const size_t size = static_cast<size_t>(d.GetGifWidth()) * d.GetGifHeight() * 4;
    for (int k = 0; k < frames; ++k) {
        d.DecNextFrame(true);
        out.emplace_back(d.GetGifFrameBuffer(), d.GetGifFrameBuffer() + size);
    }
    return out;
}

struct Scenario {
    const char* name;
    Bytes gif;
    int frames;
};

std::vector<Scenario> PillowScenarios() {
    std::vector<Scenario> s;
    const auto g = Palette(8, 5);
    {  // disposal 0 and 1, transparency in every frame, first frame over the whole screen
        Frame a = Filled(0, 0, 20, 18, 1, 8), b = Filled(3, 2, 9, 7, 2, 8), c = Filled(6, 5, 10, 12, 3, 8);
        a.transparent = b.transparent = c.transparent = 7;
        b.disposal = 1;
        s.push_back({"Disposal0And1Transparent", BuildGif(20, 18, g, 0, {a, b, c}), 3});
    }
    {  // disposal 2 without any transparency: the background colour comes back
        Frame a = Filled(0, 0, 20, 18, 1, 8), b = Filled(3, 2, 9, 7, 2, 8), c = Filled(10, 9, 5, 5, 3, 8);
        b.disposal = 2;
        s.push_back({"Disposal2Background", BuildGif(20, 18, g, 3, {a, b, c}), 3});
    }
    {  // disposal 2 with transparency in every frame: cleared
        Frame a = Filled(0, 0, 20, 18, 1, 8), b = Filled(3, 2, 9, 7, 2, 8), c = Filled(10, 9, 5, 5, 3, 8);
        a.transparent = b.transparent = c.transparent = 4;
        b.disposal = 2;
        s.push_back({"Disposal2Transparent", BuildGif(20, 18, g, 3, {a, b, c}), 3});
    }
    {  // 3 after a disposal-1 frame, a local map, interlaced frames
        // The restored rectangle lies inside the saved one: the backup holds only saved rectangles.
        Frame a = Filled(0, 0, 24, 20, 1, 8), b = Filled(2, 1, 16, 17, 2, 8), c = Filled(4, 3, 12, 14, 3, 4),
              e = Filled(0, 0, 24, 20, 5, 8);
        b.disposal = 1;
        c.disposal = 3;
        c.localMap = Palette(4, 77);
        b.interlace = c.interlace = true;
        e.indices.assign(e.indices.size(), 6);
        for (size_t k = 0; k < e.indices.size(); k += 3) e.indices[k] = 2;
        e.transparent = 6;
        a.transparent = b.transparent = c.transparent = 6;
        s.push_back({"Disposal3AfterDisposal1", BuildGif(24, 20, g, 0, {a, b, c, e}), 4});
    }
    return s;
}

}  // namespace

// PIL composes the same files; every frame must agree (transparent pixels by their alpha only).
TEST(CGifDecoderTest, FramesMatchPillow) {
    TempFolder folder;
    std::ostringstream list;
    const std::vector<Scenario> scenarios = PillowScenarios();
    for (const Scenario& s : scenarios) {
        const std::string path = folder / (std::string(s.name) + ".gif");
        WriteBytes(path, s.gif.data(), s.gif.size());
        list << path << ' ' << s.frames << '\n';
    }
    WriteText(folder / "list.txt", list.str());
    const std::string script = R"(
from PIL import Image
for line in open(')" + folder.path() +
                               R"(/list.txt'):
    path, n = line.split()
    im = Image.open(path)
    with open(path + '.rgba', 'wb') as out:
        for k in range(int(n)):
            im.seek(k)
            out.write(im.convert('RGBA').tobytes())
print('ok')
)";
    ASSERT_EQ(zolt_test::RunPythonPeer(script, "imaging_gif_pil"), "ok\n");
    for (const Scenario& s : scenarios) {
        const Bytes pil = ReadBytes(folder / (std::string(s.name) + ".gif.rgba"));
        const std::vector<Bytes> ours = DecodeAll(s.gif, s.frames);
        ASSERT_EQ(ours.size(), static_cast<size_t>(s.frames)) << s.name;
        const size_t frameSize = ours[0].size();
        ASSERT_EQ(pil.size(), frameSize * s.frames) << s.name;
        for (int k = 0; k < s.frames; ++k) {
            int bad = 0;
            for (size_t p = 0; p < frameSize; p += 4) {
                const unsigned char* want = &pil[k * frameSize + p];
                const unsigned char* got = &ours[k][p];
                const bool same = want[3] == 0 ? got[3] == 0 : std::memcmp(want, got, 4) == 0;
                if (!same && ++bad < 3)
                    ADD_FAILURE() << s.name << " frame " << k << " pixel " << p / 4 << ": want "
                                  << int(want[0]) << "," << int(want[1]) << "," << int(want[2]) << ","
                                  << int(want[3]) << " got " << int(got[0]) << "," << int(got[1]) << ","
                                  << int(got[2]) << "," << int(got[3]);
            }
            EXPECT_EQ(bad, 0) << s.name << " frame " << k;
        }
    }
}

namespace {

uint32_t PixelAt(CGifDecoder& d, int x, int y) {
    uint32_t v;
    std::memcpy(&v, d.GetGifFrameBuffer() + (static_cast<size_t>(y) * d.GetGifWidth() + x) * 4, 4);
    return v;
}

Frame Solid(int left, int top, int w, int h, unsigned char index) {
    Frame f{left, top, w, h, 0, -1, 10, false, {}, {}};
    f.indices.assign(static_cast<size_t>(w) * h, index);
    return f;
}

const std::vector<GifColorType> kColours = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

}  // namespace

TEST(CGifDecoderTest, FrameIndexDelaysAndSwap) {
    Frame a = Solid(0, 0, 4, 4, 1), b = Solid(0, 0, 2, 2, 2), c = Solid(1, 1, 2, 2, 3);
    a.delay = 10;
    b.delay = 300;
    c.delay = -1;  // no control extension: the delay stays
    const Bytes gif = BuildGif(4, 4, kColours, 0, {a, b, c});
    CGifDecoder d;
    ASSERT_TRUE(d.LoadFromGifData(gif.data(), static_cast<int>(gif.size())));
    EXPECT_EQ(d.GetFrameCount(), 3);
    EXPECT_EQ(d.GetDelayTimeMS(), 100);
    const int wantIndex[] = {1, 2, 0, 1};
    const int wantDelay[] = {100, 3000, 3000, 100};
    for (int k = 0; k < 4; ++k) {
        d.DecNextFrame(false);
        EXPECT_EQ(d.GetCurFrameIndex(), wantIndex[k]);
        EXPECT_EQ(d.GetDelayTimeMS(), wantDelay[k]);
    }
    EXPECT_EQ(PixelAt(d, 3, 3), 0xFFFF0000u);  // pure red, no swap: bits 16 ... 23
    d.ResetGifFrameIndex();
    d.DecNextFrame(true);
    EXPECT_EQ(PixelAt(d, 3, 3), 0xFF0000FFu);
    EXPECT_EQ(d.GetCurFrameIndex(), 1);
}

TEST(CGifDecoderTest, OneFrameFileRedrawsEveryCall) {
    const Bytes gif = BuildGif(3, 3, kColours, 0, {Solid(0, 0, 3, 3, 2)});
    CGifDecoder d;
    ASSERT_TRUE(d.LoadFromGifData(gif.data(), static_cast<int>(gif.size())));
    for (int k = 0; k < 3; ++k) {
        std::memset(d.GetGifFrameBuffer(), 0x11, 36);
        d.DecNextFrame(false);
        EXPECT_EQ(d.GetCurFrameIndex(), 0);
        EXPECT_EQ(PixelAt(d, 1, 1), 0xFF00FF00u);
        EXPECT_TRUE(d.IsLoad());
    }
}

TEST(CGifDecoderTest, RefusedData) {
    CGifDecoder d;
    const Bytes gif = BuildGif(3, 3, kColours, 0, {Solid(0, 0, 3, 3, 2)});
    EXPECT_FALSE(d.LoadFromGifData(gif.data(), 0));
    EXPECT_FALSE(d.IsLoad());
    Bytes notGif = gif;
    notGif[0] = 'X';
    EXPECT_FALSE(d.LoadFromGifData(notGif.data(), static_cast<int>(notGif.size())));
    EXPECT_FALSE(d.IsLoad());
    EXPECT_EQ(d.GetGifWidth(), 0);
    EXPECT_EQ(d.GetGifFrameBuffer(), nullptr);
    d.DecNextFrame(false);  // nothing loaded: nothing happens

    // A screen of 65535 x 65535 (or no area at all) is refused before any canvas exists.
    Bytes huge = BuildGif(3, 3, kColours, 0, {Solid(0, 0, 3, 3, 2)});
    huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;
    EXPECT_FALSE(d.LoadFromGifData(huge.data(), static_cast<int>(huge.size())));
    Bytes empty = gif;
    empty[6] = empty[7] = 0;
    EXPECT_FALSE(d.LoadFromGifData(empty.data(), static_cast<int>(empty.size())));
}

// Cases where decoders differ: the canvases this decoder's rules give.
TEST(CGifDecoderTest, HandMadeCanvases) {
    {  // Transparency in one frame only: disposal 2 clears instead of painting the background.
        Frame a = Solid(0, 0, 4, 4, 1), b = Solid(0, 0, 2, 2, 2), c = Solid(3, 3, 1, 1, 3);
        b.disposal = 2;
        c.transparent = 0;
        const Bytes gif = BuildGif(4, 4, kColours, 3, {a, b, c});
        CGifDecoder d;
        ASSERT_TRUE(d.LoadFromGifData(gif.data(), static_cast<int>(gif.size())));
        d.DecNextFrame(false), d.DecNextFrame(false), d.DecNextFrame(false);
        EXPECT_EQ(PixelAt(d, 0, 0), 0u);
        EXPECT_EQ(PixelAt(d, 2, 2), 0xFFFF0000u);
    }
    {  // Without transparency the background colour returns at alpha 0xFF.
        Frame a = Solid(0, 0, 4, 4, 1), b = Solid(0, 0, 2, 2, 2), c = Solid(3, 3, 1, 1, 3);
        b.disposal = 2;
        const Bytes gif = BuildGif(4, 4, kColours, 3, {a, b, c});
        const std::vector<Bytes> frames = DecodeAll(gif, 3);
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(Bytes(frames[2].begin(), frames[2].begin() + 4), (Bytes{0, 0, 255, 255}));
    }
    {  // 3 after 0: the backup still holds the cleared canvas of the loop's start.
        Frame a = Solid(0, 0, 4, 4, 1), b = Solid(0, 0, 2, 2, 2), c = Solid(3, 3, 1, 1, 3);
        b.disposal = 3;
        const Bytes gif = BuildGif(4, 4, kColours, 0, {a, b, c});
        CGifDecoder d;
        ASSERT_TRUE(d.LoadFromGifData(gif.data(), static_cast<int>(gif.size())));
        d.DecNextFrame(false), d.DecNextFrame(false), d.DecNextFrame(false);
        EXPECT_EQ(PixelAt(d, 0, 0), 0u);
        EXPECT_EQ(PixelAt(d, 2, 2), 0xFFFF0000u);
    }
    {  // A frame off the screen is not drawn, yet the frames behind it are.
        Frame a = Solid(0, 0, 4, 4, 1), b = Solid(2, 2, 4, 4, 2), c = Solid(0, 0, 1, 1, 3);
        b.disposal = 2;  // its disposal must not act either: its rectangle is off the screen
        const Bytes gif = BuildGif(4, 4, kColours, 0, {a, b, c});
        CGifDecoder d;
        ASSERT_TRUE(d.LoadFromGifData(gif.data(), static_cast<int>(gif.size())));
        EXPECT_EQ(d.GetFrameCount(), 3);
        d.DecNextFrame(false), d.DecNextFrame(false);
        EXPECT_EQ(PixelAt(d, 3, 3), 0xFFFF0000u);
        d.DecNextFrame(false);
        EXPECT_EQ(PixelAt(d, 0, 0), 0xFF0000FFu);
        EXPECT_EQ(PixelAt(d, 3, 3), 0xFFFF0000u);
    }
}

TEST(CGifDecoderTest, BadIndicesAndMissingMaps) {
    {  // Indices beyond a 4-entry map stay transparent; a background beyond it clears to 0.
        Frame a = Solid(0, 0, 4, 4, 1), b = Solid(0, 0, 4, 1, 0);
        b.indices = {0, 5, 7, 2};
        a.disposal = 2;
        // giflib's encoder masks indices to the map's size: write an 8-entry map, then cut it to 4.
        std::vector<GifColorType> eight = kColours;
        eight.resize(8, GifColorType{9, 9, 9});
        Bytes gif = BuildGif(4, 4, eight, 0, {a, b});
        gif[10] = static_cast<unsigned char>((gif[10] & ~7) | 1);
        gif.erase(gif.begin() + 13 + 12, gif.begin() + 13 + 24);
        gif[11] = 200;  // background index far beyond the map
        CGifDecoder d;
        ASSERT_TRUE(d.LoadFromGifData(gif.data(), static_cast<int>(gif.size())));
        d.DecNextFrame(false), d.DecNextFrame(false);
        EXPECT_EQ(PixelAt(d, 0, 0), 0xFF000000u);
        EXPECT_EQ(PixelAt(d, 1, 0), 0u);
        EXPECT_EQ(PixelAt(d, 2, 0), 0u);
        EXPECT_EQ(PixelAt(d, 3, 0), 0xFF00FF00u);
        EXPECT_EQ(PixelAt(d, 3, 3), 0u);
    }
    {  // No map at all: nothing drawn, the data still read (the second frame has a local map).
        Frame a = Solid(0, 0, 2, 2, 1), b = Solid(0, 0, 2, 2, 1);
        b.localMap = kColours;
        // giflib's encoder wants a map for every frame: write a global one, then take it out.
        Bytes gif = BuildGif(2, 2, kColours, 0, {a, b});
        gif[10] = static_cast<unsigned char>(gif[10] & 0x7F);
        gif.erase(gif.begin() + 13, gif.begin() + 13 + 12);
        CGifDecoder d;
        ASSERT_TRUE(d.LoadFromGifData(gif.data(), static_cast<int>(gif.size())));
        EXPECT_EQ(d.GetFrameCount(), 2);
        d.DecNextFrame(false);
        EXPECT_EQ(PixelAt(d, 1, 1), 0u);
        d.DecNextFrame(false);
        EXPECT_EQ(PixelAt(d, 1, 1), 0xFFFF0000u);
    }
}

TEST(CGifDecoderTest, ControlExtensionOfAnotherLengthIsSkipped) {
    Bytes gif = BuildGif(2, 2, kColours, 0, {Solid(0, 0, 2, 2, 1), Solid(0, 0, 2, 2, 2)});
    // Insert a control extension with a 3-byte first block and a second block before frame 0's.
    const Bytes odd = {0x21, 0xF9, 3, 0x05, 0xFF, 0xFF, 2, 0xAA, 0xBB, 0};
    const size_t screenEnd = 13 + 3 * 4;
    gif.insert(gif.begin() + static_cast<long>(screenEnd), odd.begin(), odd.end());
    CGifDecoder d;
    ASSERT_TRUE(d.LoadFromGifData(gif.data(), static_cast<int>(gif.size())));
    EXPECT_EQ(d.GetFrameCount(), 2);
    d.DecNextFrame(false);
    EXPECT_EQ(PixelAt(d, 0, 0), 0xFFFF0000u);
    d.DecNextFrame(false);
    EXPECT_EQ(PixelAt(d, 0, 0), 0xFF00FF00u);
}

// Every cut of a three-frame file: no read outside a buffer (ASan), no hang, and a first frame
// that was complete before the cut decodes as in the whole file.
TEST(CGifDecoderTest, CutAtEveryByte) {
    Frame a = Solid(0, 0, 6, 5, 1), b = Filled(1, 1, 4, 3, 2, 4), c = Filled(0, 0, 6, 5, 3, 4);
    b.interlace = true;
    const Bytes gif = BuildGif(6, 5, kColours, 0, {a, b, c});
    const std::vector<Bytes> whole = DecodeAll(gif, 1);
    ASSERT_EQ(whole.size(), 1u);
    // Where frame 0's data ends: the second control extension.
    size_t firstEnd = 0;
    for (size_t k = 13 + 12; k + 1 < gif.size(); ++k)
        if (gif[k] == 0x21 && gif[k + 1] == 0xF9 && k > 13 + 12 + 8) {
            firstEnd = k;
            break;
        }
    ASSERT_GT(firstEnd, 0u);
    for (size_t n = 0; n <= gif.size(); ++n) {
        Bytes cut(gif.begin(), gif.begin() + static_cast<long>(n));
        CGifDecoder d;
        if (!d.LoadFromGifData(cut.data(), static_cast<int>(cut.size()))) continue;
        for (int k = 0; k < 7; ++k) {
            d.DecNextFrame(true);
            if (k == 0 && n >= firstEnd) {
                ASSERT_EQ(Bytes(d.GetGifFrameBuffer(), d.GetGifFrameBuffer() + whole[0].size()), whole[0])
                    << n;
            }
            if (!d.IsLoad()) break;
        }
    }
}

TEST(CGifDecoderTest, LoopingKeepsMemoryFlat) {
    Frame a = Solid(0, 0, 8, 8, 1), b = Filled(1, 1, 4, 3, 2, 4), c = Filled(0, 0, 8, 8, 3, 4);
    c.localMap = Palette(4, 9);
    const Bytes gif = BuildGif(8, 8, kColours, 0, {a, b, c});
    CGifDecoder d;
    ASSERT_TRUE(d.LoadFromGifData(gif.data(), static_cast<int>(gif.size())));
    for (int k = 0; k < 30; ++k) d.DecNextFrame(false);
    const size_t before = ZOLT_ALLOCATED_BYTES();
    for (int loop = 0; loop < 1000; ++loop) {
        d.DecNextFrame(false);
        d.DecNextFrame(false);
        d.ResetGifFrameIndex();
    }
    const size_t after = ZOLT_ALLOCATED_BYTES();
    EXPECT_LT(after, before + 16384) << before << " -> " << after;
}
