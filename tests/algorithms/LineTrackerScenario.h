#pragma once
// Map sequences for the line tracker tests and the python peer that tracks them independently.
#include <cstdint>
#include <string>
#include <vector>

#include "dataprocess/algorithms/CLineManager_internal.h"

struct LineTrackerConfig {
    int historyFrames = 16;
    double cellSize = 1.0;
    double frameTimeMs = 32.0;
    int multiOutput = 1;
    double maxDistance = 1.5;
    int64_t lifetimeFrames = 100;
    int averageCount = 0;
};

struct LineTrackerFrame {
    uint64_t frame;
    std::vector<double> map;  // row-major energies
    double maximum;
    double minimum;
    double minEnergy;
};

struct LineTrackerScenario {
    int rows = 64;
    int cols = 128;
    LineTrackerConfig config;
    std::vector<LineTrackerFrame> frames;

    // A map of low noise (seeded) plus Gaussian blobs {column, row, peak, sigma}.
    struct Blob {
        double column, row, peak, sigma;
    };
    void AddFrame(uint64_t frame, const std::vector<Blob>& blobs, double minEnergy, uint32_t noiseSeed,
                  double noise = 3.0);
    void AddMap(uint64_t frame, std::vector<double> map, double minEnergy);
};

struct TrackedCluster {
    int column, row;
    double energy;
};

struct TrackedTarget {
    int64_t id;
    double weight, energy, angle, speed, distance;
};

struct TrackedFrame {
    uint64_t frame;
    int lineCount;
    std::vector<TrackedCluster> clusters;
    std::vector<TrackedTarget> targets;
};

void ApplyConfig(const LineTrackerConfig& config, CLineManager& manager);
// Runs the scenario through a fresh manager.
std::vector<TrackedFrame> TrackWithLibrary(const LineTrackerScenario& scenario);
// Runs one frame through the given manager.
TrackedFrame TrackOneFrame(CLineManager& manager, const LineTrackerScenario& scenario, const LineTrackerFrame& f);
// Runs it through tests/algorithms/line_tracker_peer.py; empty when python failed.
std::vector<TrackedFrame> TrackWithPeer(const LineTrackerScenario& scenario);
