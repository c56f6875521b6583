// The line tracker over random, constant and extreme maps, odd settings and jumping frame
// numbers: nothing is read or written out of place, and the reported lists keep their bounds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <set>

#include "dataprocess/algorithms/CLineManager_internal.h"

namespace {
// Serves the fuzz input as a stream of bytes. Once it is used up, Next returns 0, so a short input
// still gives a full set of options, and Done is what ends the frame loop.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    uint8_t Next() { return mAt < mSize ? mData[mAt++] : 0; }
    bool Done() const { return mAt >= mSize; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Sixteen entries, matching the % 16 at each use; a shorter table would be read past its end. The
// tiny values include subnormals, where a division or scaling can overflow or lose all precision.
const double kExtremes[] = {0.0, -0.0, 1.0, -1.0, 1e308, -1e308, kInf, -kInf, kNaN, 4.9e-324, 2.2e-308, 1e-300,
                            255.0, 1e12, -1e12, 64.0};
const double kSettings[] = {1.0, 0.05, 0.0, -1.0, 1e-9, 1e9, kInf, kNaN};

double Setting(uint8_t b) { return kSettings[b % 8]; }

// The byte for the constant is taken in every mode, so a mode 1 map costs one byte, while the
// other modes take one byte per cell.
void FillMap(ByteReader& in, int mode, CComplexMat& map) {
    const double constant = kExtremes[in.Next() % 16];
    for (int i = 0; i < map.Size(); ++i) {
        double v;
        if (mode == 0)
            v = in.Next() * 0.5;  // random energies
        else if (mode == 1)
            v = constant;
        else
            v = kExtremes[in.Next() % 16];
        map.buffer.GetArray()[i] = {v, 0.0};
    }
}

// Aborts when a limit or an identity rule is broken after a frame. lastId carries the id counter
// from one call to the next, so the counter may stand still or rise but not fall.
void Check(CLineManager& manager, CPtrListCtrl& clusters, CPtrListCtrl& targets, int64_t& lastId) {
    if (clusters.GetCount() > 11) std::abort();
    if (targets.GetCount() > 9) std::abort();
    if (manager.mMultiOutput == 0 && targets.GetCount() > 1) std::abort();
    std::set<int64_t> ids;
    for (int i = 0; i < manager.GetLineCount(); ++i) {
        CObjectLine* line = manager.GetLine(i);
        // insert reports false for an id already seen, so two live lines sharing an id abort here,
        // as does a line without points.
        if (line->GetPointCount() < 1 || !ids.insert(line->mID).second) std::abort();
        if (line->mID < 1 || line->mID > manager.mNextLineId) std::abort();
    }
    if (manager.mNextLineId < lastId) std::abort();
    lastId = manager.mNextLineId;
    for (int i = 0; i < targets.GetCount(); ++i) {
        const auto* t = static_cast<const tagLINE_TARGET_INFO*>(targets.GetAt(i));
        // The id is looked up first, so t->line is followed only when a live line carries that id.
        if (ids.count(t->lineId) == 0 || t->line->mID != t->lineId) std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    const int rows = 1 + in.Next() % 24;
    const int cols = 1 + in.Next() % 40;
    const int frames = 1 + in.Next() % 10;
    CLineManager manager;
    const uint8_t options = in.Next();
    manager.mMultiOutput = options & 1;
    // Gives -1 to 4, so zero and negative averages are tried too. The two settings below likewise
    // start at -2.
    manager.mAverageCount = (options >> 1) % 6 - 1;
    manager.mHistoryFrames = static_cast<int>(in.Next() % 24) - 2;
    manager.mLifetimeFrames = static_cast<int64_t>(in.Next() % 40) - 2;
    manager.mMaxDistance = in.Next() % 2 ? 1.5 + in.Next() % 8 : Setting(in.Next());
    manager.mCellSize = in.Next() % 2 ? 1.0 : Setting(in.Next());
    manager.mFrameTimeMs = in.Next() % 2 ? 32.0 : Setting(in.Next()) * 0.5;

    CComplexMat map(rows, cols, 1);
    uint64_t frame = 1;
    int64_t lastId = 0;
    for (int f = 0; f < frames && !in.Done(); ++f) {
        const uint8_t step = in.Next();
        // Lands within the last 256 frame numbers, so a later small step can wrap the unsigned
        // counter past zero.
        if (step == 255)
            frame = std::numeric_limits<uint64_t>::max() - in.Next();
        else if (step >= 250)
            frame -= step - 249;  // backwards
        else
            frame += step % 4;  // 0 repeats the frame
        const int mode = in.Next() % 3;
        FillMap(in, mode, map);
        double maximum = -kInf, minimum = kInf;
        for (int i = 0; i < map.Size(); ++i) {
            // fmax and fmin pass over NaN cells. A map of nothing but NaN leaves the maximum at
            // minus infinity and the minimum at plus infinity.
            maximum = std::fmax(maximum, map.buffer.GetArray()[i].re);
            minimum = std::fmin(minimum, map.buffer.GetArray()[i].re);
        }
        const uint8_t bounds = in.Next();
        // The low two bits of bounds spoil the range and the next bit picks the energy limit: 5
        // swaps the two bounds and uses 25.0, while 0 keeps them and draws an extreme limit.
        if (bounds % 4 == 1) std::swap(maximum, minimum);
        if (bounds % 4 == 2) maximum = kExtremes[in.Next() % 16];
        const double minEnergy = (bounds >> 2) % 2 ? 25.0 : kExtremes[in.Next() % 16];
        CPtrListCtrl clusters, targets;
        manager.Update(frame, map, maximum, minimum, minEnergy, &clusters, &targets);
        // Must come before the lists are freed, since it reads the target entries.
        Check(manager, clusters, targets, lastId);
        CLineManager::FreeClusterList(&clusters);
        CLineManager::FreeTargetList(&targets);
        if (in.Next() == 7) {
            manager.Clear();
            // Clear may start the ids again, so the rising-counter check starts over with it.
            lastId = 0;
        }
    }
    return 0;
}
