#pragma once
// The MTT filter's test fixture: the record of a scene, a walking person as I/Q planes of the
// two receivers, and the check of every report against the python peer that computes the
// filter's and the tracker's steps with numpy. Planes are pushed through a pipeline root here,
// or replayed through the control object by the end-to-end test.
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmMTT.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dataprocess/algorithms/RadarResolution.h"
#include "dataprocess/parameter/RadarChannelCount.h"
#include "tests/support/PeerRun.h"
#include "tests/processing/ProcessFrameTestKit.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/ResultListenerFakes.h"

namespace zolt_test {

// Sample of (frame from 1, receiver, chirp row of the plane, sample): I and Q.
using MttSampleFunc = std::function<std::pair<int16_t, int16_t>(int, int, int, int)>;

inline int16_t MttSaturate(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))); }

inline double MttNoise(int f, int rx, int r, int s, int part) {
    uint32_t x = static_cast<uint32_t>(f * 7919 + rx * 104729 + r * 131 + s * 17 + part * 15485863);
    x *= 2654435761u;
    return static_cast<double>((x >> 16) % 41) - 20.0;
}

// A person walking to and fro between about 2 and 4 m and across the boresight, in front of a
// wall at bin 40. chirps: chirp rows per plane; bins: true for range bins (1-D FFT data), false
// for raw chirps whose tones fall on the bins of a samples-point range FFT. The second receiver
// lags by the arrival angle's phase.
inline MttSampleFunc WalkingPerson(int chirps, bool bins, int samples, double rangeResolution) {
    return [=](int f, int rx, int r, int s) {
        const double t = ((f - 1) * chirps + r) / 1000.0;  // seconds at 1000 chirps a second
        const double metres = 3.0 - std::cos(2 * M_PI * t / 5.0);
        const double bin = metres / rangeResolution;
        const double angle = 0.35 * std::sin(2 * M_PI * t / 3.0);
        const double rxPhase = -rx * 2 * M_PI * 0.00625 * std::sin(angle) / 0.005;
        const double doppler = 2 * M_PI * (std::sin(2 * M_PI * t / 5.0) > 0 ? 0.12 : -0.12) * ((f - 1) * chirps + r);
        double re = MttNoise(f, rx, r, s, 0), im = MttNoise(f, rx, r, s, 1);
        const double targets[2][3] = {{bin, 3000, doppler + rxPhase}, {40, 4000, 0.7 - 0.4 * rx}};
        for (const auto& target : targets) {
            if (bins) {
                const double dist = std::fabs(s - target[0]);
                if (dist > 2.5) continue;
                const double amp = target[1] / (1 + 1.5 * dist);
                re += amp * std::cos(target[2]);
                im += amp * std::sin(target[2]);
            } else {
                const double ph = 2 * M_PI * target[0] * s / samples + target[2];
                re += target[1] * 0.5 * std::cos(ph);
                im += target[1] * 0.5 * std::sin(ph);
            }
        }
        return std::make_pair(MttSaturate(re), MttSaturate(im));
    };
}

// WalkingPerson's distance from the sensor at the end of chunk chunk of calc chirps.
inline double WalkingPersonRange(uint64_t chunk, int calc) {
    const double t = (static_cast<double>(chunk) * calc - 1) / 1000.0;
    return 3.0 - std::cos(2 * M_PI * t / 5.0);
}

// Records within metres of the range truth gives the person at the report's chunk. (The scene's
// angle sweeps 40 degrees a second, faster than the tracker's averages follow; the scene tests
// check angles.)
inline int RecordsAtPersonRange(const std::vector<ObjectListenerFake::Call>& calls,
                                const std::function<double(uint64_t)>& truth, double metres) {
    int near = 0;
    for (const ObjectListenerFake::Call& c : calls)
        for (const tagRADAR_OBJECT_DISPLAY_INFO& o : c.objects) near += std::fabs(o.range - truth(c.frame)) <= metres;
    return near;
}

