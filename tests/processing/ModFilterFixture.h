/*
 * Runs the filter and its peer on identical input and compares what comes out. Configure writes a
 * scene into the global gRadarParameter and keeps it in mScene; Run starts the filter, stores
 * settings and planes in mPeerInput while pushing the same planes, and stops the tree;
 * ExpectPeerAgrees then walks the script's output beside the copies that ModListener took. The
 * order Defaults, Configure, Run, ExpectPeerAgrees matters, since each step reads what the one
 * before left behind. A listener serves one run, because the comparison starts at its first
 * report.
 */
#pragma once
// The MOD filter's test fixture: records of the listener calls, generated scenes, the record of
// every scene, and the check of every report against the python peer that computes the same
// steps with numpy. Scenes are pushed through a pipeline root here, or replayed through the
// control object by the end-to-end test.
#include "dataprocess/processing/CRadarProcessFilter_MOD.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/base/DbgOutput.h"
#include "dataprocess/processing/CObjectDetect_internal.h"
#include "dataprocess/algorithms/RadarObjectRecords.h"
#include "dataprocess/algorithms/RadarResolution.h"
#include "tests/support/PeerRun.h"
#include "tests/processing/ProcessFrameTestKit.h"
#include "tests/support/PipelineTestKit.h"

namespace zolt_test {

using Cells = std::vector<tagComplex>;

// Takes a copy, so a report does not depend on the matrix after the callback has returned.
inline Cells CopyCells(const CComplexMat& m) { return Cells(m.buffer.GetArray(), m.buffer.GetArray() + m.Size()); }
// Keeps the real parts only; a caller that needs the imaginary parts has to collect them itself,
// as OnRadarDataEnergyInfo does for one map.
inline std::vector<double> Reals(const CComplexMat& m) {
    std::vector<double> v;
    for (int i = 0; i < m.Size(); ++i) v.push_back(m.buffer.GetArray()[i].re);
    return v;
}

// Each outer vector has one entry per virtual channel, tx * rx in all, and each entry holds a
// matrix as one flat run of cells.
struct FFTReport {
    uint64_t frame;
    std::vector<Cells> a, k, d, x;
};
// Only db has an entry per virtual channel; the other maps exist once per frame.
struct EnergyReport {
    uint64_t frame;
    std::vector<std::vector<double>> db;
    std::vector<double> maxMap, meanMap, xy, xyImag;
};
struct ObjectReport {
    uint64_t frame;
    std::vector<tagRADAR_OBJECT_DISPLAY_INFO> objects;
};

// One object takes all three kinds of callback, and each callback appends under the same mutex.
// The tests read the public vectors without the lock, so they may do so only after the tree has
// stopped; ObjectCalls is the way to look while frames are still coming in.
class ModListener : public IRadarDataProcessListener,
                    public IRadarObjectDetectListener,
                    public IRadarGestureRecognizeListener {
public:
    void OnRadarDataRawInfo(uint64_t frame, int tx, int rx, const CComplexMat* raw, uint64_t) override {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<Cells> r;
        for (int v = 0; v < tx * rx; ++v) r.push_back(CopyCells(raw[v]));
        raws.push_back({frame, r});
    }
    void OnRadarDataFFTInfo(uint64_t frame, int tx, int rx, const CComplexMat* a, const CComplexMat* k,
                            const CComplexMat* d, const CComplexMat* x, uint64_t) override {
        std::lock_guard<std::mutex> lock(mMutex);
        FFTReport r{frame, {}, {}, {}, {}};
        for (int v = 0; v < tx * rx; ++v) {
            r.a.push_back(CopyCells(a[v]));
            r.k.push_back(CopyCells(k[v]));
            r.d.push_back(CopyCells(d[v]));
            r.x.push_back(CopyCells(x[v]));
        }
        ffts.push_back(r);
    }
    void OnRadarDataEnergyInfo(uint64_t frame, int tx, int rx, const CComplexMat* db, const CComplexMat& maxMap,
                               const CComplexMat& meanMap, const CComplexMat& xy, uint64_t) override {
        std::lock_guard<std::mutex> lock(mMutex);
        EnergyReport e{frame, {}, Reals(maxMap), Reals(meanMap), Reals(xy), {}};
        for (int v = 0; v < tx * rx; ++v) e.db.push_back(Reals(db[v]));
        for (int i = 0; i < xy.Size(); ++i) e.xyImag.push_back(xy.buffer.GetArray()[i].im);
        energies.push_back(e);
    }
    // Copies each record by value, so no pointer into the list is kept. One user value is added
    // per call, which keeps users and objects in step by index.
    void OnRadarObjectDisplayInfoList(uint64_t frame, CPtrCtrl* list, uint64_t user) override {
        std::lock_guard<std::mutex> lock(mMutex);
        ObjectReport r{frame, {}};
        for (int i = 0; i < list->GetCount(); ++i)
            r.objects.push_back(*static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(list->GetAt(i)));
        objects.push_back(r);
        users.push_back(user);
    }
    void OnRadarGestureRecognizeResult(int, int, double angle, double range, double, double, uint64_t) override {
        std::lock_guard<std::mutex> lock(mMutex);
        // Stored as range, then angle, the reverse of the callback's arguments, to match the order
        // of the peer's G line. The callback brings no frame number, so gestures can be matched
        // only by their order.
        gestures.push_back({range, angle});
    }
    size_t ObjectCalls() {
        std::lock_guard<std::mutex> lock(mMutex);
        return objects.size();
    }

    std::mutex mMutex;
    std::vector<std::pair<uint64_t, std::vector<Cells>>> raws;
    std::vector<FFTReport> ffts;
    std::vector<EnergyReport> energies;
    std::vector<ObjectReport> objects;
    std::vector<uint64_t> users;
    std::vector<std::pair<double, double>> gestures;
};

// Scenes are written as positional lists, so the order of the fields is part of the format: a
// field added or moved in the middle shifts the values of every scene.
struct Scene {
    const char* name;
    int dataType;
    // Width of a pushed plane row. It is separate from rawSamples, which may be smaller (40 of 64)
    // or larger (100 of 64).
    int samples;
    int rows;
    int rawSamples;
    // Range transform size. When it exceeds rawSamples the rest of the row is zero, as with 40
    // samples into 128 points.
    int rangeSize;
    int outStart;
    int outCols;
    int rangeWin;
    int dopplerWin;
    int rangeScale;
    int dopplerScale;
    int phaseCal;
    int bgRemove;
    int bgUpdate;
    int bgStaticMs;
    int cluster;
    int type;
    int frames;
    // Goes only to the peer; Configure writes it nowhere in the filter's record.
    int dumpFrom;
};

// Sample of (frame, virtual channel, chirp, sample): I and Q.
using SampleFunc = std::function<std::pair<int16_t, int16_t>(int, int, int, int)>;

// Limits the value before the cast, because a number outside 16 bits would not survive it: 40000
// becomes 32767. Halves round away from zero, so -2.5 becomes -3.
inline int16_t Saturate(double v) {
    return static_cast<int16_t>(std::lround(std::max(-32768.0, std::min(32767.0, v))));
}

// Small deterministic noise so that no spectrum cell is exactly zero.
inline double Noise(int f, int v, int r, int s, int part) {
    // Mixes the indexes with different factors so that neighbouring cells, channels and the two
    // parts differ. For frame 1, sample 1 and zeros elsewhere this is 7919 + 17 = 7936.
    uint32_t x = static_cast<uint32_t>(f * 7919 + v * 104729 + r * 131 + s * 17 + part * 15485863);
    // The product wraps modulo 2^32, which is well defined for unsigned numbers. The high half is
    // then reduced to 0..40 and shifted to -20..20: 7936 leads to 47036, 47036 % 41 = 9, and the
    // noise is -11.
    x *= 2654435761u;
    return static_cast<double>((x >> 16) % 41) - 20.0;
}

// Two reflectors moving in range with their own Doppler and arrival angle, as raw chirps.
inline SampleFunc RawMovers(int samples) {
    // Captures samples by value, because the returned function outlives this call.
    return [=](int f, int v, int r, int s) {
        double re = 0, im = 0;
        // Positions in range bins per frame: one reflector moves outward and the other inward, so
        // frame 3 has them at 12.45 and 29.7.
        const double bins[2] = {12.0 + 0.15 * f, 30.0 - 0.1 * f};
        const double doppler[2] = {0.11, -0.07};
        const double rxPhase[2] = {0.5, -0.8};
        for (int t = 0; t < 2; ++t) {
            // The tone makes bins[t] cycles over a full row, so its peak column scales with the
            // transform: bin 12 of 64 samples lies at 24 in a 128 point spectrum. Each chirp adds
            // doppler[t] turns and each channel rxPhase[t] radians.
            const double ph = 2 * M_PI * (bins[t] * s / samples + doppler[t] * r) + rxPhase[t] * v;
            re += 3000 * std::cos(ph);
            im += 3000 * std::sin(ph);
        }
        return std::make_pair(Saturate(re + Noise(f, v, r, s, 0)), Saturate(im + Noise(f, v, r, s, 1)));
    };
}

// The same reflectors as range bins: a peak and its neighbours per chirp.
inline SampleFunc BinMovers() {
    return [](int f, int v, int r, int s) {
        double re = Noise(f, v, r, s, 0), im = Noise(f, v, r, s, 1);
        const double bins[2] = {12.0 + 0.15 * f, 30.0 - 0.1 * f};
        const double doppler[2] = {0.11, -0.07};
        const double rxPhase[2] = {0.5, -0.8};
        for (int t = 0; t < 2; ++t) {
            const double dist = std::fabs(s - bins[t]);
            // Beyond two bins a reflector adds nothing and only noise remains. At position 12.15
            // it reaches columns 11 to 14.
            if (dist > 2) continue;
            // The peak falls off with distance: 6000 at 0, 3000 at half a bin, 2000 at one bin and
            // 1200 at two. Even two overlapping peaks plus noise stay within 16 bits.
            const double amp = 6000 / (1 + 2 * dist);
            // The phase has no term in s, since these planes stand for data after the range
            // transform; only chirp and channel turn it.
            const double ph = 2 * M_PI * doppler[t] * r + rxPhase[t] * v;
            re += amp * std::cos(ph);
            im += amp * std::sin(ph);
        }
        return std::make_pair(Saturate(re), Saturate(im));
    };
}

class ModFilterFixture : public ProcessFrameFixture {
protected:
    void SetUp() override {
        ProcessFrameFixture::SetUp();
        Defaults();
    }

