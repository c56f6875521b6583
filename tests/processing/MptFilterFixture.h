/*
 * Turns a scene description into parameter settings, 16-bit I/Q planes and a peer input string,
 * then holds what the filter's listeners heard against the peer's text output. RunScene joins the
 * steps: it writes the scene into the global record, registers one listener for three callback
 * families and calls Run, which generates each frame once and gives the same samples to the filter
 * and to mPeerInput. ExpectPeerAgrees comes last, with that listener and that input. PeerSettings
 * and Run read both gRadarParameter and mScene, so Configure has to precede them. The callbacks
 * lock the listener's mutex, but ExpectPeerAgrees reads the lists without it and needs a filter
 * that has stopped reporting.
 */
#pragma once
// The MPT filter's test fixture: records of the listener calls, moving point targets as raw
// chirps of eight virtual channels, and the check of the point and object lists against the
// python peer that runs the same steps with numpy. Scenes are pushed through a pipeline root
// here, or replayed through the control object by the end-to-end test.
#include "dataprocess/processing/CRadarProcessFilter_AlgorithmMPT.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dataprocess/algorithms/RadarObjectRecords.h"
#include "dataprocess/algorithms/RadarResolution.h"
#include "tests/processing/ModFilterFixture.h"
#include "tests/support/PeerRun.h"
#include "tests/processing/ProcessFrameTestKit.h"
#include "tests/support/PipelineTestKit.h"