class MttTestFilter : public CRadarProcessFilter_AlgorithmMTT {
public:
    // Returns once no chunk is being processed (the count grows as a chunk begins).
    void Settle() { CAutoBaseLock guard(&mProcessingLock); }
};

class MttFilterFixture : public ProcessFrameFixture {
protected:
    void SetUp() override {
        ProcessFrameFixture::SetUp();
        Defaults();
    }

    // The record of every scene: 1-D FFT data, 64 bins of 0.15 m, 16-chirp chunks at 1000
    // chirps a second (a report every 3 chunks), gates 5..63, background learned over 4
    // chunks, clutter removal; a case changes what it tests on top.
    static void Defaults() {
        tagRADARPARAMETER& p = gRadarParameter;
        tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
        chip.chipType = 0;
        SetChips(1, 0);
        chip.RxChannelBit[0] = 3;
        SetGeometry(64, 16, 16, 1000);
        chip.dataType = 1;
        chip.samplesPerSecond = 1000000;
        chip.chirpUpTimeUS = 64;
        chip.chirpStartTimeUS = 0;
        chip.chirpDownTimeUS = 20;
        chip.chirpStopTimeUS = 5;
        chip.rawSampleOffset = 0;
        chip.rawSampleRate = 1;
        chip.rawSampleSize = 64;
        chip._1DFFTCalcSize = 64;
        chip._1DFFTOutputStartCol = 0;
        chip._1DFFTOutputCols = 64;
        chip._1DFFTWindowType = 1;
        chip._2DFFTWindowType = 2;
        chip._1DFFTScaleEnable = 0;
        chip.idleFreq = 60e9;
        chip.topFreq = 61e9;
        chip.waveType = 0;
        chip.DSRate = 1;
        chip.frameTimeUS = 16000;
        p.calibrationInfo.IsPhaseCalibration = 0;
        for (int i = 0; i < 256; ++i) p.calibrationInfo.phaseCalibration_Result[i] = 0.3 * i - 0.2;
        p.objectDetectInfo.rangeGateMin = 5;
        p.objectDetectInfo.rangeGateMax = 63;
        p.objectDetectInfo.rangeGateCount = 64;
        p.objectDetectInfo.objectDetectType = 3;
        p.bgRemoveInfo.BGRemoveEnable = 1;
        p.bgRemoveInfo.BGUpdateEnable = 0;
        p.bgRemoveInfo.BGStaticTimeMS = 64;
        p.bgRemoveInfo.BGMixCoef = 0.3;
        p.bgRemoveInfo.BGClusterRemoveEnable = 1;
        p.bgRemoveInfo.BGClusterAlpha = 0.9;
        p.bgRemoveInfo.BGClusterBeta = 0.8;
    }

    static int ChunksPerPlane() {
        const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
        return chip.chirpsPerFrame / chip._2DFFTCalcSize;
    }