    // The record of every scene; a case changes what it tests on top.
    void Defaults() {
        tagRADARPARAMETER& p = gRadarParameter;
        tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
        chip.chipType = 0;
        SetChips(1, 0);
        // Two bits set, for two receive channels, which is what puts the angle channel 7 of the
        // odd records out of range.
        chip.RxChannelBit[0] = 3;
        chip.samplesPerSecond = 1000000;
        chip.chirpUpTimeUS = 100;
        chip.chirpStartTimeUS = 0;
        chip.chirpDownTimeUS = 20;
        chip.chirpStopTimeUS = 5;
        chip.rawSampleOffset = 0;
        chip.rawSampleRate = 1;
        chip.idleFreq = 60e9;
        chip.topFreq = 61e9;
        chip.waveType = 0;
        chip.DSRate = 1;
        chip.frameTimeUS = 32000;
        p.calibrationInfo.antennaSpace = 2.5;
        // Every channel gets a different angle, -0.2 for channel 0 and 0.1 for channel 1, so a
        // mix-up of channels would show in calibrated scenes.
        for (int i = 0; i < 256; ++i) p.calibrationInfo.phaseCalibration_Result[i] = 0.3 * i - 0.2;
        p.objectDetectInfo.rangeGateMin = 5;
        p.objectDetectInfo.rangeGateMax = 63;
        p.objectDetectInfo.objectMinEnergy = 25;
        p.objectDetectInfo.multiObjectTrack = 1;
        p.objectDetectInfo.horzAngleRxIndex[0] = -1;
        p.objectDetectInfo.horzAngleRxIndex[1] = -1;
        p.objectDetectInfo.MOD_TrackMaxDistance = 1.5;
        p.bgRemoveInfo.BGMixCoef = 0.1;
        p.bgRemoveInfo.BGClusterAlpha = 0.9;
        p.bgRemoveInfo.BGClusterBeta = 0.8;
        p.bgRemoveInfo.BGAccAvgCount = 64;
        p.gestureInfo.moveWinLen = 8;
    }

