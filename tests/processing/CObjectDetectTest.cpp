// The detector on hand-made range-Doppler maps: the worked single-object case, the edges of
// the energy, angle and XY steps, detect bounds, the line-target path and bad records.
#include "dataprocess/processing/CObjectDetect_internal.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "dataprocess/algorithms/FindPeakCentroid.h"
#include "dataprocess/algorithms/RadarObjectRecords.h"
#include "tests/processing/ProcessFrameTestKit.h"

using namespace zolt_test;

namespace {

// One object callback, with the records copied by value so a test can check them after the
// detector has moved on to another frame.
struct ObjectCall {
    uint64_t frame;
    std::vector<tagRADAR_OBJECT_DISPLAY_INFO> objects;
    uint64_t user;
};

class ObjectListener : public IRadarObjectDetectListener {
public:
    void OnRadarObjectDisplayInfoList(uint64_t frame, CPtrCtrl* objects, uint64_t user) override {
        ObjectCall call{frame, {}, user};
        // The list holds untyped pointers, so each entry is cast back to its record type and
        // copied; keeping the pointers would tie the test to the lifetime of the detector's own
        // records.
        for (int i = 0; i < objects->GetCount(); ++i)
            call.objects.push_back(*static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(objects->GetAt(i)));
        calls.push_back(call);
    }
    std::vector<ObjectCall> calls;
};

// One energy callback, flattened to plain vectors in row-major order: the cell (row, col) sits at
// row * columns + col. Only the first channel's map is kept, while the max and mean maps cover the
// channels together.
struct EnergyCall {
    uint64_t frame;
    int tx, rx;
    std::vector<double> channel0;  // real parts
    std::vector<double> maxMap, meanMap, xy, xyImag;
    int xyRows, xyCols;
};

class EnergyListener : public IRadarDataProcessListener {
public:
    void OnRadarDataEnergyInfo(uint64_t frame, int tx, int rx, const CComplexMat* maps, const CComplexMat& maxMap,
                               const CComplexMat& meanMap, const CComplexMat& xy, uint64_t) override {
        // The XY map has its own shape, so its row and column counts are stored beside the values.
        // Its imaginary parts are appended separately below, because Reals drops them.
        EnergyCall c{frame, tx, rx, Reals(maps[0]), Reals(maxMap), Reals(meanMap), Reals(xy), {}, xy.nRows, xy.nCols};
        for (int i = 0; i < xy.Size(); ++i) c.xyImag.push_back(xy.buffer.GetArray()[i].im);
        calls.push_back(c);
    }
    static std::vector<double> Reals(const CComplexMat& m) {
        std::vector<double> v;
        for (int i = 0; i < m.Size(); ++i) v.push_back(m.buffer.GetArray()[i].re);
        return v;
    }
    std::vector<EnergyCall> calls;
};

// The angle arrives here in radians, unlike the object records, which carry degrees.
struct GestureCall {
    double angle, range;
};

class GestureListener : public IRadarGestureRecognizeListener {
public:
    void OnRadarGestureRecognizeResult(int, int, double angle, double range, double, double, uint64_t) override {
        calls.push_back({angle, range});
    }
    std::vector<GestureCall> calls;
};

constexpr int kRows = 16;  // Doppler bins
constexpr int kCols = 64;  // range bins
constexpr double kRangeRes = 0.05;
constexpr double kVelocityRes = 0.1;
// 60 GHz: a 5 mm wavelength over 6.25 mm antenna spacing.
const double kPhaseFactor = 5.0 / (2.0 * M_PI * 6.25);

class ObjectDetect : public ProcessFrameFixture {
protected:
    // Sets up one chip with two receivers, 16 x 64 maps and a 25 dB minimum. Tests that need other
    // values change the global record before they call Start, so that Init works from the changed
    // settings.
    void SetUp() override {
        ProcessFrameFixture::SetUp();
        tagRADARPARAMETER& p = gRadarParameter;
        p.chipConfigInfo.chipType = 0;
        SetChips(1, 0);
        // Bits 0 and 1 switch on both receivers of the first chip, which gives a channel mask of
        // 0x3.
        p.chipConfigInfo.RxChannelBit[0] = 3;
        p.chipConfigInfo.dataType = 3;
        p.chipConfigInfo._1DFFTOutputCols = kCols;
        p.chipConfigInfo._1DFFTOutputStartCol = 0;
        p.chipConfigInfo._2DFFTCalcSize = kRows;
        p.chipConfigInfo.frameTimeUS = 32000;
        p.objectDetectInfo.rangeGateMin = 5;
        p.objectDetectInfo.rangeGateMax = 63;
        p.objectDetectInfo.objectDetectType = 0;
        p.objectDetectInfo.objectMinEnergy = 25;
        p.objectDetectInfo.multiObjectTrack = 1;
        p.objectDetectInfo.horzAngleRxIndex[0] = 0;
        p.objectDetectInfo.horzAngleRxIndex[1] = 1;
        p.objectDetectInfo.MOD_ObjectAreaRadius = 0.3;
        p.objectDetectInfo.MOD_TrackMaxDistance = 1.5;
        p.bgRemoveInfo.BGAccAvgCount = 64;
        p.gestureInfo.moveWinLen = 8;
        // One map for each Tx/Rx pair, here 1 x 2. Process must be given exactly this count and
        // the kRows x kCols shape, or it makes no callback.
        mChannels.resize(2);
        for (CComplexMat& m : mChannels) m.Init(kRows, kCols, 1);
    }

