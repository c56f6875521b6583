// CGifDecoder::DecNextFrame on a 320 x 240, 20-frame animation next to DGifSlurp of the same
// bytes (giflib decoding every frame, no composing); one pass over all frames per iteration.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <random>
#include <vector>

#include "common/imaging/CGifDecoder.h"

namespace {

// Encodes an animation into memory once, then times two decoders over those bytes. giflib writes
// through AppendBytes and reads through ReadBytes, and both callbacks find their state in
// UserData. BM_DGifSlurp opens, decodes and closes the stream in every iteration, whereas
// BM_DecNextFrame loads it once before the timed loop and then only steps through frames. Both
// count 20 items per iteration, so their rates are frames per second.
constexpr int kW = 320, kH = 240, kFrames = 20;

// Returning size tells giflib that everything was written; a smaller count would be taken as a
// write error.
int AppendBytes(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

// Frames of blocky noise (so LZW has some work), full screen, global 256-colour map.
const std::vector<unsigned char>& Animation() {
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> out;
        int error = 0;
        GifFileType* gif = EGifOpen(&out, AppendBytes, &error);
        EGifSetGifVersion(gif, true);
        GifColorType colours[256];
        // The third component keeps only the low 8 bits of k * 7: k = 40 gives 280, stored as 24.
        for (int k = 0; k < 256; ++k)
            colours[k] = {static_cast<GifByteType>(k), static_cast<GifByteType>(255 - k),
                          static_cast<GifByteType>(k * 7)};
        ColorMapObject* map = GifMakeMapObject(256, colours);
        EGifPutScreenDesc(gif, kW, kH, 8, 0, map);
        // The screen descriptor call has made its own copy of the map, so this one can be freed.
        GifFreeMapObject(map);
        std::mt19937 rng(3);
        std::vector<GifPixelType> line(kW);
        for (int f = 0; f < kFrames; ++f) {
            // A graphic control block: 1 << 2 selects disposal method 1, which leaves the frame in
            // place, and 5 is the low byte of the delay, 50 ms. It has to precede the image
            // descriptor it applies to.
            const unsigned char control[4] = {1 << 2, 5, 0, 0};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
            EGifPutImageDesc(gif, 0, 0, kW, kH, false, nullptr);
            for (int y = 0; y < kH; ++y) {
                // Blocks of 4 x 4 pixels share an index, and f shifts it per frame: pixel (9, 5)
                // of frame 2 gets 2 * 31 + 1 * 17 + 2 = 81.
                for (int x = 0; x < kW; ++x) line[x] = static_cast<GifPixelType>(((x / 4) * 31 + (y / 4) * 17 + f) & 0xFF);
                for (int k = 0; k < 16; ++k) line[rng() % kW] = static_cast<GifPixelType>(rng());
                EGifPutLine(gif, line.data(), kW);
            }
        }
        // Closing writes the GIF trailer, so out is complete only after this call.
        EGifCloseFile(gif, &error);
        return out;
    }();
    return bytes;
}

struct ReadState {
    const std::vector<unsigned char>* bytes;
    size_t at;
};

int ReadBytes(GifFileType* gif, GifByteType* out, int size) {
    auto* s = static_cast<ReadState*>(gif->UserData);
    // Hands out no more than is left: with 100 bytes remaining, a request for 256 returns 100 and
    // the next one 0. Because at never passes the end, the subtraction cannot wrap.
    const size_t n = std::min(static_cast<size_t>(size), s->bytes->size() - s->at);
    std::copy(s->bytes->begin() + s->at, s->bytes->begin() + s->at + n, out);
    s->at += n;
    return static_cast<int>(n);
}

void BM_DGifSlurp(benchmark::State& state) {
    const auto& bytes = Animation();
    for (auto _ : state) {
        // A new state per iteration makes each decode start again at the first byte.
        ReadState s{&bytes, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&s, ReadBytes, &error);
        if (DGifSlurp(gif) != GIF_OK) state.SkipWithError("slurp failed");
        benchmark::DoNotOptimize(gif->SavedImages[kFrames - 1].RasterBits[0]);
        DGifCloseFile(gif, &error);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_DecNextFrame(benchmark::State& state) {
    const auto& bytes = Animation();
    CGifDecoder decoder;
    if (!decoder.LoadFromGifData(bytes.data(), static_cast<int>(bytes.size()))) state.SkipWithError("load failed");
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) decoder.DecNextFrame(false);
        benchmark::DoNotOptimize(decoder.GetGifFrameBuffer()[0]);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(BM_DGifSlurp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecNextFrame)->Unit(benchmark::kMillisecond);

}  // namespace