namespace zolt_test {

struct MptPointReport {
    uint64_t frame;
    std::vector<tagRADAR_POINT_CLOUD_INFO> points;
};
struct MptObjectReport {
    uint64_t frame;
    std::vector<tagRADAR_OBJECT_DISPLAY_INFO> objects;
};
struct MptEnergyReport {
    uint64_t frame;
    int tx, rx;
    std::vector<double> current;  // the accumulator's map, real parts
};
struct MptMatrixReport {
    uint64_t frame;
    int tx, rx;
    std::vector<tagComplex> first;  // channel 0's matrix (R for raw reports, A for FFT reports)
    // Kept beside the flat copy, whose length alone does not tell the matrix's shape.
    int cols;
};

// Each callback appends one report under the mutex, so a list holds its reports in the order of
// the calls. Contents are copied by value, and a report therefore does not depend on what later
// happens to the filter's matrices or lists.
class MptListener : public IRadarDataProcessListener,
                    public IRadarObjectDetectListener,
                    public IRadarPointCloudListener {
public:
    void OnRadarDataRawInfo(uint64_t frame, int tx, int rx, const CComplexMat* raw, uint64_t) override {
        std::lock_guard<std::mutex> lock(mMutex);
        // raw is an array of matrices; only the first is kept, while tx and rx are recorded as
        // they were passed.
        raws.push_back({frame, tx, rx, Copy(raw[0]), raw[0].nCols});
    }
    void OnRadarDataFFTInfo(uint64_t frame, int tx, int rx, const CComplexMat* a, const CComplexMat*,
                            const CComplexMat*, const CComplexMat*, uint64_t) override {
        std::lock_guard<std::mutex> lock(mMutex);
        ffts.push_back({frame, tx, rx, Copy(a[0]), a[0].nCols});
    }
    void OnRadarDataEnergyInfo(uint64_t frame, int tx, int rx, const CComplexMat*, const CComplexMat&,
                               const CComplexMat&, const CComplexMat& xy, uint64_t) override {
        std::lock_guard<std::mutex> lock(mMutex);
        MptEnergyReport e{frame, tx, rx, {}};
        for (int i = 0; i < xy.Size(); ++i) e.current.push_back(xy.buffer.GetArray()[i].re);
        energies.push_back(e);
    }
    void OnRadarObjectDisplayInfoList(uint64_t frame, CPtrCtrl* list, uint64_t user) override {
        std::lock_guard<std::mutex> lock(mMutex);
        MptObjectReport r{frame, {}};
        // GetAt gives an untyped pointer, so the cast must name the record type this callback's
        // list carries; the point cloud callback below does the same with its own type.
        for (int i = 0; i < list->GetCount(); ++i)
            r.objects.push_back(*static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(list->GetAt(i)));
        objects.push_back(r);
        users.push_back(user);
    }
    void OnRadarPointCloudInfoList(uint64_t frame, CPtrCtrl* list, uint64_t user) override {
        std::lock_guard<std::mutex> lock(mMutex);
        MptPointReport r{frame, {}};
        for (int i = 0; i < list->GetCount(); ++i)
            r.points.push_back(*static_cast<const tagRADAR_POINT_CLOUD_INFO*>(list->GetAt(i)));
        points.push_back(r);
        users.push_back(user);
    }
    // Sums the reports of all five lists under one lock, so the total belongs to a single moment
    // even while callbacks are arriving.
    size_t Calls() {
        std::lock_guard<std::mutex> lock(mMutex);
        return raws.size() + ffts.size() + energies.size() + objects.size() + points.size();
    }
    // Flattens the whole matrix, Size() elements from the start of its buffer.
    static std::vector<tagComplex> Copy(const CComplexMat& m) {
        return std::vector<tagComplex>(m.buffer.GetArray(), m.buffer.GetArray() + m.Size());
    }

    std::mutex mMutex;
    std::vector<MptMatrixReport> raws;
    std::vector<MptMatrixReport> ffts;
    std::vector<MptEnergyReport> energies;
    std::vector<MptObjectReport> objects;
    std::vector<MptPointReport> points;
    // Object and point callbacks both append here, so after RunScene the values 2 and 3 are mixed
    // in call order. The data callbacks ignore their user value.
    std::vector<uint64_t> users;
};

// A reflector: range bin (moving per frame), Doppler in cycles per chirp, and the phase step
// from one virtual channel to the next that the eight-channel angle estimate reads.
struct MptTarget {
    double bin;
    // Multiplied by the frame number, which starts at 1 in Run: a target with bin 20 and 0.5 per
    // frame lies at 20.5 in the first frame and at 22 in the fourth.
    double binPerFrame;
    double doppler;
    // In radians. MptTargetAngle reverses the sign: a step of -0.55 pi gives asin(0.5), or 30
    // degrees. A step beyond 1.1 pi either way has no arcsine and yields NaN.
    double channelPhase;
    double amplitude;
};

// Sample of (frame, virtual channel, chirp, sample): I and Q.
using MptSampleFunc = std::function<std::pair<int16_t, int16_t>(int, int, int, int)>;

// Builds the sample function for a set of targets over noise. With no targets the scene is noise
// alone.
inline MptSampleFunc MptRawTargets(std::vector<MptTarget> targets, int samples) {
    // Captures by value, so the returned function owns its targets and may outlive the caller's
    // vector.
    return [=](int f, int v, int r, int s) {
        double re = Noise(f, v, r, s, 0), im = Noise(f, v, r, s, 1);
        for (const MptTarget& t : targets) {
            const double bin = t.bin + t.binPerFrame * f;
            // The range bin sets the cycles along one chirp, the Doppler value the turn from chirp
            // to chirp. Bin 10 makes 10 cycles over 256 samples, and a Doppler of 0.25 advances a
            // quarter turn per chirp, 8 cycles over 32 chirps.
            const double ph = 2 * M_PI * (bin * s / samples + t.doppler * r) + t.channelPhase * v;
            re += t.amplitude * std::cos(ph);
            im += t.amplitude * std::sin(ph);
        }
        // Targets and noise are summed as doubles first, so the conversion to 16 bits acts on the
        // sum and not on each target.
        return std::make_pair(Saturate(re), Saturate(im));
    };
}

// The arrival angle (radians) that a channel phase step gives.
inline double MptTargetAngle(double channelPhase) { return std::asin(-channelPhase / (1.1 * M_PI)); }

struct MptScene {
    const char* name;
    int mti;
    int rate;        // MPT_InterpolationRate
    int detectRate;  // MPT_DetectFrameRate
    int phaseCal;
    int gateMin, gateMax;
    // Run numbers the frames 1 to this value and waits for the same count.
    int frames;
    std::vector<MptTarget> targets;
    // Corners of the detection bound, given alike to the filter and the peer; when empty, RunScene
    // passes a null pointer and a count of 0.
    std::vector<POINT> bound;
};

class MptFilterFixture : public ProcessFrameFixture {
protected:
    void SetUp() override {
        ProcessFrameFixture::SetUp();
        Defaults();
    }