    // Tests call this again for each case and still expect a single callback per frame, so adding
    // the same listener twice must not double the calls. The user values differ per listener, so a
    // mixed-up registration would show in the one that is checked.
    void Start(const POINT* bound = nullptr, int count = 0) {
        mDetect.AddObjectDetectListener(&mObjects, 0x0B);
        mDetect.AddDataProcessListener(&mEnergy, 0x0E);
        mDetect.GetGestureRecognize().AddListener(&mGestures, 0x06);
        mDetect.Init(kRangeRes, kVelocityRes, kPhaseFactor, bound, count);
    }

    // Cells keep their values between frames. Without this, a reflector from an earlier case or
    // frame would still be in the map next to the new one.
    void Clear() {
        for (CComplexMat& m : mChannels) m.ZeroValue();
    }
    void Set(int channel, int row, int col, double re, double im) { mChannels[channel].SetOneValue(row, col, re, im); }
    // A reflector at (row, col) whose second receiver lags by phase (radians).
    void Reflector(int row, int col, double amplitude, double phase) {
        // The first channel is the phase reference: purely real, so the angle depends on the
        // second channel alone. A lag of phase gives a positive angle of phase * kPhaseFactor
        // radians.
        Set(0, row, col, amplitude, 0.0);
        Set(1, row, col, amplitude * std::cos(-phase), amplitude * std::sin(-phase));
    }
    void Frame(uint64_t frame) { mDetect.Process(frame, mChannels.data(), static_cast<int>(mChannels.size())); }

