// The MOD filter fed through a pipeline root: I and Q planes of generated scenes in, range
// spectra, range-Doppler maps, energy maps, objects and gesture inputs out, each run checked
// against the python peer that computes the same steps with numpy.
#include "dataprocess/algorithms/CRadarProcessFilter_MOD.h"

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
#include "dataprocess/algorithms/CObjectDetect_internal.h"
#include "dataprocess/algorithms/RadarObjectRecords.h"
#include "dataprocess/algorithms/RadarResolution.h"
#include "tests/algorithms/PeerScript.h"
#include "tests/algorithms/ProcessFrameTestKit.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

using Cells = std::vector<tagComplex>;

// Copies the cells out, so a report stays valid after the callback has returned and the filter has
// reused its matrices.
Cells CopyCells(const CComplexMat& m) { return Cells(m.buffer.GetArray(), m.buffer.GetArray() + m.Size()); }
std::vector<double> Reals(const CComplexMat& m) {
    std::vector<double> v;
    for (int i = 0; i < m.Size(); ++i) v.push_back(m.buffer.GetArray()[i].re);
    return v;
}

// One report per frame; each vector holds one matrix per virtual channel, indexed as tx * rx count
// + rx.
struct FFTReport {
    uint64_t frame;
    std::vector<Cells> a, k, d, x;
};
struct EnergyReport {
    uint64_t frame;
    std::vector<std::vector<double>> db;
    // The xy map is complex. Its real and imaginary parts are kept apart because the peer sends
    // them as two matrices of reals.
    std::vector<double> maxMap, meanMap, xy, xyImag;
};
struct ObjectReport {
    uint64_t frame;
    std::vector<tagRADAR_OBJECT_DISPLAY_INFO> objects;
};