    // Two chips of chip type 2 transmitting in turn (Tx 2 x Rx 4), raw data of 256 samples,
    // 64 output bins, 32 chirps.
    void Defaults() {
        tagRADARPARAMETER& p = gRadarParameter;
        tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
        chip.chipType = 2;
        SetChips(2, 1);
        for (int i = 0; i < 4; ++i) chip.RxChannelBit[i] = 3;
        SetGeometry(256, 32, 32, 1000);
        chip.dataType = 0;
        chip.rawSampleSize = 256;
        chip._1DFFTCalcSize = 256;
        chip._1DFFTOutputStartCol = 0;
        chip._1DFFTOutputCols = 64;
        chip._1DFFTWindowType = 1;
        chip._2DFFTWindowType = 2;
        // At 1 MHz the 256 microsecond up time below spans exactly the 256 samples of a chirp.
        chip.samplesPerSecond = 1000000;
        chip.chirpUpTimeUS = 256;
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
        p.calibrationInfo.IsPhaseCalibration = 0;
        // Filled even though calibration is off here, so that a scene which switches it on has
        // differing phases to apply: -0.2 for channel 0, 0 for channel 4, 0.15 for channel 7.
        for (int i = 0; i < 256; ++i) p.calibrationInfo.phaseCalibration_Result[i] = 0.05 * i - 0.2;
        tagRADAR_OBJECTDETECT_INFO& od = p.objectDetectInfo;
        od.rangeGateMin = 3;
        od.rangeGateMax = 60;
        od.objectMinEnergy = 100;  // above the noise floor of the maps, below the targets
        od.objectDetectType = 2;
        od.horzAngleRxIndex[0] = -1;
        od.horzAngleRxIndex[1] = -1;
        od.MPT_InterpolationRate = 1;
        od.MPT_MTIFuncType = 0;
        od.MPT_Threshold = 0.02;
        od.MPT_DetectFrameRate = 4;
        od.MPT_DisappearCount = 15;
        // Given as 6.2 range bins. GetRangeResolution works from the record, so this line stays
        // below the chip's timing and frequency settings.
        od.MOD_ObjectAreaRadius = 6.2 * GetRangeResolution(&p);
        p.bgRemoveInfo.BGClusterAlpha = 0.9;
        p.bgRemoveInfo.BGClusterBeta = 0.8;
        p.bgRemoveInfo.BGAccAvgCount = 64;
    }

    // Overwrites six values of the record, so a test that wants other gates, rates, MTI type or
    // phase calibration must put them in the scene. Other fields changed after SetUp keep their
    // values.
    void Configure(const MptScene& s) {
        tagRADARPARAMETER& p = gRadarParameter;
        p.objectDetectInfo.MPT_MTIFuncType = s.mti;
        p.objectDetectInfo.MPT_InterpolationRate = s.rate;
        p.objectDetectInfo.MPT_DetectFrameRate = s.detectRate;
        p.objectDetectInfo.rangeGateMin = s.gateMin;
        p.objectDetectInfo.rangeGateMax = s.gateMax;
        p.calibrationInfo.IsPhaseCalibration = s.phaseCal;
        // Run takes the frame count from this copy and PeerSettings the bound; without it both
        // would see an empty scene.
        mScene = s;
    }

    // Writes the peer's settings as one JSON line from the record, the scene and the filter's own
    // getters, so both sides compute from the same numbers.
    std::string PeerSettings(const CRadarProcessFilter_AlgorithmMPT& filter) const {
        const tagRADARPARAMETER& p = gRadarParameter;
        const tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
        const tagRADAR_OBJECTDETECT_INFO& od = p.objectDetectInfo;
        std::ostringstream o;
        // Seventeen significant digits let a double survive the trip through text unchanged; fewer
        // would add a rounding error that the 1e-9 comparison might show.
        o.precision(17);
        o << "{\"rows\": " << chip._2DFFTCalcSize << ", \"samples\": " << chip.samplesPerChirp
          << ", \"rawSamples\": " << chip.rawSampleSize << ", \"rangeSize\": " << chip._1DFFTCalcSize
          << ", \"outCols\": " << chip._1DFFTOutputCols << ", \"rate\": " << od.MPT_InterpolationRate
          << ", \"pfa\": " << od.MPT_Threshold << ", \"detectRate\": " << od.MPT_DetectFrameRate
          << ", \"disappear\": " << od.MPT_DisappearCount << ", \"M\": " << filter.GetDopplerChirps()
          << ", \"rangeWin\": " << chip._1DFFTWindowType << ", \"dopplerWin\": " << chip._2DFFTWindowType
          << ", \"phaseCalEnable\": " << p.calibrationInfo.IsPhaseCalibration << ", \"phaseCal\": [";
        // One phase per virtual channel. The 8 here and in FramePlanes is the 2 x 4 of Defaults,
        // so a change of the antenna setup has to reach all three.
        for (int i = 0; i < 8; ++i) o << (i ? ", " : "") << p.calibrationInfo.phaseCalibration_Result[i];
        o << "], \"mti\": " << od.MPT_MTIFuncType << ", \"alpha\": " << p.bgRemoveInfo.BGClusterAlpha
          << ", \"beta\": " << p.bgRemoveInfo.BGClusterBeta << ", \"gateMin\": " << od.rangeGateMin
          << ", \"gateMax\": " << od.rangeGateMax << ", \"vr\": " << filter.GetVelocityResolution()
          << ", \"cell\": " << filter.GetCellSize() << ", \"bound\": [";
        for (size_t i = 0; i < mScene.bound.size(); ++i)
            o << (i ? ", " : "") << "[" << mScene.bound[i].x << ", " << mScene.bound[i].y << "]";
        // The newline ends the settings; the binary planes follow directly after it.
        o << "]}\n";
        return o.str();
    }