    std::vector<CComplexMat> mChannels;
    ObjectListener mObjects;
    EnergyListener mEnergy;
    GestureListener mGestures;
    // Declared last so that it is destroyed first, while the listeners registered with it still
    // exist.
    CObjectDetect mDetect;
};

// One cell followed through every output. Its second channel lags by 45 degrees, and pi/4 * 5 / (2
// * pi * 6.25) = 0.1 rad, or 5.729578 degrees. The factor is applied linearly; an arcsine would
// give about 0.10017 and miss the tolerance.
TEST_F(ObjectDetect, WorkedSingleObject) {
    Start();
    ASSERT_EQ(mDetect.GetTxCount(), 1);
    ASSERT_EQ(mDetect.GetRxCount(), 2);
    Set(0, 10, 20, 1000, 0);
    Set(1, 10, 20, 707, -707);
    Frame(1);
    ASSERT_EQ(mObjects.calls.size(), 1u);
    EXPECT_EQ(mObjects.calls[0].frame, 1u);
    EXPECT_EQ(mObjects.calls[0].user, 0x0Bu);
    ASSERT_EQ(mObjects.calls[0].objects.size(), 1u);
    const tagRADAR_OBJECT_DISPLAY_INFO& o = mObjects.calls[0].objects[0];
    EXPECT_EQ(o.id, 0);
    EXPECT_EQ(o.rangeIndex, 20.0);
    EXPECT_DOUBLE_EQ(o.range, 20 * kRangeRes);
    // Zero velocity lies in the middle of the 16 Doppler rows, so row 10 is 10 - 8 = 2 bins.
    EXPECT_DOUBLE_EQ(o.velocity, 2 * kVelocityRes);
    EXPECT_NEAR(o.angle, 5.729578, 1e-6);
    EXPECT_EQ(o.reserved, 0.0);
    // 10 * log10(1000^2) = 60 dB, the stronger channel's value. The mean of both channels would be
    // slightly less, since 707 is rounded down from 1000 / sqrt(2).
    EXPECT_DOUBLE_EQ(o.energy, 60.0);

    ASSERT_EQ(mGestures.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(mGestures.calls[0].range, 20 * kRangeRes);
    // The same angle as in the object record, but in radians.
    EXPECT_NEAR(mGestures.calls[0].angle, 0.1, 1e-12);

    // Type 0 reports the raw XY map: the cell lands at round(20 cos 0.1), 64 + round(20 sin 0.1).
    ASSERT_EQ(mEnergy.calls.size(), 1u);
    const EnergyCall& e = mEnergy.calls[0];
    EXPECT_EQ(e.tx, 1);
    EXPECT_EQ(e.rx, 2);
    EXPECT_EQ(e.xyRows, kCols);
    EXPECT_EQ(e.xyCols, 2 * kCols);
    EXPECT_DOUBLE_EQ(e.channel0[10 * kCols + 20], 60.0);
    EXPECT_DOUBLE_EQ(e.maxMap[10 * kCols + 20], 60.0);
    const double db1 = 10 * std::log10(2.0 * 707 * 707);
    // The mean is taken over the dB values, not over the powers before the logarithm.
    EXPECT_DOUBLE_EQ(e.meanMap[10 * kCols + 20], (60.0 + db1) / 2);
    // Row 20 and column 64 + 2 in a map 128 columns wide: 20 * 128 + 66 = 2626. The 64 puts
    // straight ahead in the middle, so cells on the negative side also have a column.
    const size_t xyAt = 20 * 2 * kCols + kCols + 2;
    EXPECT_DOUBLE_EQ(e.xy[xyAt], (60.0 + db1) / 2);
    // The imaginary part of an XY cell carries the Doppler row it came from, here 10.
    EXPECT_EQ(e.xyImag[xyAt], 10.0);
    // Exactly one cell may be lit, so the projection neither spreads the reflector nor lets silent
    // cells through.
    int lit = 0;
    for (double v : e.xy) lit += v != 0.0;
    EXPECT_EQ(lit, 1);
}

TEST_F(ObjectDetect, EnergyAndAngleEdges) {
    // One set of thresholds, angle channels and gates, run against the same reflector at row 10,
    // column 20. Where no object is expected, expectAngle is not looked at.
    struct Case {
        const char* name;
        double minEnergy;
        int horz0, horz1;
        int gateMin, gateMax;
        int expectObjects;
        double expectAngle;
        bool expectXY;
    };
    // Both channels at 1000: 60 dB each. A cell at the minimum energy is no object either.
    const Case cases[] = {
        {"mean dB equal to the minimum", 60.0, 0, 1, 5, 63, 0, 0.0, false},
        {"mean dB just above the minimum", 59.99, 0, 1, 5, 63, 1, 0.1, true},
        {"angle channels past the count fall back to 0 and 1", 25.0, 7, 9, 5, 63, 1, 0.1, true},
        {"gates past the map", 25.0, 0, 1, -20, 1000, 1, 0.1, true},
        {"an empty gate", 25.0, 0, 1, 40, 30, 0, 0.0, false},
        {"the cell beyond the gate", 25.0, 0, 1, 21, 63, 0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gRadarParameter.objectDetectInfo.objectMinEnergy = c.minEnergy;
        gRadarParameter.objectDetectInfo.horzAngleRxIndex[0] = c.horz0;
        gRadarParameter.objectDetectInfo.horzAngleRxIndex[1] = c.horz1;
        gRadarParameter.objectDetectInfo.rangeGateMin = c.gateMin;
        gRadarParameter.objectDetectInfo.rangeGateMax = c.gateMax;
        // The recorders live as long as the fixture, so calls from the previous case must go
        // before the counts below are checked.
        mObjects.calls.clear();
        mEnergy.calls.clear();
        Start();
        Clear();
        // Dividing by the factor turns the wanted angle into the phase lag: 0.1 / 0.1273 is about
        // 0.785 rad.
        Reflector(10, 20, 1000, 0.1 / kPhaseFactor);
        Frame(1);
        // The listener is called even when nothing was found, with an empty list. Callers can
        // therefore count on one call per accepted frame.
        ASSERT_EQ(mObjects.calls.size(), 1u);
        ASSERT_EQ(mObjects.calls[0].objects.size(), static_cast<size_t>(c.expectObjects));
        if (c.expectObjects > 0) {
            EXPECT_NEAR(mObjects.calls[0].objects[0].angle, c.expectAngle * 180 / M_PI, 1e-9);
            EXPECT_DOUBLE_EQ(mObjects.calls[0].objects[0].energy, 60.0);
        }
        ASSERT_EQ(mEnergy.calls.size(), 1u);
        // A cell that fails the minimum or the gate must be missing from the XY map as well as
        // from the object list.
        bool lit = false;
        for (double v : mEnergy.calls[0].xy) lit = lit || v != 0.0;
        EXPECT_EQ(lit, c.expectXY);
    }
}

TEST_F(ObjectDetect, NoCallUnlessTheChannelsMatch) {
    Start();
    Set(0, 10, 20, 1000, 0);
    // Too few channels, no channels, a null array and maps one column short are each rejected
    // before any listener runs. Since an accepted frame calls its listeners even without objects,
    // silence here means rejection and not merely an empty result.
    mDetect.Process(1, mChannels.data(), 1);
    mDetect.Process(2, mChannels.data(), 0);
    mDetect.Process(3, nullptr, 2);
    std::vector<CComplexMat> wrongShape(2);
    for (CComplexMat& m : wrongShape) m.Init(kRows, kCols - 1, 1);
    mDetect.Process(4, wrongShape.data(), 2);
    EXPECT_TRUE(mObjects.calls.empty());
    EXPECT_TRUE(mEnergy.calls.empty());
    EXPECT_TRUE(mGestures.calls.empty());
    // After Free even a frame of the right count and shape is ignored, until Init runs again.
    mDetect.Free();
    Frame(5);
    EXPECT_TRUE(mObjects.calls.empty());
}

TEST_F(ObjectDetect, DetectBounds) {
    // A polygon needs at least three points. Two points, or a null pointer with a count of five,
    // leave the detector without a mask.
    const POINT two[2] = {{0, -10}, {30, 10}};
    Start(two, 2);
    EXPECT_FALSE(mDetect.HasDetectMask());
    Start(nullptr, 5);
    EXPECT_FALSE(mDetect.HasDetectMask());

    // A triangle ahead of the sensor, up to 30 cells out and 10 to either side at its far end.
    const POINT triangle[3] = {{0, 0}, {30, -10}, {30, 10}};
    Start(triangle, 3);
    ASSERT_TRUE(mDetect.HasDetectMask());
    // A point's x is the mask row, in range cells, and its y is the offset from column kCols. The
    // triangle is x / 3 wide to either side: about 6.7 cells at row 20, but only 3.3 at row 10, so
    // an offset of 8 there is outside.
    EXPECT_EQ(mDetect.DetectMaskAt(20, kCols), 1);
    EXPECT_EQ(mDetect.DetectMaskAt(30, kCols + 6), 1);  // on an edge
    EXPECT_EQ(mDetect.DetectMaskAt(10, kCols + 8), 0);
    EXPECT_EQ(mDetect.DetectMaskAt(40, kCols), 0);

    struct Cell {
        int col;
        double angle;
        bool inside;
    };
    // At 0.35 rad the cell at range 20 lands at row 19, offset 7, where the triangle reaches only
    // 6.3 to the side. The cell at range 45 is straight ahead but beyond the far edge at 30.
    const Cell cells[] = {{20, 0.0, true}, {20, 0.35, false}, {45, 0.0, false}};
    for (const Cell& cell : cells) {
        SCOPED_TRACE(cell.col);
        mEnergy.calls.clear();
        Clear();
        Reflector(3, cell.col, 1000, cell.angle / kPhaseFactor);
        Frame(1);
        ASSERT_EQ(mEnergy.calls.size(), 1u);
        bool lit = false;
        for (double v : mEnergy.calls[0].xy) lit = lit || v != 0.0;
        EXPECT_EQ(lit, cell.inside);
    }
}

TEST_F(ObjectDetect, ChannelMaskFromTheRecord) {
    // The mask has one bit per Tx/Rx channel. A receiver that is switched off still counts in rx
    // and only loses its bit. Nine chips with two receivers would make 18, yet 16 are expected, so
    // the chip count is limited too.
    struct Case {
        const char* name;
        int chipType, chipCount, tdm, rxBits;
        int tx, rx;
        uint32_t mask;
    };
    const Case cases[] = {
        {"one chip, both receivers", 0, 1, 0, 3, 1, 2, 0x3},
        {"one chip, second receiver off", 0, 1, 0, 1, 1, 2, 0x1},
        {"two chips in turn", 0, 2, 1, 3, 2, 4, 0xFF},
        {"chip type 4, four receivers", 4, 1, 0, 0xF, 1, 4, 0xF},
        {"nine chips: only four have receiver bits", 0, 9, 0, 3, 1, 16, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gRadarParameter.chipConfigInfo.chipType = c.chipType;
        SetChips(c.chipCount, c.tdm);
        // Every chip entry gets the same bits, so that the expected mask depends on the chip count
        // alone.
        for (int& bits : gRadarParameter.chipConfigInfo.RxChannelBit) bits = c.rxBits;
        Start();
        EXPECT_EQ(mDetect.GetTxCount(), c.tx);
        EXPECT_EQ(mDetect.GetRxCount(), c.rx);
        EXPECT_EQ(mDetect.GetChannelMask(), c.mask);
        // A frame of the right count runs clean.
        std::vector<CComplexMat> maps(static_cast<size_t>(c.tx * c.rx));
        for (CComplexMat& m : maps) m.Init(kRows, kCols, 1, 100.0, 0.0);
        mObjects.calls.clear();
        mDetect.Process(1, maps.data(), static_cast<int>(maps.size()));
        EXPECT_EQ(mObjects.calls.size(), 1u);
    }
}

// Detection type 1 reports tracked lines instead of single cells. Both settings of
// multiObjectTrack must give the same display id and the same range rule for a single target.
TEST_F(ObjectDetect, LineTargetsWithAndWithoutIds) {
    gRadarParameter.objectDetectInfo.objectDetectType = 1;
    for (int multi : {1, 0}) {
        SCOPED_TRACE(multi);
        gRadarParameter.objectDetectInfo.multiObjectTrack = multi;
        mObjects.calls.clear();
        mGestures.calls.clear();
        Start();
        // Nothing in view: an empty list and a gesture range of -1.
        Clear();
        Frame(1);
        ASSERT_EQ(mObjects.calls.size(), 1u);
        EXPECT_TRUE(mObjects.calls[0].objects.empty());
        ASSERT_EQ(mGestures.calls.size(), 1u);
        // The gesture side is still called for an empty frame and is told so by the negative
        // range, which no real target can have.
        EXPECT_EQ(mGestures.calls[0].range, -1.0);
        // A reflector walking outwards.
        int reported = 0;
        for (int f = 2; f <= 40; ++f) {
            Clear();
            // Integer division moves the reflector one range cell every two frames, from column 11
            // at frame 2 to column 30 at frame 40.
            Reflector(9, 10 + f / 2, 3000, 0.05 / kPhaseFactor);
            Frame(static_cast<uint64_t>(f));
            // A frame may hold no object while the line is still building up, so the checks run
            // only on what is reported.
            for (const tagRADAR_OBJECT_DISPLAY_INFO& o : mObjects.calls.back().objects) {
                ++reported;
                EXPECT_EQ(o.id, 0);  // the first line gets display id 0 either way
                EXPECT_EQ(o.reserved, 0.0);
                EXPECT_DOUBLE_EQ(o.range, o.rangeIndex * kRangeRes);
            }
        }
        // Without this the checks inside the loop would pass even if no object were ever reported.
        EXPECT_GT(reported, 0);
        // One call for the empty frame and 39 for the walk, whether or not a line was found.
        EXPECT_EQ(mObjects.calls.size(), 40u);
        EXPECT_EQ(mGestures.calls.size(), 40u);
    }
}

TEST(FindPeakCentroid, Cases) {
    double col = 0, row = 0, value = 0;
    CComplexMat zeros(12, 12, 1);
    // The row range comes first, then the column range, and an end of -1 means the last index.
    // With no value above zero the search never leaves its start, one before each range: column 3
    // - 1 and row 2 - 1.
    FindPeakCentroid(zeros, 2, -1, 3, -1, &col, &row, &value);
    EXPECT_EQ(col, 2.0);
    EXPECT_EQ(row, 1.0);
    EXPECT_EQ(value, 0.0);

    CComplexMat m(12, 12, 1);
    m.SetOneValue(5, 7, 10, 0);
    m.SetOneValue(5, 8, 5, 0);
    FindPeakCentroid(m, 0, -1, 0, -1, &col, &row, &value);
    // The neighbour at distance 1 counts in full: (7 * 10 + 8 * 5) / 15 = 7.333. The returned
    // value stays the peak's own 10, not a sum.
    EXPECT_NEAR(col, 7.3333333333, 1e-9);
    EXPECT_DOUBLE_EQ(row, 5.0);
    EXPECT_EQ(value, 10.0);

    // Weights fall off with the distance: 4 at distance 2 counts 2, beyond 4 nothing.
    m.SetOneValue(7, 7, 4, 0);
    // Nine is below the peak of 10, so it does not take over the search, and at distance 7 it adds
    // no weight either.
    m.SetOneValue(5, 0, 9, 0);
    FindPeakCentroid(m, 0, -1, 0, -1, &col, &row, &value);
    EXPECT_NEAR(row, (5 * 10 + 5 * 5 + 7 * 2) / 17.0, 1e-12);
    EXPECT_NEAR(col, (7 * 10 + 8 * 5 + 7 * 2) / 17.0, 1e-12);

    // A window: the peak at (5, 7) is outside rows 6..11, so (7, 7) leads.
    FindPeakCentroid(m, 6, 100, 0, 100, &col, &row, &value);
    EXPECT_EQ(value, 4.0);
    EXPECT_DOUBLE_EQ(row, 7.0);

    // Empty matrices and ranges give (c0 - 1, r0 - 1, 0) without reading.
    CComplexMat empty;
    FindPeakCentroid(empty, 3, 5, 4, 6, &col, &row, &value);
    EXPECT_EQ(col, 3.0);
    EXPECT_EQ(row, 2.0);
    EXPECT_EQ(value, 0.0);
    // The start row lies after the end row, so the range is empty although the matrix holds
    // values.
    FindPeakCentroid(m, 8, 4, 0, -1, &col, &row, &value);
    EXPECT_EQ(row, 7.0);
    EXPECT_EQ(value, 0.0);
    // Each output pointer is optional; the call only has to return.
    FindPeakCentroid(m, 0, -1, 0, -1, nullptr, nullptr, nullptr);
}

}  // namespace