    // Writes only the fields that a scene carries and leaves the rest of the record as it is, so
    // changes made by an earlier case stay until Defaults runs again. It must come before the
    // filter starts.
    void Configure(const Scene& s) {
        tagRADARPARAMETER& p = gRadarParameter;
        tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
        SetGeometry(s.samples, s.rows, s.rows, 1000);
        chip.dataType = s.dataType;
        chip.rawSampleSize = s.rawSamples;
        chip._1DFFTCalcSize = s.rangeSize;
        chip._1DFFTOutputStartCol = s.outStart;
        chip._1DFFTOutputCols = s.outCols;
        chip._1DFFTWindowType = s.rangeWin;
        chip._2DFFTWindowType = s.dopplerWin;
        chip._1DFFTScaleEnable = s.rangeScale;
        chip._2DFFTScaleEnable = s.dopplerScale;
        p.calibrationInfo.IsPhaseCalibration = s.phaseCal;
        p.bgRemoveInfo.BGRemoveEnable = s.bgRemove;
        p.bgRemoveInfo.BGUpdateEnable = s.bgUpdate;
        p.bgRemoveInfo.BGStaticTimeMS = s.bgStaticMs;
        p.bgRemoveInfo.BGClusterRemoveEnable = s.cluster;
        p.objectDetectInfo.objectDetectType = s.type;
        // Computed only after the chip fields are written, since the resolution depends on them.
        // Scaling the radius by it keeps the radius at 12.2 range cells in every scene.
        const double rr = GetRangeResolution(&p);
        // The smoothing window: 6 cells.
        p.objectDetectInfo.MOD_ObjectAreaRadius = 12.2 * rr;
        mScene = s;
    }