    // The planes of one frame in queue order (virtual channel by channel, I then Q).
    std::vector<std::vector<int16_t>> FramePlanes(const MptSampleFunc& sample, int frame) const {
        const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
        const int rows = chip.chirpsPerFrame, samples = chip.samplesPerChirp;
        std::vector<std::vector<int16_t>> planes;
        for (int v = 0; v < 8; ++v) {
            // Row by row, one chirp after another: chirp 2, sample 5 lies at 2 * 256 + 5 = 517.
            std::vector<int16_t> i(static_cast<size_t>(rows) * samples), q(i.size());
            for (int r = 0; r < rows; ++r)
                for (int s = 0; s < samples; ++s) {
                    const auto iq = sample(frame, v, r, s);
                    i[static_cast<size_t>(r) * samples + s] = iq.first;
                    q[static_cast<size_t>(r) * samples + s] = iq.second;
                }
            planes.push_back(std::move(i));
            planes.push_back(std::move(q));
        }
        return planes;
    }

    static void AppendPlanes(std::string& input, const std::vector<std::vector<int16_t>>& planes) {
        // Raw 16-bit values in the machine's byte order, with no header or separator. With the
        // default geometry a frame adds 16 planes of 16384 bytes, 262144 in all.
        for (const std::vector<int16_t>& plane : planes)
            input.append(reinterpret_cast<const char*>(plane.data()), plane.size() * sizeof(int16_t));
    }

    // Pushes frames 1..frames (every plane of every channel) and waits until all are processed.
    void Run(CRadarProcessFilter_AlgorithmMPT& filter, const MptSampleFunc& sample) {
        TestRootNode root("Root");
        root.AddOutput(&filter);
        root.Start();
        // Written after Start and before the first plane is appended; the assignment also drops
        // the input of an earlier run.
        mPeerInput = PeerSettings(filter);
        const int rx = filter.GetRxCount();
        for (int f = 1; f <= mScene.frames; ++f) {
            // Generated once and used twice, so the peer and the filter see identical samples.
            const std::vector<std::vector<int16_t>> planes = FramePlanes(sample, f);
            AppendPlanes(mPeerInput, planes);
            for (size_t k = 0; k < planes.size(); ++k) {
                std::vector<uint8_t> bytes(planes[k].size() * 2);
                std::memcpy(bytes.data(), planes[k].data(), bytes.size());
                const int v = static_cast<int>(k / 2);
                // Plane k becomes a transmitter and a plane number within it. With four receivers,
                // k = 11 is the Q plane of virtual channel 5, which goes out as transmitter 1,
                // plane 2 * 1 + 1 = 3.
                root.Push(MakeItem(bytes, static_cast<uint64_t>(f), v / rx, 2 * (v % rx) + static_cast<int>(k % 2)));
            }
        }
        // An EXPECT and not an ASSERT, so that after a timeout StopTree still runs before the
        // local root goes out of scope.
        EXPECT_TRUE(WaitUntil([&] { return filter.GetProcessedCount() >= mScene.frames; }, 120000));
        StopTree(root);
    }