    // The record as the peer reads it; reports only from chunk listenFrom on.
    static std::string PeerSettings(int chunks, int listenFrom, const std::vector<POINT>& bound = {}) {
        const tagRADARPARAMETER& p = gRadarParameter;
        const tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
        const double carrier = chip.waveType != 0 ? (chip.idleFreq + chip.topFreq) * 0.5 : chip.idleFreq;
        std::ostringstream o;
        o.precision(17);
        o << "{\"mode\": \"filter\", \"calc\": " << chip._2DFFTCalcSize << ", \"samples\": " << chip.samplesPerChirp
          << ", \"rawSamples\": " << chip.rawSampleSize << ", \"rangeSize\": " << chip._1DFFTCalcSize
          << ", \"outCols\": " << chip._1DFFTOutputCols << ", \"dataType\": " << chip.dataType
          << ", \"DSRate\": " << chip.DSRate << ", \"chipType\": " << chip.chipType
          << ", \"tx\": " << std::clamp(RadarParameter_GetTxChannelCount(&p), 1, 16)
          << ", \"rangeWin\": " << chip._1DFFTWindowType << ", \"dopplerWin\": " << chip._2DFFTWindowType
          << ", \"rangeScale\": " << chip._1DFFTScaleEnable
          << ", \"phaseCalEnable\": " << p.calibrationInfo.IsPhaseCalibration << ", \"phaseCal\": ["
          << p.calibrationInfo.phaseCalibration_Result[0] << ", " << p.calibrationInfo.phaseCalibration_Result[1]
          << "], \"bgRemove\": " << p.bgRemoveInfo.BGRemoveEnable << ", \"bgUpdate\": " << p.bgRemoveInfo.BGUpdateEnable
          << ", \"BGStaticTimeMS\": " << p.bgRemoveInfo.BGStaticTimeMS << ", \"frameTimeUS\": " << chip.frameTimeUS
          << ", \"mix\": " << p.bgRemoveInfo.BGMixCoef << ", \"cluster\": " << p.bgRemoveInfo.BGClusterRemoveEnable
          << ", \"alpha\": " << p.bgRemoveInfo.BGClusterAlpha << ", \"beta\": " << p.bgRemoveInfo.BGClusterBeta
          << ", \"gateMin\": " << p.objectDetectInfo.rangeGateMin << ", \"gateMax\": " << p.objectDetectInfo.rangeGateMax
          << ", \"gateCount\": " << p.objectDetectInfo.rangeGateCount << ", \"wave\": " << 3e8 / carrier
          << ", \"rr\": " << GetRangeResolution(&p) << ", \"vr\": " << GetVelocityResolution(&p)
          << ", \"chirpsPerSecond\": " << chip.chirpsPerSecond << ", \"chunks\": " << chunks
          << ", \"listenFrom\": " << listenFrom << ", \"bound\": [";
        for (size_t i = 0; i < bound.size(); ++i) o << (i ? ", " : "") << "[" << bound[i].x << ", " << bound[i].y << "]";
        o << "]}\n";
        return o.str();
    }

    // The four planes (I0 Q0 I1 Q1) of a frame, plane rows x samples each.
    static std::vector<std::vector<int16_t>> FramePlanes(const MttSampleFunc& sample, int frame) {
        const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
        const size_t cells = static_cast<size_t>(chip.chirpsPerFrame) * static_cast<size_t>(chip.samplesPerChirp);
        std::vector<std::vector<int16_t>> planes(4, std::vector<int16_t>(cells));
        for (int rx = 0; rx < 2; ++rx)
            for (int r = 0; r < chip.chirpsPerFrame; ++r)
                for (int s = 0; s < chip.samplesPerChirp; ++s) {
                    const auto iq = sample(frame, rx, r, s);
                    planes[2 * rx][static_cast<size_t>(r) * chip.samplesPerChirp + s] = iq.first;
                    planes[2 * rx + 1][static_cast<size_t>(r) * chip.samplesPerChirp + s] = iq.second;
                }
        return planes;
    }

    // The peer's data: per chunk the four planes cut to the chunk's rows.
    static void AppendChunks(std::string* input, const std::vector<std::vector<int16_t>>& planes) {
        const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
        const size_t chunk = static_cast<size_t>(chip._2DFFTCalcSize) * static_cast<size_t>(chip.samplesPerChirp);
        for (int k = 0; k < ChunksPerPlane(); ++k)
            for (const std::vector<int16_t>& plane : planes)
                input->append(reinterpret_cast<const char*>(plane.data() + k * chunk), chunk * sizeof(int16_t));
    }

    // Pushes frames 1..frames through a root and waits until every chunk is processed;
    // beforeFrame runs (with everything before processed) ahead of each frame.
    void Run(MttTestFilter& filter, const MttSampleFunc& sample, int frames,
             const std::function<void(int)>& beforeFrame = nullptr) {
        RunPlanes(filter, [&](int f) { return FramePlanes(sample, f); }, frames, beforeFrame);
    }