    // Builds the single JSON line that heads the peer's input. Scene values come from mScene and
    // the others from gRadarParameter, while channel counts, Doppler chirps and background frames
    // are passed in as the filter itself reports them.
    std::string PeerSettings(int tx, int rx, int m, int backgroundFrames) const {
        const tagRADARPARAMETER& p = gRadarParameter;
        const tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
        const Scene& s = mScene;
        std::ostringstream o;
        // 17 significant digits bring a double back unchanged, so the peer starts from the same
        // numbers and the tight tolerances can hold.
        o.precision(17);
        o << "{\"tx\": " << tx << ", \"rx\": " << rx << ", \"rows\": " << s.rows << ", \"samples\": " << s.samples
          << ", \"rawSamples\": " << s.rawSamples << ", \"rangeSize\": " << s.rangeSize
          << ", \"outStart\": " << s.outStart << ", \"outCols\": " << s.outCols << ", \"dataType\": " << s.dataType
          << ", \"M\": " << m << ", \"rangeWin\": " << s.rangeWin << ", \"dopplerWin\": " << s.dopplerWin
          << ", \"rangeScale\": " << s.rangeScale << ", \"dopplerScale\": " << s.dopplerScale
          << ", \"phaseCalEnable\": " << s.phaseCal << ", \"phaseCal\": [";
        for (int i = 0; i < tx * rx; ++i) o << (i ? ", " : "") << p.calibrationInfo.phaseCalibration_Result[i];
        // Used below for the wavelength in millimetres: 3e8 / 60e9 * 1000 = 5. With an antenna
        // spacing of 2.5 the phase factor is 5 / (2 * pi * 2.5), about 0.318.
        const double carrier = chip.idleFreq;
        o << "], \"bgRemove\": " << s.bgRemove << ", \"bgUpdate\": " << s.bgUpdate << ", \"L\": " << backgroundFrames
          << ", \"mix\": " << p.bgRemoveInfo.BGMixCoef << ", \"cluster\": " << s.cluster
          << ", \"alpha\": " << p.bgRemoveInfo.BGClusterAlpha << ", \"beta\": " << p.bgRemoveInfo.BGClusterBeta
          << ", \"frames\": " << s.frames << ", \"dumpFrom\": " << s.dumpFrom << ", \"chipType\": " << chip.chipType
          << ", \"chipCount\": " << chip.chipCount << ", \"rxBits\": [" << chip.RxChannelBit[0] << ", "
          << chip.RxChannelBit[1] << ", " << chip.RxChannelBit[2] << ", " << chip.RxChannelBit[3] << "]"
          << ", \"horz\": [" << p.objectDetectInfo.horzAngleRxIndex[0] << ", "
          << p.objectDetectInfo.horzAngleRxIndex[1] << "], \"type\": " << s.type
          << ", \"minEnergy\": " << p.objectDetectInfo.objectMinEnergy
          << ", \"gateMin\": " << p.objectDetectInfo.rangeGateMin
          << ", \"gateMax\": " << p.objectDetectInfo.rangeGateMax << ", \"rr\": " << GetRangeResolution(&p)
          << ", \"vr\": " << GetVelocityResolution(&p)
          << ", \"phaseFactor\": " << 3e8 / carrier * 1000 / (2 * M_PI * p.calibrationInfo.antennaSpace)
          << ", \"radius\": " << p.objectDetectInfo.MOD_ObjectAreaRadius
          << ", \"multi\": " << p.objectDetectInfo.multiObjectTrack
          << ", \"BGAccAvgCount\": " << p.bgRemoveInfo.BGAccAvgCount << ", \"frameTimeUS\": " << chip.frameTimeUS
          << ", \"maxDistance\": " << p.objectDetectInfo.MOD_TrackMaxDistance << "}\n";
        return o.str();
    }