    void RunScene(const MptScene& s, MptListener& l, CRadarProcessFilter_AlgorithmMPT& filter) {
        Configure(s);
        filter.AddDataProcessListener(&l, 1);
        filter.AddObjectDetectListener(&l, 2);
        filter.AddPointCloudListener(&l, 3);
        // Bound and listeners are set before Run starts the tree, so they hold from the first
        // frame.
        filter.SetDetectBound(s.bound.empty() ? nullptr : s.bound.data(), static_cast<int>(s.bound.size()));
        Run(filter, MptRawTargets(s.targets, gRadarParameter.chipConfigInfo.samplesPerChirp));
    }

    static void ExpectNear(double ours, double peer, const std::string& what) {
        // Absolute up to a magnitude of 1 and relative above it: a peer value of 250 allows a
        // difference of 2.5e-7.
        EXPECT_NEAR(ours, peer, 1e-9 * std::max(1.0, std::fabs(peer))) << what;
    }

    // Every point and object list the listener saw, against the peer's.
    void ExpectPeerAgrees(MptListener& l, const std::string& input) {
        const std::string output = zolt_test::RunPeerScript("mpt_filter_peer.py", input);
        // Without this stop, a peer that printed nothing would agree with a listener that heard
        // nothing.
        ASSERT_FALSE(output.empty()) << "python3 peer";
        std::istringstream lines(output);
        std::string line;
        size_t point = 0, object = 0;
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            std::string tag;
            uint64_t frame = 0;
            size_t count = 0;
            in >> tag >> frame >> count;
            if (tag == "P") {
                // Checked before the list is indexed, as the count is below, so a peer with more
                // reports or points ends the comparison instead of reading past the end.
                ASSERT_LT(point, l.points.size()) << "points of frame " << frame;
                const MptPointReport& r = l.points[point++];
                ASSERT_EQ(frame, r.frame);
                ASSERT_EQ(count, r.points.size()) << "points of frame " << frame;
                for (size_t i = 0; i < count; ++i) {
                    std::getline(lines, line);
                    std::istringstream rec(line);
                    int lateral = 0, forward = 0;
                    double range = 0, velocity = 0, angle = 0, energy = 0;
                    // The record's own tag is read into the same variable as the header's; the
                    // next header sets it again before it is tested.
                    rec >> tag >> lateral >> forward >> range >> velocity >> angle >> energy;
                    const tagRADAR_POINT_CLOUD_INFO& p = r.points[i];
                    const std::string what = "frame " + std::to_string(frame) + " point " + std::to_string(i);
                    EXPECT_EQ(lateral, p.lateralCell) << what;
                    EXPECT_EQ(forward, p.forwardCell) << what;
                    ExpectNear(p.range, range, what + " range");
                    ExpectNear(p.velocity, velocity, what + " velocity");
                    ExpectNear(p.angle, angle, what + " angle");
                    EXPECT_EQ(0.0, p.reserved);
                    ExpectNear(p.energy, energy, what + " energy");
                }
            } else if (tag == "O") {
                ASSERT_LT(object, l.objects.size()) << "objects of frame " << frame;
                const MptObjectReport& r = l.objects[object++];
                ASSERT_EQ(frame, r.frame);
                ASSERT_EQ(count, r.objects.size()) << "objects of frame " << frame;
                for (size_t i = 0; i < count; ++i) {
                    std::getline(lines, line);
                    std::istringstream rec(line);
                    int64_t id = 0;
                    double rangeIndex = 0, range = 0, velocity = 0, angle = 0, energy = 0;
                    rec >> tag >> id >> rangeIndex >> range >> velocity >> angle >> energy;
                    const tagRADAR_OBJECT_DISPLAY_INFO& o = r.objects[i];
                    const std::string what = "frame " + std::to_string(frame) + " object " + std::to_string(i);
                    EXPECT_EQ(id, o.id) << what;
                    ExpectNear(o.rangeIndex, rangeIndex, what + " range index");
                    ExpectNear(o.range, range, what + " range");
                    // The filter's object velocity is held to exactly 0; the peer's column is read
                    // to reach the angle and energy behind it.
                    EXPECT_EQ(0.0, o.velocity) << what;
                    ExpectNear(o.angle, angle, what + " angle");
                    EXPECT_EQ(0.0, o.reserved);
                    ExpectNear(o.energy, energy, what + " energy");
                }
            }
        }
        // The loop follows the peer's lines alone, so these two checks catch reports the listener
        // has beyond the peer's last one.
        EXPECT_EQ(point, l.points.size());
        EXPECT_EQ(object, l.objects.size());
    }

    MptScene mScene{};
    std::string mPeerInput;
};

}  // namespace zolt_test