    // The same with whole frames of planes (I0 Q0 I1 Q1) from planesOf(frame).
    void RunPlanes(MttTestFilter& filter, const std::function<std::vector<std::vector<int16_t>>(int)>& planesOf,
                   int frames, const std::function<void(int)>& beforeFrame = nullptr) {
        TestRootNode root("Root");
        root.AddOutput(&filter);
        root.Start();
        mPeerData.clear();
        for (int f = 1; f <= frames; ++f) {
            if (beforeFrame) {
                const int64_t done = static_cast<int64_t>(f - 1) * ChunksPerPlane();
                EXPECT_TRUE(WaitUntil([&] { return filter.GetProcessedCount() >= done; }, 120000));
                filter.Settle();
                beforeFrame(f);
            }
            const std::vector<std::vector<int16_t>> planes = planesOf(f);
            AppendChunks(&mPeerData, planes);
            for (int sub = 0; sub < 4; ++sub) {
                std::vector<uint8_t> bytes(planes[static_cast<size_t>(sub)].size() * 2);
                std::memcpy(bytes.data(), planes[static_cast<size_t>(sub)].data(), bytes.size());
                root.Push(MakeItem(bytes, static_cast<uint64_t>(f), 0, sub));
            }
        }
        const int64_t chunks = static_cast<int64_t>(frames) * ChunksPerPlane();
        EXPECT_TRUE(WaitUntil([&] { return filter.GetProcessedCount() >= chunks; }, 120000));
        StopTree(root);
    }

    // Every listener call against the peer's reports of the same chunks. Returns the number of
    // reports that held a record.
    static int ExpectPeerAgrees(const std::string& settings, const std::string& data,
                                const std::vector<ObjectListenerFake::Call>& calls) {
        const std::string output = zolt_test::RunPeerScript("mtt_peer.py", settings + data);
        EXPECT_FALSE(output.empty()) << "python3 peer";
        std::istringstream lines(output);
        std::string line;
        size_t call = 0;
        int held = 0;
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            std::string tag;
            in >> tag;
            if (tag != "O") continue;
            uint64_t chunk = 0;
            size_t count = 0;
            in >> chunk >> count;
            if (call >= calls.size()) {
                ADD_FAILURE() << "no call for the peer's report at chunk " << chunk;
                return held;
            }
            const ObjectListenerFake::Call& c = calls[call++];
            EXPECT_EQ(c.frame, chunk);
            EXPECT_EQ(c.objects.size(), count) << "chunk " << chunk;
            held += count > 0;
            for (size_t i = 0; i < count; ++i) {
                std::getline(lines, line);
                std::istringstream rec(line);
                std::string rtag;
                double id, ri, range, vel, angle, reserved, en;
                rec >> rtag >> id >> ri >> range >> vel >> angle >> reserved >> en;
                if (i >= c.objects.size()) continue;
                const tagRADAR_OBJECT_DISPLAY_INFO& o = c.objects[i];
                EXPECT_EQ(o.id, 0);
                EXPECT_NEAR(o.rangeIndex, ri, 1e-9 * std::max(1.0, std::fabs(ri))) << "chunk " << chunk;
                EXPECT_NEAR(o.range, range, 1e-9 * std::max(1.0, std::fabs(range))) << "chunk " << chunk;
                EXPECT_EQ(o.velocity, 0.0);
                EXPECT_NEAR(o.angle, angle, 1e-9 * std::max(1.0, std::fabs(angle))) << "chunk " << chunk;
                EXPECT_EQ(o.reserved, 0.0);
                EXPECT_EQ(o.energy, 0.0);
            }
        }
        EXPECT_EQ(call, calls.size()) << "calls beyond the peer's reports";
        return held;
    }

    std::string mPeerData;
};

}  // namespace zolt_test