    // Pushes frames 1..frames (every plane of every channel) and waits until all are processed.
    // afterFrame(frame), when given, runs once a frame's planes are in (it may wait for them).
    void Run(CRadarProcessFilter_MOD& filter, const SampleFunc& sample,
             const std::function<void(int)>& afterFrame = nullptr) {
        TestRootNode root("Root");
        root.AddOutput(&filter);
        root.Start();
        const int tx = filter.GetTxCount(), rx = filter.GetRxCount();
        // Assigns instead of appending, so each run starts a new peer input. It has to follow
        // Start, because the counts are asked of the started filter.
        mPeerInput = PeerSettings(tx, rx, filter.GetDopplerChirps(), filter.GetBackgroundFrames());
        const size_t cells = static_cast<size_t>(mScene.rows) * static_cast<size_t>(mScene.samples);
        for (int f = 1; f <= mScene.frames; ++f)
            for (int v = 0; v < tx * rx; ++v) {
                std::vector<int16_t> i(cells), q(cells);
                for (int r = 0; r < mScene.rows; ++r)
                    for (int s = 0; s < mScene.samples; ++s) {
                        const auto iq = sample(f, v, r, s);
                        i[static_cast<size_t>(r) * mScene.samples + s] = iq.first;
                        q[static_cast<size_t>(r) * mScene.samples + s] = iq.second;
                    }
                for (const std::vector<int16_t>* plane : {&i, &q}) {
                    mPeerInput.append(reinterpret_cast<const char*>(plane->data()), plane->size() * 2);
                    std::vector<uint8_t> bytes(plane->size() * 2);
                    std::memcpy(bytes.data(), plane->data(), bytes.size());
                    root.Push(MakeItem(bytes, static_cast<uint64_t>(f), v / rx, 2 * (v % rx) + (plane == &q)));
                }
                if (afterFrame && v == tx * rx - 1) afterFrame(f);
            }
        // A soft check, so that StopTree still runs after a timeout. The tree must be stopped
        // before returning, because callers then read the listener without its lock.
        EXPECT_TRUE(WaitUntil([&] { return filter.GetProcessedCount() >= mScene.frames; }, 120000));
        StopTree(root);
    }