// Records every callback as a copy, under one mutex, since the filter processes frames while the
// test thread waits. The tests read the vectors directly without the lock, so they may do that
// only after Run has stopped the tree.
class ModListener : public IRadarDataProcessListener,
                    public IRadarObjectDetectListener,
                    public IRadarGestureRecognizeListener {
public:
    void OnRadarDataRawInfo(uint64_t frame, int tx, int rx, const CComplexMat* raw, uint64_t) override {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<Cells> r;
        // The array holds one matrix for each pair of transmitter and receiver.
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
    void OnRadarObjectDisplayInfoList(uint64_t frame, CPtrCtrl* list, uint64_t user) override {
        std::lock_guard<std::mutex> lock(mMutex);
        ObjectReport r{frame, {}};
        for (int i = 0; i < list->GetCount(); ++i)
            r.objects.push_back(*static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(list->GetAt(i)));
        objects.push_back(r);
        // The user value given at registration comes back with the call; the scenes expect 2, the
        // one used for object listeners.
        users.push_back(user);
    }
    void OnRadarGestureRecognizeResult(int, int, double angle, double range, double, double, uint64_t) override {
        std::lock_guard<std::mutex> lock(mMutex);
        // The callback passes the angle before the range, but the pair is stored as range, angle.
        // ExpectPeerAgrees relies on that order.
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

// The scene tables fill this struct by position, so a field added or moved here shifts the meaning
// of every row that follows it.
struct Scene {
    const char* name;
    // Types 0 and 5 are fed raw chirps. Types 1, 3 and 7 are fed samples that already stand for
    // range bins.
    int dataType;
    int samples;
    int rows;
    // May differ from samples, the length of a plane's row: 40 of 64 leaves the rest of the row
    // unused, and 100 of 64 asks for more than the row has.
    int rawSamples;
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
    // Time spent learning the background. 2000 ms at 32 ms per frame is 62.5, which the filter
    // must round up to 63 frames.
    int bgStaticMs;
    int cluster;
    int type;
    int frames;
    int dumpFrom;
};

// Sample of (frame, virtual channel, chirp, sample): I and Q.
using SampleFunc = std::function<std::pair<int16_t, int16_t>(int, int, int, int)>;

int16_t Saturate(double v) {
    // The clamp comes before the cast, so a value such as 40000 becomes 32767 instead of wrapping
    // to a negative number.
    return static_cast<int16_t>(std::lround(std::max(-32768.0, std::min(32767.0, v))));
}

// Small deterministic noise so that no spectrum cell is exactly zero.
double Noise(int f, int v, int r, int s, int part) {
    uint32_t x = static_cast<uint32_t>(f * 7919 + v * 104729 + r * 131 + s * 17 + part * 15485863);
    x *= 2654435761u;
    // The upper 16 bits modulo 41, less 20, give whole numbers from -20 to 20.
    return static_cast<double>((x >> 16) % 41) - 20.0;
}

// Two reflectors moving in range with their own Doppler and arrival angle, as raw chirps.
SampleFunc RawMovers(int samples) {
    // Captures by value, because the returned function is used after RawMovers has ended.
    return [=](int f, int v, int r, int s) {
        double re = 0, im = 0;
        // Range positions in bins. At frame 10 the reflectors stand at 13.5 and 29, so they
        // approach each other by a quarter bin per frame.
        const double bins[2] = {12.0 + 0.15 * f, 30.0 - 0.1 * f};
        // Cycles per chirp. Over 16 chirps 0.11 makes 1.76 turns, and the opposite signs put the
        // two reflectors on different sides of zero Doppler.
        const double doppler[2] = {0.11, -0.07};
        // Radians per virtual channel; this step from channel to channel is what carries the
        // arrival angle.
        const double rxPhase[2] = {0.5, -0.8};
        for (int t = 0; t < 2; ++t) {
            // The first term makes bins[t] full turns over the samples of one chirp, so a
            // transform of that length peaks at that bin. The second advances the phase from chirp
            // to chirp, the third from channel to channel.
            const double ph = 2 * M_PI * (bins[t] * s / samples + doppler[t] * r) + rxPhase[t] * v;
            re += 3000 * std::cos(ph);
            im += 3000 * std::sin(ph);
        }
        return std::make_pair(Saturate(re + Noise(f, v, r, s, 0)), Saturate(im + Noise(f, v, r, s, 1)));
    };
}

// The same reflectors as range bins: a peak and its neighbours per chirp.
SampleFunc BinMovers() {
    return [](int f, int v, int r, int s) {
        double re = Noise(f, v, r, s, 0), im = Noise(f, v, r, s, 1);
        const double bins[2] = {12.0 + 0.15 * f, 30.0 - 0.1 * f};
        const double doppler[2] = {0.11, -0.07};
        const double rxPhase[2] = {0.5, -0.8};
        for (int t = 0; t < 2; ++t) {
            // Here s is a range bin, not a time sample. At frame 1 the first reflector is at
            // 12.15, so bins 11 to 14 receive it and bin 10, 2.15 away, is skipped.
            const double dist = std::fabs(s - bins[t]);
            if (dist > 2) continue;
            // The amplitude falls with distance from the peak: at 12.15, bin 12 gets 6000 / 1.3 =
            // 4615 and bin 13 gets 6000 / 2.7 = 2222.
            const double amp = 6000 / (1 + 2 * dist);
            const double ph = 2 * M_PI * doppler[t] * r + rxPhase[t] * v;
            re += amp * std::cos(ph);
            im += amp * std::sin(ph);
        }
        return std::make_pair(Saturate(re), Saturate(im));
    };
}

class ModFilter : public ProcessFrameFixture {
protected:
    void SetUp() override {
        ProcessFrameFixture::SetUp();
        Defaults();
    }

    // The record of every scene; a case changes what it tests on top.
    void Defaults() {
        // The record is global and the filter reads it, so whatever one case leaves there is seen
        // by the next. Tests that change fields outside Configure call Defaults again for each
        // case.
        tagRADARPARAMETER& p = gRadarParameter;
        tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
        chip.chipType = 0;
        SetChips(1, 0);
        // Two bits set give two receivers; with the single chip the scenes work on two virtual
        // channels.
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
        // Each channel gets its own phase (-0.2, 0.1, 0.4 and so on), so a correction applied to
        // the wrong channel shows up in the comparison.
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

    // Writes the fields a scene varies on top of Defaults. It leaves the others alone, among them
    // frameTimeUS and the range gates, so a change made to those before the call survives it.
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
        // Has to follow the assignments above, because the range resolution is computed from the
        // record they fill in.
        const double rr = GetRangeResolution(&p);
        // The smoothing window: 6 cells.
        p.objectDetectInfo.MOD_ObjectAreaRadius = 12.2 * rr;
        // Kept for PeerSettings and Run, which take the scene's sizes from here and not from the
        // record.
        mScene = s;
    }

    // Builds the one line of JSON that tells the peer how to compute. Scene values come from
    // mScene and the rest from the global record at the time of the call, so a change made after
    // Configure reaches the peer only if its field is read from the record.
    std::string PeerSettings(int tx, int rx, int m, int backgroundFrames) const {
        const tagRADARPARAMETER& p = gRadarParameter;
        const tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
        const Scene& s = mScene;
        std::ostringstream o;
        // Enough digits for a double to be read back as the same value.
        o.precision(17);
        o << "{\"tx\": " << tx << ", \"rx\": " << rx << ", \"rows\": " << s.rows << ", \"samples\": " << s.samples
          << ", \"rawSamples\": " << s.rawSamples << ", \"rangeSize\": " << s.rangeSize
          << ", \"outStart\": " << s.outStart << ", \"outCols\": " << s.outCols << ", \"dataType\": " << s.dataType
          << ", \"M\": " << m << ", \"rangeWin\": " << s.rangeWin << ", \"dopplerWin\": " << s.dopplerWin
          << ", \"rangeScale\": " << s.rangeScale << ", \"dopplerScale\": " << s.dopplerScale
          << ", \"phaseCalEnable\": " << s.phaseCal << ", \"phaseCal\": [";
        for (int i = 0; i < tx * rx; ++i) o << (i ? ", " : "") << p.calibrationInfo.phaseCalibration_Result[i];
        // The wavelength in the phase factor comes from idleFreq: 3e8 / 60e9 * 1000 = 5 mm, and 5
        // / (2 pi x 2.5) = 0.318.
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
    void Run(CRadarProcessFilter_MOD& filter, const SampleFunc& sample) {
        TestRootNode root("Root");
        root.AddOutput(&filter);
        root.Start();
        // Asked after Start, so the peer is given the counts the running filter works with.
        const int tx = filter.GetTxCount(), rx = filter.GetRxCount();
        // The settings line comes first in the peer's input, and the planes are appended behind it
        // in the order in which they are pushed.
        mPeerInput = PeerSettings(tx, rx, filter.GetDopplerChirps(), filter.GetBackgroundFrames());
        // With 16 rows of 64 samples a plane has 1024 cells, or 2048 bytes.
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
                    // The peer gets the same bytes as the filter, as 16-bit integers in the
                    // machine's own byte order.
                    mPeerInput.append(reinterpret_cast<const char*>(plane->data()), plane->size() * 2);
                    std::vector<uint8_t> bytes(plane->size() * 2);
                    std::memcpy(bytes.data(), plane->data(), bytes.size());
                    root.Push(MakeItem(bytes, static_cast<uint64_t>(f), v / rx, 2 * (v % rx) + (plane == &q)));
                }
            }
        // Pushing does not wait for processing, hence the wait of up to two minutes. A timeout is
        // recorded without leaving the function, so the tree is still stopped below.
        EXPECT_TRUE(WaitUntil([&] { return filter.GetProcessedCount() >= mScene.frames; }, 120000));
        StopTree(root);
    }

    static void ExpectCells(const Cells& ours, const std::vector<double>& peer, const std::string& what) {
        // The peer sends real and imaginary parts alternately, two numbers per cell. A failed
        // ASSERT leaves this helper and not its caller, so one bad matrix gives one message and
        // the next is still compared.
        ASSERT_EQ(peer.size(), ours.size() * 2) << what;
        for (size_t i = 0; i < ours.size(); ++i) {
            // Relative to the size of the cell, with a floor of 1e-9: a cell of 1e6 may differ by
            // 0.001, a cell near zero by 1e-9.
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
        // Reads the peer's output line by line, where the first word tells the kind of line: F for
        // a frame, M for a matrix, G for a gesture, O for an object list. The order of lines
        // matters, because the cursors below move forward only.
        const std::string output = RunPeerScript("mod_peer.py", mPeerInput);
        ASSERT_FALSE(output.empty()) << "python3 peer";
        std::istringstream lines(output);
        std::string line;
        // Positions in the listener's reports. Gestures and objects advance by one per line; the
        // matrix cursors move to the frame that is being compared.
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
                // A frame whose flag is 0 was not reported by the peer, and the check at the end
                // expects no report of it from the filter either.
                if (r) reported.push_back(frame);
            } else if (tag == "M") {
                std::string name;
                int v;
                in >> name >> v;
                std::vector<double> values;
                // The count is not sent: numbers are read up to the end of the line, and the size
                // check in ExpectCells or ExpectReals catches a short or long matrix.
                double x;
                while (in >> x) values.push_back(x);
                // Matrix lines carry no frame number. They belong to the last reported F line,
                // which therefore has to come before them.
                const uint64_t frame = reported.back();
                const std::string what = name + " " + std::to_string(v) + " frame " + std::to_string(frame);
                // Matrices come per frame in the order A K D X (per channel), then DB.., MAX...
                while (fft < l.ffts.size() && l.ffts[fft].frame < frame) ++fft;
                while (energy < l.energies.size() && l.energies[energy].frame < frame) ++energy;
                if (name == "A" || name == "K" || name == "D" || name == "X") {
                    ASSERT_LT(fft, l.ffts.size()) << what;
                    // The skip above stops at the first report that is not older, so a frame the
                    // filter left out shows up here as a later number.
                    ASSERT_EQ(l.ffts[fft].frame, frame);
                    const FFTReport& r = l.ffts[fft];
                    // The channel index selects within the report; in the other branch it is used
                    // for DB alone, as the remaining maps exist once per frame.
                    const Cells& ours = name == "A" ? r.a[v] : name == "K" ? r.k[v] : name == "D" ? r.d[v] : r.x[v];
                    ExpectCells(ours, values, what);
                } else {
                    ASSERT_LT(energy, l.energies.size()) << what;
                    ASSERT_EQ(l.energies[energy].frame, frame);
                    const EnergyReport& e = l.energies[energy];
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
                // Guards the index: the peer may list more gestures than the filter reported.
                ASSERT_LT(gesture, l.gestures.size()) << "gesture of frame " << frame;
                EXPECT_NEAR(l.gestures[gesture].first, range, 1e-9) << "gesture range, frame " << frame;
                EXPECT_NEAR(l.gestures[gesture].second, angle, 1e-9) << "gesture angle, frame " << frame;
                ++gesture;
            } else if (tag == "O") {
                uint64_t frame;
                // This many record lines follow directly after the O line.
                size_t count;
                in >> frame >> count;
                ASSERT_LT(object, l.objects.size()) << "objects of frame " << frame;
                const ObjectReport& r = l.objects[object++];
                ASSERT_EQ(r.frame, frame);
                ASSERT_EQ(r.objects.size(), count) << "frame " << frame;
                for (size_t i = 0; i < count; ++i) {
                    // Takes the record lines from the same stream, so the outer loop does not see
                    // them and continues at the next tagged line.
                    std::getline(lines, line);
                    std::istringstream rec(line);
                    std::string rtag;
                    // All fields are read as doubles, the id too, which is converted back for an
                    // exact comparison.
                    double id, ri, range, vel, angle, reserved, en;
                    rec >> rtag >> id >> ri >> range >> vel >> angle >> reserved >> en;
                    const tagRADAR_OBJECT_DISPLAY_INFO& o = r.objects[i];
                    EXPECT_EQ(o.id, static_cast<int64_t>(id)) << "frame " << frame;
                    EXPECT_NEAR(o.rangeIndex, ri, 1e-9) << "frame " << frame;
                    EXPECT_NEAR(o.range, range, 1e-9) << "frame " << frame;
                    EXPECT_NEAR(o.velocity, vel, 1e-9) << "frame " << frame;
                    // The angle has a wider tolerance than the other fields.
                    EXPECT_NEAR(o.angle, angle, 1e-7) << "frame " << frame;
                    EXPECT_EQ(o.reserved, 0.0);
                    EXPECT_NEAR(o.energy, en, 1e-9 * std::max(1.0, std::fabs(en))) << "frame " << frame;
                }
            }
        }
        // Matching frame by frame would miss extra reports, so the totals are compared as well:
        // the same frames in the same order, and no object list or gesture left over.
        ASSERT_EQ(l.ffts.size(), reported.size());
        for (size_t i = 0; i < reported.size(); ++i) EXPECT_EQ(l.ffts[i].frame, reported[i]);
        EXPECT_EQ(object, l.objects.size());
        EXPECT_EQ(gesture, l.gestures.size());
    }

    std::vector<FFTReport> RunScene(const Scene& s, const SampleFunc& sample, ModListener& l) {
        // The record must be complete before the filter is created and started.
        Configure(s);
        CRadarProcessFilter_MOD filter;
        // Each interface is registered with its own user value, so a callback that hands back the
        // wrong one can be told apart.
        filter.AddDataProcessListener(&l, 1);
        filter.AddObjectDetectListener(&l, 2);
        filter.AddGestureRecognizeListener(&l, 3);
        Run(filter, sample);
        return l.ffts;
    }

    Scene mScene{};
    std::string mPeerInput;
};

// name, type, samples, rows, raw, 1DFFTCalcSize, start, cols, windows, scales, calibration,
// background (remove, update, ms), clutter, detection type, frames, dump from.
const Scene kScenes[] = {
    {"raw, Hamming, scaled, calibrated, type 0", 0, 64, 16, 64, 64, 0, 64, 1, 2, 1, 1, 1, 0, 0, 0, 0, 0, 6, 1},
    {"has_raw, 40 samples into 128 points, from column 8", 5, 64, 16, 40, 128, 8, 64, 3, 1, 0, 0, 0, 0, 0, 0, 1, 0, 6,
     1},
    {"1dfft, clutter, unscaled", 1, 64, 16, 64, 64, 0, 64, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 6, 1},
    {"has_fft, calibrated, 2D scaled, type 1", 7, 64, 32, 64, 64, 0, 64, 1, 2, 0, 1, 1, 0, 0, 0, 1, 1, 30, 25},
    {"2dfft", 3, 64, 16, 64, 64, 0, 64, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 4, 1},
};

TEST_F(ModFilter, ScenesMatchThePeer) {
    for (const Scene& s : kScenes) {
        SCOPED_TRACE(s.name);
        ModListener l;
        const bool raw = s.dataType == 0 || s.dataType == 5;
        RunScene(s, raw ? RawMovers(s.samples) : BinMovers(), l);
        // Fatal, since the checks that follow rely on one report per frame.
        ASSERT_EQ(l.ffts.size(), static_cast<size_t>(s.frames));
        ExpectPeerAgrees(l);
        // Raw data is reported before windowing; other data never.
        ASSERT_EQ(l.raws.size(), raw ? static_cast<size_t>(s.frames) : 0u);
        if (raw) {
            // The sample function has no state, so calling it again gives the values pushed for
            // frame 3, the one checked below.
            const SampleFunc sample = RawMovers(s.samples);
            // A raw row is as wide as the larger of the two sizes: 40 samples into 128 points give
            // 128 columns, and columns 40 to 127 must be zero.
            const int cols = std::max(s.rawSamples, s.rangeSize);
            for (int v = 0; v < 2; ++v)
                for (int r = 0; r < s.rows; ++r)
                    for (int c = 0; c < cols; ++c) {
                        // Index 2 is frame 3, as frames start at 1. Compared exactly, because
                        // nothing but the conversion to double has happened to the samples.
                        const tagComplex z = l.raws[2].second[v][static_cast<size_t>(r * cols + c)];
                        const auto iq = c < s.rawSamples ? sample(3, v, r, c) : std::make_pair<int16_t, int16_t>(0, 0);
                        ASSERT_EQ(z.re, iq.first);
                        ASSERT_EQ(z.im, iq.second);
                    }
        }
        // This data arrives after both transforms, so the two range spectra stay zero. With
        // background and clutter removal off, the last two matrices must be equal to the byte.
        if (s.dataType == 3)
            for (const FFTReport& r : l.ffts)
                for (int v = 0; v < 2; ++v) {
                    for (const tagComplex& z : r.a[v]) ASSERT_TRUE(z.re == 0 && z.im == 0);
                    for (const tagComplex& z : r.k[v]) ASSERT_TRUE(z.re == 0 && z.im == 0);
                    ASSERT_EQ(0, std::memcmp(r.d[v].data(), r.x[v].data(), r.d[v].size() * sizeof(tagComplex)));
                }
        for (uint64_t u : l.users) EXPECT_EQ(u, 2u);
    }
}

TEST_F(ModFilter, BackgroundIsLearnedFirst) {
    struct Case {
        double frameTimeUS;
        // 2000 ms divided by the frame time, rounded up: 2000 / 32 = 62.5 gives 63.
        int backgroundFrames;
        // 500 ms in frames, rounded up, with 8 as the smallest value: 500 / 32 = 15.6 gives 16,
        // while 500 / 100 = 5 is raised to 8.
        int historyFrames;
        // 10 s in frames: 10000 / 32 = 312.5 gives 313.
        int64_t lifetimeFrames;
    };
    // 2000 ms of background at each frame time; the tracker remembers 500 ms, keeps 10 s.
    const Case cases[] = {{32000, 63, 16, 313}, {50000, 40, 10, 200}, {100000, 20, 8, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameTimeUS);
        // Set before Configure, which computes from the record but does not write this field.
        gRadarParameter.chipConfigInfo.frameTimeUS = c.frameTimeUS;
        for (int update : {0, 1}) {
            SCOPED_TRACE(update);
            // Runs three frames past the learning time, with the background either updated
            // afterwards or left as learned.
            Scene s{"background", 1, 64, 16, 64, 64, 0, 64, 1, 1, 0, 0, 0, 1, update, 2000, 1, 1,
                    c.backgroundFrames + 3, c.backgroundFrames};
            ModListener l;
            Configure(s);
            CRadarProcessFilter_MOD filter;
            filter.AddDataProcessListener(&l, 1);
            filter.AddObjectDetectListener(&l, 2);
            filter.AddGestureRecognizeListener(&l, 3);
            Run(filter, BinMovers());
            EXPECT_EQ(filter.GetBackgroundFrames(), c.backgroundFrames);
            // Nothing is reported while learning except at its last frame: for 63 background
            // frames the reports are those of frames 63 to 66.
            ASSERT_EQ(l.ffts.size(), 4u);
            EXPECT_EQ(l.ffts[0].frame, static_cast<uint64_t>(c.backgroundFrames));
            ASSERT_EQ(l.objects.size(), 4u);
            // The peer is consulted for one frame time; the others check the frame counts.
            if (c.frameTimeUS == 32000) ExpectPeerAgrees(l);
        }
        // The tracker's settings follow the frame time.
        CRadarProcessFilter_MOD filter;
        TestRootNode root("Root");
        root.AddOutput(&filter);
        root.Start();
        EXPECT_EQ(filter.GetObjectDetect().GetLineManager().mHistoryFrames, c.historyFrames);
        EXPECT_EQ(filter.GetObjectDetect().GetLineManager().mLifetimeFrames, c.lifetimeFrames);
        StopTree(root);
    }
}

TEST_F(ModFilter, DetectBoundSurvivesStopAndIsReplaced) {
    Configure(kScenes[2]);
    CRadarProcessFilter_MOD filter;
    const POINT triangle[3] = {{0, 0}, {40, -20}, {40, 20}};
    filter.SetDetectBound(triangle, 3);
    // The same filter goes through two trees, so the second pass shows that stopping did not drop
    // the bound.
    for (int run = 0; run < 2; ++run) {
        TestRootNode root("Root");
        root.AddOutput(&filter);
        root.Start();
        EXPECT_TRUE(filter.GetObjectDetect().HasDetectMask()) << run;
        // The triangle ends at 40 in its first coordinate, so this cell lies outside and is masked
        // out.
        EXPECT_EQ(filter.GetObjectDetect().DetectMaskAt(50, 64), 0);
        StopTree(root);
        EXPECT_EQ(filter.GetDetectBoundCount(), 3);
        EXPECT_EQ(filter.GetDetectBoundPointCount(), 3);
    }
    struct Case {
        const POINT* points;
        int count;
        // The count is reported as it was given, but points are kept only for a polygon: two
        // points, or a null pointer with a count of 5, keep none and give no mask.
        int keptPoints;
        bool mask;
    };
    const POINT square[4] = {{0, -5}, {0, 5}, {10, 5}, {10, -5}};
    const Case cases[] = {{triangle, 2, 0, false}, {nullptr, 5, 0, false}, {square, 4, 4, true}, {nullptr, 0, 0, false}};
    for (const Case& c : cases) {
        // Called while the filter is stopped; the mask is checked after the next Start.
        filter.SetDetectBound(c.points, c.count);
        EXPECT_EQ(filter.GetDetectBoundCount(), c.count);
        EXPECT_EQ(filter.GetDetectBoundPointCount(), c.keptPoints);
        TestRootNode root("Root");
        root.AddOutput(&filter);
        root.Start();
        EXPECT_EQ(filter.GetObjectDetect().HasDetectMask(), c.mask);
        StopTree(root);
    }
}

TEST_F(ModFilter, InvalidRecordsLeaveTheFilterIdle) {
    struct Case {
        const char* name;
        std::function<void()> set;
        // The field name the warning has to mention.
        const char* key;
    };
    const Case cases[] = {
        {"frameTimeUS 0", [] { gRadarParameter.chipConfigInfo.frameTimeUS = 0; }, "frameTimeUS"},
        {"frameTimeUS NaN",
         [] { gRadarParameter.chipConfigInfo.frameTimeUS = std::numeric_limits<double>::quiet_NaN(); }, "frameTimeUS"},
        {"range resolution 0", [] { gRadarParameter.chipConfigInfo.rawSampleSize = 0; }, "rawSampleSize"},
        {"no output columns", [] { gRadarParameter.chipConfigInfo._1DFFTOutputCols = 0; }, "1DFFTOutputCols"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the whole record. Configure does not write frameTimeUS, so a NaN from the
        // previous case would otherwise remain and hide the fault this case sets.
        Defaults();
        Configure(kScenes[0]);
        c.set();
        // Created before Start, so that the warning is recorded.
        TraceRecorder traces;
        ModListener l;
        CRadarProcessFilter_MOD filter;
        filter.AddDataProcessListener(&l, 1);
        TestRootNode root("Root");
        root.AddOutput(&filter);
        root.Start();
        EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, std::string("RadarProcessFilter_MOD: invalid configuration (") +
                                                      c.key + "), filter idle\r\n"))
            << (traces.Messages("invalid").empty() ? "" : traces.Messages("invalid")[0]);
        // A plane of the size the filter itself states, so a wrong length cannot be the reason it
        // is refused.
        root.Push(MakePlane(1, 0, 0, static_cast<size_t>(filter.GetPlaneSize())));
        EXPECT_EQ(filter.GetQueuedBytes(0), 0);
        StopTree(root);
        // An idle filter takes the plane without queueing, processing or reporting it.
        EXPECT_EQ(filter.GetProcessedCount(), 0);
        EXPECT_TRUE(l.ffts.empty());
    }
}

TEST_F(ModFilter, OddRecordsRunClean) {
    struct Case {
        const char* name;
        Scene scene;
        std::function<void()> set;
        // False where only the number of frames processed and reported is checked and the peer is
        // not run.
        bool peer;
    };
    const Case cases[] = {
        {"DSRate 0", kScenes[0], [] { gRadarParameter.chipConfigInfo.DSRate = 0; }, false},
        {"BGAccAvgCount 0, type 1", kScenes[3], [] { gRadarParameter.bgRemoveInfo.BGAccAvgCount = 0; }, true},
        {"rawSampleSize past the plane row", {"", 0, 64, 16, 100, 64, 0, 64, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 3, 1}, [] {},
         true},
        {"output columns past the row and the spectrum", {"", 1, 64, 16, 64, 48, 0, 80, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 3, 1},
         [] {}, true},
        {"raw output window past the spectrum", {"", 0, 64, 16, 64, 64, 40, 64, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1},
         [] {}, true},
        {"2dfft rows wider than the maps", {"", 3, 80, 16, 64, 64, 0, 64, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1}, [] {},
         true},
        {"angle channel 7 of 2", kScenes[0], [] { gRadarParameter.objectDetectInfo.horzAngleRxIndex[0] = 7; }, true},
        {"gates past the map", kScenes[0],
         [] {
             // Both gates lie outside the map, one on each side; the result still has to equal the
             // peer's, which is sent the same two numbers.
             gRadarParameter.objectDetectInfo.rangeGateMin = -9;
             gRadarParameter.objectDetectInfo.rangeGateMax = 500;
         },
         true},
        {"chipCount 9", kScenes[0], [] { gRadarParameter.chipConfigInfo.chipCount = 9; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModListener l;
        Defaults();
        Configure(c.scene);
        // Last, so that the odd value is not overwritten by Defaults or Configure.
        c.set();
        CRadarProcessFilter_MOD filter;
        filter.AddDataProcessListener(&l, 1);
        filter.AddObjectDetectListener(&l, 2);
        filter.AddGestureRecognizeListener(&l, 3);
        const bool raw = c.scene.dataType == 0 || c.scene.dataType == 5;
        Run(filter, raw ? RawMovers(c.scene.samples) : BinMovers());
        // Each pushed frame must come out as one spectrum report, odd settings or not.
        EXPECT_EQ(filter.GetProcessedCount(), c.scene.frames);
        EXPECT_EQ(l.ffts.size(), static_cast<size_t>(c.scene.frames));
        if (c.peer) ExpectPeerAgrees(l);
    }
}

}  // namespace
