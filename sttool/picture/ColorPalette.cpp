/*
 * Reduces ARGB pixels to a palette of at most 256 entries and one index a pixel. QuantizeColors
 * counts the distinct opaque colours and keeps them all if they fit; otherwise MedianCut groups
 * them into boxes and averages each box. Nearest then ties each distinct colour to an entry.
 * Transparent pixels stay out of the counting and share a single entry placed after the opaque
 * ones.
 */
#include "sttool/picture/ColorPalette.h"

#include <algorithm>
#include <unordered_map>

namespace Gdiplus {

namespace {

// Alpha is reduced to a yes or no: 127 is transparent, 128 is opaque.
bool IsTransparent(ARGB c) { return (c >> 24) < 128; }
// Channel 0 is red, 1 green, 2 blue; the top byte is masked off, so ARGB values may be passed too.
int Channel(uint32_t rgb, int k) { return static_cast<int>((rgb >> (16 - 8 * k)) & 0xFF); }

struct ColorCount {
    uint32_t rgb;
    uint64_t count;
};

// One box of the cut: a range of the colour list.
struct Box {
    // Half-open: end is one past the last colour.
    size_t begin, end;
    int longestChannel = 0;
    int range = 0;
};

void Measure(const std::vector<ColorCount>& colours, Box& box) {
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    for (size_t k = box.begin; k < box.end; ++k)
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], Channel(colours[k].rgb, c));
            high[c] = std::max(high[c], Channel(colours[k].rgb, c));
        }
    // Starting at -1 lets the first channel win even when the box has a single colour; ties also
    // go to the earlier channel.
    box.range = -1;
    for (int c = 0; c < 3; ++c)
        if (high[c] - low[c] > box.range) box.range = high[c] - low[c], box.longestChannel = c;
}

// Splits the box with the widest channel at the pixel-weighted median until there are enough.
std::vector<uint32_t> MedianCut(std::vector<ColorCount>& colours, size_t wanted) {
    std::vector<Box> boxes{Box{0, colours.size()}};
    Measure(colours, boxes[0]);
    while (boxes.size() < wanted) {
        auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.range < b.range;
        });
        // The colours are distinct, so a range of 0 means a box with one colour. Any box that gets
        // past this line has at least two and can be split.
        if (widest->range <= 0) break;
        Box box = *widest;
        const int c = box.longestChannel;
        std::sort(colours.begin() + box.begin, colours.begin() + box.end,
                  [c](const ColorCount& a, const ColorCount& b) { return Channel(a.rgb, c) < Channel(b.rgb, c); });
        uint64_t total = 0;
        for (size_t k = box.begin; k < box.end; ++k) total += colours[k].count;
        // The cut stays between begin + 1 and end - 1, so neither half is empty. Counts 1, 1, 1, 5
        // cut after the third colour, and 5, 1, 1, 1 after the first.
        size_t cut = box.begin + 1;
        uint64_t seen = colours[box.begin].count;
        while (cut < box.end - 1 && seen < total / 2) seen += colours[cut++].count;
        Box left{box.begin, cut}, right{cut, box.end};
        Measure(colours, left);
        Measure(colours, right);
        *widest = left;
        // This may reallocate the vector, so widest must be written before it and not used after
        // it.
        boxes.push_back(right);
    }
    std::vector<uint32_t> palette;
    for (const Box& box : boxes) {
        uint64_t sum[3] = {0, 0, 0}, weight = 0;
        for (size_t k = box.begin; k < box.end; ++k) {
            for (int c = 0; c < 3; ++c) sum[c] += Channel(colours[k].rgb, c) * colours[k].count;
            weight += colours[k].count;
        }
        uint32_t rgb = 0;
        // Adding half the weight rounds to nearest: a sum of 5 over 2 pixels gives 3. The weight
        // cannot be 0, as each box holds a counted colour.
        for (int c = 0; c < 3; ++c) rgb = rgb << 8 | static_cast<uint32_t>((sum[c] + weight / 2) / weight);
        palette.push_back(rgb);
    }
    return palette;
}

int Nearest(const std::vector<ARGB>& palette, size_t opaqueCount, uint32_t rgb) {
    int best = 0;
    int bestDistance = 1 << 30;
    // Stops before the transparent entry, whose value 0 would otherwise match as black. On a tie
    // the lower index wins.
    for (size_t k = 0; k < opaqueCount; ++k) {
        int d = 0;
        for (int c = 0; c < 3; ++c) {
            const int e = Channel(palette[k], c) - Channel(rgb, c);
            d += e * e;
        }
        if (d < bestDistance) bestDistance = d, best = static_cast<int>(k);
    }
    return best;
}

}  // namespace

IndexedPicture QuantizeColors(const std::vector<ARGB>& pixels) {
    IndexedPicture out;
    std::unordered_map<uint32_t, uint64_t> counts;
    bool anyTransparent = false;
    for (ARGB c : pixels) {
        if (IsTransparent(c))
            anyTransparent = true;
        else
            ++counts[c & 0xFFFFFF];
    }
    // One slot is held back for the transparent entry, so that every index still fits a byte.
    const size_t room = anyTransparent ? 255 : 256;
    std::vector<ColorCount> colours;
    colours.reserve(counts.size());
    for (const auto& entry : counts) colours.push_back({entry.first, entry.second});
    // The hash map's order is unspecified; sorting by colour makes the palette order independent
    // of it.
    std::sort(colours.begin(), colours.end(), [](const ColorCount& a, const ColorCount& b) { return a.rgb < b.rgb; });
    std::vector<uint32_t> opaque;
    if (colours.size() <= room) {
        for (const ColorCount& c : colours) opaque.push_back(c.rgb);
    } else {
        opaque = MedianCut(colours, room);
    }
    for (uint32_t rgb : opaque) out.palette.push_back(0xFF000000u | rgb);
    if (anyTransparent) {
        out.transparentIndex = static_cast<int>(out.palette.size());
        out.palette.push_back(0);
    }
    // Each distinct colour looked up once.
    std::unordered_map<uint32_t, uint8_t> index;
    index.reserve(counts.size());
    out.indices.resize(pixels.size());
    for (size_t k = 0; k < pixels.size(); ++k) {
        if (IsTransparent(pixels[k])) {
            out.indices[k] = static_cast<uint8_t>(out.transparentIndex);
            continue;
        }
        const uint32_t rgb = pixels[k] & 0xFFFFFF;
        auto found = index.find(rgb);
        // If all colours were kept, Nearest finds the colour itself at distance 0 and the
        // picture's opaque colours are unchanged.
        if (found == index.end())
            found = index.emplace(rgb, static_cast<uint8_t>(Nearest(out.palette, opaque.size(), rgb))).first;
        out.indices[k] = found->second;
    }
    return out;
}

}  // namespace Gdiplus