    // The peer lists real and imaginary parts in turn, hence twice as many numbers as cells.
    static void ExpectCells(const Cells& ours, const std::vector<double>& peer, const std::string& what) {
        ASSERT_EQ(peer.size(), ours.size() * 2) << what;
        for (size_t i = 0; i < ours.size(); ++i) {
            // Relative to the size of the whole cell, with a floor of 1e-9: a cell of 3000 and
            // 4000 allows 7e-6. A tiny real part beside a large imaginary one is thus judged on
            // the cell's scale.
            const double tol = 1e-9 * std::max(1.0, std::fabs(peer[2 * i]) + std::fabs(peer[2 * i + 1]));
            ASSERT_NEAR(ours[i].re, peer[2 * i], tol) << what << " cell " << i;
            ASSERT_NEAR(ours[i].im, peer[2 * i + 1], tol) << what << " cell " << i;
        }
    }
    static void ExpectReals(const std::vector<double>& ours, const std::vector<double>& peer, const std::string& what) {
        ASSERT_EQ(peer.size(), ours.size()) << what;
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_NEAR(ours[i], peer[i], 1e-9 * std::max(1.0, std::fabs(peer[i]))) << what << " cell " << i;
    }

    // Every report the listener saw, against the peer's.
    void ExpectPeerAgrees(ModListener& l) {
        const std::string output = zolt_test::RunPeerScript("mod_peer.py", mPeerInput);
        ASSERT_FALSE(output.empty()) << "python3 peer";
        std::istringstream lines(output);
        std::string line;
        size_t fft = 0, energy = 0, object = 0, gesture = 0;
        std::vector<uint64_t> reported;
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            std::string tag;
            in >> tag;
            if (tag == "F") {
                uint64_t frame;
                int r;
                in >> frame >> r;
                // Only frames flagged nonzero count as reported; the final checks demand exactly
                // one transform report for each of them, in this order.
                if (r) reported.push_back(frame);
            } else if (tag == "M") {
                std::string name;
                int v;
                in >> name >> v;
                std::vector<double> values;
                double x;
                while (in >> x) values.push_back(x);
                // M lines carry no frame number and belong to the last flagged F line, which must
                // therefore come before them.
                const uint64_t frame = reported.back();
                const std::string what = name + " " + std::to_string(v) + " frame " + std::to_string(frame);
                // Matrices come per frame in the order A K D X (per channel), then DB.., MAX...
                while (fft < l.ffts.size() && l.ffts[fft].frame < frame) ++fft;
                while (energy < l.energies.size() && l.energies[energy].frame < frame) ++energy;
                if (name == "A" || name == "K" || name == "D" || name == "X") {
                    ASSERT_LT(fft, l.ffts.size()) << what;
                    ASSERT_EQ(l.ffts[fft].frame, frame);
                    const FFTReport& r = l.ffts[fft];
                    const Cells& ours = name == "A" ? r.a[v] : name == "K" ? r.k[v] : name == "D" ? r.d[v] : r.x[v];
                    ExpectCells(ours, values, what);
                } else {
                    ASSERT_LT(energy, l.energies.size()) << what;
                    ASSERT_EQ(l.energies[energy].frame, frame);
                    const EnergyReport& e = l.energies[energy];
                    // The channel number selects only among the DB matrices; for the other names
                    // it is read and ignored, and a name not listed here is compared with xyImag.
                    const std::vector<double>& ours = name == "DB"    ? e.db[v]
                                                      : name == "MAX"  ? e.maxMap
                                                      : name == "MEAN" ? e.meanMap
                                                      : name == "XY"   ? e.xy
                                                                       : e.xyImag;
                    ExpectReals(ours, values, what);
                }
            } else if (tag == "G") {
                uint64_t frame;
                double range, angle;
                in >> frame >> range >> angle;
                ASSERT_LT(gesture, l.gestures.size()) << "gesture of frame " << frame;
                EXPECT_NEAR(l.gestures[gesture].first, range, 1e-9) << "gesture range, frame " << frame;
                EXPECT_NEAR(l.gestures[gesture].second, angle, 1e-9) << "gesture angle, frame " << frame;
                ++gesture;
            } else if (tag == "O") {
                uint64_t frame;
                size_t count;
                in >> frame >> count;
                ASSERT_LT(object, l.objects.size()) << "objects of frame " << frame;
                // Each O line uses up one report, even with a count of 0, so a frame without
                // objects must still have been reported.
                const ObjectReport& r = l.objects[object++];
                ASSERT_EQ(r.frame, frame);
                ASSERT_EQ(r.objects.size(), count) << "frame " << frame;
                for (size_t i = 0; i < count; ++i) {
                    // The records follow the O line, one per line, and are taken from the same
                    // stream, so the outer loop continues after the last of them. The count was
                    // checked before, which keeps the index within r.objects.
                    std::getline(lines, line);
                    std::istringstream rec(line);
                    std::string rtag;
                    double id, ri, range, vel, angle, reserved, en;
                    rec >> rtag >> id >> ri >> range >> vel >> angle >> reserved >> en;
                    const tagRADAR_OBJECT_DISPLAY_INFO& o = r.objects[i];
                    EXPECT_EQ(o.id, static_cast<int64_t>(id)) << "frame " << frame;
                    EXPECT_NEAR(o.rangeIndex, ri, 1e-9) << "frame " << frame;
                    EXPECT_NEAR(o.range, range, 1e-9) << "frame " << frame;
                    EXPECT_NEAR(o.velocity, vel, 1e-9) << "frame " << frame;
                    EXPECT_NEAR(o.angle, angle, 1e-7) << "frame " << frame;
                    EXPECT_EQ(o.reserved, 0.0);
                    EXPECT_NEAR(o.energy, en, 1e-9 * std::max(1.0, std::fabs(en))) << "frame " << frame;
                }
            }
        }
        ASSERT_EQ(l.ffts.size(), reported.size());
        for (size_t i = 0; i < reported.size(); ++i) EXPECT_EQ(l.ffts[i].frame, reported[i]);
        // Both sides must be used up: an object or gesture call for which the peer has no line
        // fails here.
        EXPECT_EQ(object, l.objects.size());
        EXPECT_EQ(gesture, l.gestures.size());
    }

    // Covers the whole path for one scene with a filter of its own. The user values 1, 2 and 3
    // differ per listener kind so that a test can tell which registration a callback came from.
    std::vector<FFTReport> RunScene(const Scene& s, const SampleFunc& sample, ModListener& l) {
        Configure(s);
        CRadarProcessFilter_MOD filter;
        filter.AddDataProcessListener(&l, 1);
        filter.AddObjectDetectListener(&l, 2);
        filter.AddGestureRecognizeListener(&l, 3);
        Run(filter, sample);
        return l.ffts;
    }

    // The scene last given to Configure; Run and PeerSettings work from it, so it must match what
    // is in gRadarParameter.
    Scene mScene{};
    std::string mPeerInput;
};

}  // namespace zolt_test
