// The MOD filter over a fuzzed record: start, a few frames of fuzzed planes, stop. Nothing is
// read or written out of place whatever the sizes, gates, channels and divisors say.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "dataprocess/processing/CRadarProcessFilter_MOD.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"

namespace {
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    uint8_t Next() { return mAt < mSize ? mData[mAt++] : 0; }
    int Range(int low, int high) { return low + Next() % (high - low + 1); }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kTimes[] = {32000.0, 50000.0, 0.0, -1.0, kNaN, kInf, 1e-300, 1e12};
const double kEnergies[] = {25.0, 0.0, -10.0, 60.0, kNaN, 1e300, 3.0, 40.0};
const double kRadii[] = {0.5, 0.0, -1.0, kNaN, kInf, 1e9, 2.0, 0.05};

void ConfigureRecord(ByteReader& in) {
    tagRADARPARAMETER& p = gRadarParameter;
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    c.dataType = in.Range(0, 8);
    c.samplesPerChirp = in.Range(1, 80);
    c._2DFFTCalcSize = in.Range(1, 34);
    c.chirpsPerFrame = c._2DFFTCalcSize;
    c.rawSampleSize = in.Range(-2, 100);
    c._1DFFTCalcSize = in.Range(-1, 130);
    c._1DFFTOutputStartCol = in.Range(-5, 70);
    c._1DFFTOutputCols = in.Range(-1, 90);
    c._1DFFTWindowType = in.Range(0, 4);
    c._2DFFTWindowType = in.Range(0, 4);
    c._1DFFTScaleEnable = in.Range(0, 1);
    c._2DFFTScaleEnable = in.Range(0, 1);
    c.chipType = in.Range(0, 7);
    c.chipCount = in.Range(0, 9);
    c.TxUseTDM = in.Range(0, 1);
    for (int& bits : c.RxChannelBit) bits = in.Range(0, 15);
    c.DSRate = in.Range(-1, 3);
    c.frameTimeUS = kTimes[in.Next() % 8];
    c.samplesPerSecond = 1000000;
    c.chirpUpTimeUS = in.Range(0, 1) ? 100 : 0;
    c.chirpDownTimeUS = 20;
    c.rawSampleRate = in.Range(0, 2);
    c.idleFreq = in.Range(0, 1) ? 60e9 : 0.0;
    c.topFreq = 61e9;
    c.waveType = in.Range(0, 1);
    p.ostrelConfigInfo.useOstrel = in.Range(0, 1);
    p.calibrationInfo.IsPhaseCalibration = in.Range(0, 1);
    p.calibrationInfo.antennaSpace = in.Range(0, 3) * 2.5;
    p.bgRemoveInfo.BGRemoveEnable = in.Range(0, 1);
    p.bgRemoveInfo.BGUpdateEnable = in.Range(0, 1);
    p.bgRemoveInfo.BGStaticTimeMS = in.Range(0, 100);
    p.bgRemoveInfo.BGMixCoef = 0.1;
    p.bgRemoveInfo.BGClusterRemoveEnable = in.Range(0, 1);
    p.bgRemoveInfo.BGAccAvgCount = in.Range(-1, 3);
    p.objectDetectInfo.objectDetectType = in.Range(0, 2);
    p.objectDetectInfo.multiObjectTrack = in.Range(0, 1);
    p.objectDetectInfo.objectMinEnergy = kEnergies[in.Next() % 8];
    p.objectDetectInfo.rangeGateMin = in.Range(-10, 100);
    p.objectDetectInfo.rangeGateMax = in.Range(-10, 100);
    p.objectDetectInfo.horzAngleRxIndex[0] = in.Range(-2, 20);
    p.objectDetectInfo.horzAngleRxIndex[1] = in.Range(-2, 20);
    p.objectDetectInfo.MOD_ObjectAreaRadius = kRadii[in.Next() % 8];
    p.objectDetectInfo.MOD_TrackMaxDistance = kRadii[in.Next() % 8];
    p.gestureInfo.moveWinLen = in.Range(-1, 10);
    p.fileReplayMode = 1;
}

class Sink : public IRadarObjectDetectListener, public IRadarDataProcessListener {
public:
    void OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl* objects, uint64_t) override {
        if (objects->GetCount() > 9) __builtin_trap();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    ConfigureRecord(in);
    Sink sink;
    CRadarProcessFilter_MOD filter;
    filter.AddObjectDetectListener(&sink, 0);
    filter.AddDataProcessListener(&sink, 0);
    std::vector<POINT> bound(static_cast<size_t>(in.Range(0, 5)));
    for (POINT& pt : bound) pt = POINT{in.Range(-20, 100), in.Range(-100, 100)};
    filter.SetDetectBound(bound.empty() ? nullptr : bound.data(), static_cast<int>(bound.size()));
    zolt_test::TestRootNode root("Root");
    root.AddOutput(&filter);
    root.Start();
    const int frames = in.Range(1, 3);
    const size_t bytes = static_cast<size_t>(std::max(filter.GetPlaneSize(), 0));
    const int channels = filter.GetTxCount() * filter.GetRxCount();
    for (int f = 1; f <= frames && bytes > 0; ++f)
        for (int q = 0; q < 2 * channels; ++q) {
            std::vector<uint8_t> plane(bytes);
            const uint8_t seed = in.Next();
            for (size_t i = 0; i < bytes; ++i) plane[i] = static_cast<uint8_t>(seed * 31 + i * 7 + f);
            root.Push(zolt_test::MakeItem(plane, static_cast<uint64_t>(f), q / (2 * filter.GetRxCount()),
                                          q % (2 * filter.GetRxCount())));
        }
    // Done when every frame came through or when the filter holds nothing it could still process
    // (an input whose planes make no whole frame): a fixed wait would spend the whole bound on
    // every such input.
    zolt_test::WaitUntil([&] { return filter.GetProcessedCount() >= frames || root.HasIncompleteData() == 0; },
                         2000);
    zolt_test::StopTree(root);
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    return 0;
}
