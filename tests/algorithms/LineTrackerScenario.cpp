/*
 * Builds sequences of energy maps and tracks them in two independent ways so that tests can
 * compare the results. AddFrame synthesises a map and hands it to AddMap, which stores it with its
 * extremes. TrackWithLibrary feeds the stored frames in order to one CLineManager, while
 * TrackWithPeer serialises the same scenario for a python script and parses its text reply. Both
 * return the same TrackedFrame records.
 */
#include "LineTrackerScenario.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "tests/support/PeerRun.h"

void LineTrackerScenario::AddFrame(uint64_t frame, const std::vector<Blob>& blobs, double minEnergy,
                                   uint32_t noiseSeed, double noise) {
    // A fixed seed gives the same noise on each run, with one draw per cell in row-major order.
    std::mt19937 rng(noiseSeed);
    std::uniform_real_distribution<double> floor(0.0, noise);
    std::vector<double> map(static_cast<size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            double v = floor(rng);
            for (const Blob& b : blobs) {
                const double d2 = (c - b.column) * (c - b.column) + (r - b.row) * (r - b.row);
                // Blobs add to the noise and to each other. One sigma from its centre a blob of
                // peak 100 adds 100 x exp(-0.5), about 60.7. Sigma must not be zero, or the centre
                // cell becomes 0 / 0.
                v += b.peak * std::exp(-d2 / (2 * b.sigma * b.sigma));
            }
            map[static_cast<size_t>(r) * cols + c] = v;
        }
    AddMap(frame, std::move(map), minEnergy);
}

void LineTrackerScenario::AddMap(uint64_t frame, std::vector<double> map, double minEnergy) {
    // The map must not be empty, since both iterators are dereferenced.
    const auto range = std::minmax_element(map.begin(), map.end());
    const double maximum = *range.second, minimum = *range.first;
    frames.push_back({frame, std::move(map), maximum, minimum, minEnergy});
}

void ApplyConfig(const LineTrackerConfig& config, CLineManager& manager) {
    manager.mHistoryFrames = config.historyFrames;
    manager.mCellSize = config.cellSize;
    manager.mFrameTimeMs = config.frameTimeMs;
    manager.mMultiOutput = config.multiOutput;
    manager.mMaxDistance = config.maxDistance;
    manager.mLifetimeFrames = config.lifetimeFrames;
    manager.mAverageCount = config.averageCount;
}

TrackedFrame TrackOneFrame(CLineManager& manager, const LineTrackerScenario& scenario, const LineTrackerFrame& f) {
    CComplexMat map(scenario.rows, scenario.cols, 1);
    // Copies by flat index, so the frame's map must not hold more than rows x cols values.
    for (size_t i = 0; i < f.map.size(); ++i) map.buffer.GetArray()[i].re = f.map[i];
    CPtrListCtrl clusters, targets;
    // The manager carries its lines from one call to the next, so frames have to be passed in
    // sequence.
    manager.Update(f.frame, map, f.maximum, f.minimum, f.minEnergy, &clusters, &targets);
    TrackedFrame out{f.frame, manager.GetLineCount(), {}, {}};
    for (int i = 0; i < clusters.GetCount(); ++i) {
        const auto* c = static_cast<const tagLINE_CLUSTER_INFO*>(clusters.GetAt(i));
        out.clusters.push_back({c->column, c->row, c->energy});
    }
    for (int i = 0; i < targets.GetCount(); ++i) {
        const auto* t = static_cast<const tagLINE_TARGET_INFO*>(targets.GetAt(i));
        out.targets.push_back({t->lineId, t->lineWeight, t->energy, t->angle, t->speed, t->distance});
    }
    // The list entries are released only after their fields have been copied into the result.
    CLineManager::FreeClusterList(&clusters);
    CLineManager::FreeTargetList(&targets);
    return out;
}

std::vector<TrackedFrame> TrackWithLibrary(const LineTrackerScenario& scenario) {
    CLineManager manager;
    ApplyConfig(scenario.config, manager);
    std::vector<TrackedFrame> out;
    for (const LineTrackerFrame& f : scenario.frames) out.push_back(TrackOneFrame(manager, scenario, f));
    return out;
}

namespace {
// Appends the raw bytes of one value in native byte order. Writing field by field keeps struct
// padding out of the stream.
template <class T>
void Put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
}  // namespace

std::vector<TrackedFrame> TrackWithPeer(const LineTrackerScenario& scenario) {
    std::string input;
    Put<int32_t>(input, scenario.rows);
    Put<int32_t>(input, scenario.cols);
    Put<int32_t>(input, static_cast<int32_t>(scenario.frames.size()));
    const LineTrackerConfig& c = scenario.config;
    // This order is part of the format the script reads. Three int32 and seven doubles make a
    // header of 12 + 56 = 68 bytes.
    for (double v : {double(c.historyFrames), c.cellSize, c.frameTimeMs, double(c.multiOutput), c.maxDistance,
                     double(c.lifetimeFrames), double(c.averageCount)})
        Put<double>(input, v);
    for (const LineTrackerFrame& f : scenario.frames) {
        // Four doubles precede the cells, so a 64 x 128 frame takes 32 + 8192 x 8 = 65568 bytes.
        // As a double, the frame number is exact up to 2^53.
        for (double v : {double(f.frame), f.maximum, f.minimum, f.minEnergy}) Put<double>(input, v);
        input.append(reinterpret_cast<const char*>(f.map.data()), f.map.size() * sizeof(double));
    }
    const std::string text = zolt_test::RunPeerScript("line_tracker_peer.py", input);

    std::vector<TrackedFrame> out;
    std::istringstream in(text);
    std::string kind;
    // An F record opens a frame, and the C and T records after it belong to that frame until the
    // next F.
    while (in >> kind) {
        if (kind == "F") {
            TrackedFrame f{};
            size_t clusters, targets;
            in >> f.frame >> clusters >> targets >> f.lineCount;
            out.push_back(f);
        } else if (kind == "C" && !out.empty()) {
            TrackedCluster c{};
            in >> c.column >> c.row >> c.energy;
            out.back().clusters.push_back(c);
        } else if (kind == "T" && !out.empty()) {
            TrackedTarget t{};
            in >> t.id >> t.weight >> t.energy >> t.angle >> t.speed >> t.distance;
            out.back().targets.push_back(t);
        } else {
            // An unknown tag, or a C or T before the first F, discards everything, so a garbled
            // reply looks like a failed run and not like a short one.
            return {};
        }
    }
    return out;
}
