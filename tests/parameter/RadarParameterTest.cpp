/*
 * Checks the parameter record through its life: zero and empty when created, given its defaults by
 * Init, and duplicated by Copy. Most tests first fill a record with Scramble, so that a field the
 * tested function forgets keeps a telltale value. Plain sections are then compared byte by byte,
 * while the sections that hold pointer lists are compared by field and by list content. The data
 * path depends on HOME, so tests that check it set that variable through ScopedHome and restore it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "dataprocess/parameter/RadarParameter.h"

// The record and the two sections that hold lists must reject plain C++ copying, so duplicating
// one has to go through ZOLT_Interface_RadarParameter_Copy. An accidental pass by value then fails
// to compile.
static_assert(!std::is_copy_constructible_v<tagRADARPARAMETER>);
static_assert(!std::is_copy_assignable_v<tagRADARPARAMETER>);
static_assert(!std::is_copy_constructible_v<tagRADAR_OSTREL_CONFIG_INFO>);
static_assert(!std::is_copy_assignable_v<tagRADAR_REGISTER_INFO>);

namespace {

// Each of the four channels is expected to hold this same block after Init. It is spelled out here
// so that the check does not rest on the library's own table.
const uint16_t kDefaultChannelBlock[OSTREL_CHANNEL_REGISTER_COUNT] = {
    0x8007, 0x8008, 0xA00C, 0x0049, 0x000F, 0xB4B6, 0x0280, 0x0000, 0x0090,
    0x3000, 0x0E40, 0x8096, 0x0001, 0x0100, 0x0000, 0x0000, 0x0000, 0x0000};

// Use this just for sections made of plain data. Overwriting ostrelConfigInfo or registerInfo this
// way would destroy the internals of the list objects inside them, which is why Scramble sets
// those two member by member.
template <typename Section>
void FillBytes(Section& section, int byte) {
    std::memset(static_cast<void*>(&section), byte, sizeof section);
}

// Reports the first differing byte, so a forgotten field shows by its offset.
template <typename Section>
::testing::AssertionResult SameBytes(const Section& actual, const Section& expected) {
    // Padding between fields is compared too, and doubles are compared by bit pattern, so -0.0
    // differs from 0.0. Both sides must therefore have had their whole storage written: a section
    // reset field by field could still fail here on an old byte left in a gap.
    const auto* a = reinterpret_cast<const unsigned char*>(&actual);
    const auto* e = reinterpret_cast<const unsigned char*>(&expected);
    for (size_t i = 0; i < sizeof(Section); ++i)
        if (a[i] != e[i])
            return ::testing::AssertionFailure() << "first difference at byte " << i << " of " << sizeof(Section)
                                                 << ": " << int(a[i]) << " instead of " << int(e[i]);
    return ::testing::AssertionSuccess();
}

// Takes a snapshot of the slots as integers, so two lists compare by count, order and value. The
// snapshot stays usable after the list is changed or destroyed.
std::vector<uint64_t> Items(CPtrListCtrl& list) {
    std::vector<uint64_t> items;
    for (int i = 0; i < list.GetCount(); ++i) items.push_back(reinterpret_cast<uint64_t>(list.GetAt(i)));
    return items;
}

// The slots carry plain integers dressed as pointers. They point at nothing and must not be
// dereferenced or freed.
void AddItems(CPtrListCtrl& list, uint64_t first, int count) {
    for (int i = 0; i < count; ++i) list.AddData(reinterpret_cast<const void*>(first + i), -1);
}

// Every plain byte changed, chip type 5, and all 18 lists holding items.
void Scramble(tagRADARPARAMETER& p, int byte, uint64_t itemBase) {
    p.fileReplayMode = byte;
    // The last byte is left alone, so on a record that was zero before, the path stays a
    // terminated string.
    std::memset(p.configFilePath, 'x', sizeof p.configFilePath - 1);
    FillBytes(p.protocolInfo, byte);
    FillBytes(p.netDataInfo, byte);
    FillBytes(p.peripheralDeviceInfo, byte);
    FillBytes(p.dataSaveInfo, byte);
    FillBytes(p.bgRemoveInfo, byte);
    FillBytes(p.objectDetectInfo, byte);
    FillBytes(p.gestureInfo, byte);
    FillBytes(p.vitalSignInfo, byte);
    FillBytes(p.calibrationInfo, byte);
    FillBytes(p.extraWaveInfo, byte);
    FillBytes(p.chipConfigInfo, byte);
    // Must come after FillBytes, which would overwrite it. The value differs from the default 0,
    // so tests can see that Init resets it.
    p.chipConfigInfo.chipType = 5;
    tagRADAR_OSTREL_CONFIG_INFO& o = p.ostrelConfigInfo;
    o.useOstrel = byte;
    o.txRotation = byte + 1;
    for (int c = 0; c < 4; ++c) {
        // Channel 1 differs from the others, so code that handles one channel and repeats the
        // result for the rest is noticed.
        o.channelEnable[c] = c == 1 ? 0 : byte;
        o.txGain[c] = byte + c * 0.5;
        o.phase[c] = -byte - c;
        // Gives each of the 72 words its own value: with byte 0x5A (90), channel 1 word 0 becomes
        // 9000 + 18 + 0 = 9018. A swapped channel or word then shows.
        for (int w = 0; w < OSTREL_CHANNEL_REGISTER_COUNT; ++w) o.channelRegister[c][w] = uint16_t(byte * 100 + c * 18 + w);
        o.globalRegister[c] = uint16_t(byte + c);
    }
    o.phaseShiftEnable = byte + 2;
    o.channelPhase.DeleteAll();
    // Phases are doubles stored as bit patterns in pointer slots, so they have to be converted
    // with RadarParameter_PhaseToItem rather than cast.
    for (double v : {1.5, -2.25, 181.0}) o.channelPhase.AddData(RadarParameter_PhaseToItem(v + byte), -1);
    // The list number goes into the upper 32 bits and the length cycles through 3, 4 and 5. With
    // base 0x10000, list 2 holds five items starting at 0x200010000, so an item that lands in the
    // wrong list is recognised by its value.
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k) {
        p.registerInfo.GetList(k)->DeleteAll();
        AddItems(*p.registerInfo.GetList(k), itemBase + (uint64_t(k) << 32), 3 + k % 3);
    }
}

// Works field by field because the section contains the channelPhase list, whose internal pointers
// would differ between two equal records. That list is not compared here; callers check it
// themselves.
void ExpectOstrelEqual(const tagRADAR_OSTREL_CONFIG_INFO& a, const tagRADAR_OSTREL_CONFIG_INFO& b) {
    EXPECT_EQ(a.useOstrel, b.useOstrel);
    EXPECT_EQ(a.txRotation, b.txRotation);
    EXPECT_EQ(a.phaseShiftEnable, b.phaseShiftEnable);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(a.channelEnable[c], b.channelEnable[c]);
        EXPECT_EQ(a.txGain[c], b.txGain[c]);
        EXPECT_EQ(a.phase[c], b.phase[c]);
        EXPECT_EQ(a.globalRegister[c], b.globalRegister[c]);
        EXPECT_EQ(0, std::memcmp(a.channelRegister[c], b.channelRegister[c], sizeof a.channelRegister[c])) << c;
    }
}

// The defaults, written out independently of Init: zero everywhere but here.
void BuildExpectedDefaults(tagRADARPARAMETER& e, const std::string& dataPath) {
    // Clearing each plain section first also zeroes its padding, which SameBytes needs. The lists,
    // fileReplayMode and configFilePath are not touched here, so pass a freshly created record.
    FillBytes(e.protocolInfo, 0);
    e.protocolInfo.SupportVersion = 2;
    e.protocolInfo.UpdateHWInfo = 1;
    e.protocolInfo.SetDriverType = 1;
    e.protocolInfo.WriteRegister = 1;
    e.protocolInfo.WriteFPGARegister = 1;
    e.protocolInfo.ConfigSysParam = 1;

    FillBytes(e.netDataInfo, 0);
    // The rest of the buffer stays zero from the fill above. As the comparison covers the whole
    // array, Init has to clear the tail behind the terminator as well.
    std::strcpy(e.netDataInfo.ServerAddr, "127.0.0.1");
    e.netDataInfo.DataPort = 7;
    e.netDataInfo.CmdPort = 9;

    FillBytes(e.peripheralDeviceInfo, 0);
    e.peripheralDeviceInfo.Baudrate = 256000;
    e.peripheralDeviceInfo.USBBus = -1;
    e.peripheralDeviceInfo.USBPort = -1;
    e.peripheralDeviceInfo.USBVID = 0x0483;
    e.peripheralDeviceInfo.USBPID = 0x5740;
    e.peripheralDeviceInfo.QTB_Baudrate = 9600;

    FillBytes(e.dataSaveInfo, 0);
    e.dataSaveInfo.dataSizeLimitMB = 500;
    std::strcpy(e.dataSaveInfo.dataPath, dataPath.c_str());

    FillBytes(e.bgRemoveInfo, 0);
    e.bgRemoveInfo.BGStaticTimeMS = 2000;
    e.bgRemoveInfo.BGMixCoef = 0.005;
    e.bgRemoveInfo.BGClusterAlpha = 0.95;
    e.bgRemoveInfo.BGClusterBeta = 0.9;
    e.bgRemoveInfo.BGAccAvgCount = 32;

    tagRADAR_OBJECTDETECT_INFO& od = e.objectDetectInfo;
    FillBytes(od, 0);
    od.rangeGateCount = 64;
    od.rangeGateMin = 5;
    od.rangeGateMax = 63;
    od.objectMinEnergy = 25.0;
    // Both tables need -1 in all 256 entries; the zero left by the fill would be a different
    // value. The same holds for remapRxIndex further down.
    for (int i = 0; i < 256; ++i) od.horzAngleRxIndex[i] = od.vertAngleRxIndex[i] = -1;
    od.MOD_ObjectAreaRadius = 0.5;
    od.MOD_TrackMaxDistance = 0.5;
    od.MPT_InterpolationRate = 1;
    od.MPT_Threshold = 0.02;
    od.MPT_DetectFrameRate = 4;
    od.MPT_DisappearCount = 15;
    od.MTT_Version = 1;
    od.MTT_UsbOutputMode = 1;
    od.MTT_RdmRoiRidxMin = 2;
    od.MTT_RdmRoiRidxMax = 31;
    od.MTT_TrackEnergyThd = 15;
    od.MTT_PhaseCalcRe = 246;
    od.MTT_PhaseCalcIm = -66;
    od.MTT_RangeResolution = 125;
    od.MTT_RoiAngleMax = 960;

    FillBytes(e.gestureInfo, 0);
    e.gestureInfo.moveWinLen = 12;
    e.gestureInfo.UD_SpeedMin = 0.4;

    FillBytes(e.vitalSignInfo, 0);

    tagRADAR_CALIBRATION_INFO& ca = e.calibrationInfo;
    FillBytes(ca, 0);
    ca.SaturateThreshold = 23000;
    ca.antennaSpace = 6.25;
    ca.horzAngleScale = 1.0;
    ca.vertAngleScale = 1.0;
    ca.PDCodeOffset = 849.800335758;
    ca.PDCodeCoefA0 = 11.613174602;
    ca.PDCodeCoefA1 = 0.227337469;
    ca.PDCodeCoefA2 = 0.001417109;
    ca.PDTempCompensate = 1;
    ca.PDTempOffset = 44.942;
    ca.PDTempCoefA0 = -0.24681068;
    ca.PDTempCoefA1 = -2.226300035;
    ca.PDTempCoefA2 = 0.001318509;
    for (int& v : ca.remapRxIndex) v = -1;

    tagRADAR_OSTREL_CONFIG_INFO& o = e.ostrelConfigInfo;
    o.useOstrel = 0;
    o.txRotation = 0;
    o.phaseShiftEnable = 0;
    for (int c = 0; c < 4; ++c) {
        o.channelEnable[c] = 1;
        o.txGain[c] = 0.0;
        o.phase[c] = 0.0;
        std::memcpy(o.channelRegister[c], kDefaultChannelBlock, sizeof kDefaultChannelBlock);
    }
    const uint16_t global[4] = {0x0000, 0x8B08, 0xFFFF, 0xFFFF};
    std::memcpy(o.globalRegister, global, sizeof global);

    tagRADAR_EXTRA_WAVE_INFO& ew = e.extraWaveInfo;
    FillBytes(ew, 0);
    ew.frameAlternate = 1;
    for (int i = 0; i < 4; ++i) {
        ew.extraIdleFreq[i] = 23.5e9;
        ew.extraTopFreq[i] = 27.5e9;
    }
    ew.dataProcessWaveIndex = -1;

    tagRADAR_CHIPCONFIG_INFO& cc = e.chipConfigInfo;
    FillBytes(cc, 0);
    cc.chipAddrSupport = 1;
    // The addresses are not in ascending order: slot 1 holds 0x22 and slot 2 holds 0x21. A loop
    // that adds the slot number to 0x20 would give the wrong result.
    cc.chipAddr[0] = 0x20;
    cc.chipAddr[1] = 0x22;
    cc.chipAddr[2] = 0x21;
    cc.chipAddr[3] = 0x23;
    cc.fpgaRegisterBitType = 1;
    cc.samplesPerSecond = 2500000;
    cc.sourceType = 1;
    cc.waveType = 1;
    cc.dataType = 1;
    cc.dspOutputType = 1;
    cc.chipCount = 1;
    cc.TxUseTDM = 1;
    cc.enableLowPower = 1;
    cc.SPIClockDiv = 3;
    cc.UARTBaudrate = 115200;
    cc.idleFreq = 23.5e9;
    cc.topFreq = 27.5e9;
    for (int i = 0; i < 4; ++i) {
        cc.TxChannelBit[i] = 1;
        cc.RxChannelBit[i] = 3;
        cc.TxPOutdBm[i] = 5.0;
        cc.RxGaindB[i] = 29.52;
    }
    cc.samplesPerChirp = 64;
    cc.bytesPerFrame = 16896;
    cc.chirpsPerSecond = 1000;
    cc.chirpsPerFrame = 32;
    // The times fit together: 20 + 420 + 150 + 407 is 997 per chirp, 32 chirps take 31904, and
    // adding 20 before and 76 after gives the 32000 of frameTimeUS. Keep this sum in mind when
    // changing one of them.
    cc.chirpStartTimeUS = 20.0;
    cc.chirpUpTimeUS = 420.0;
    cc.chirpDownTimeUS = 150.0;
    cc.chirpStopTimeUS = 407.0;
    cc.framePreTimeUS = 20.0;
    cc.frameNOPTimeUS = 76.0;
    cc.frame2PDTimeUS = 22.0;
    cc.frameTimeUS = 32000.0;
    cc.DSRate = 1;
    cc.rawSampleOffset = 60;
    cc.rawSampleRate = 4;
    // Equals rawSampleRate times samplesPerChirp, 4 * 64.
    cc.rawSampleSize = 256;
    cc._1DFFTScaleEnable = 1;
    cc._1DFFTWindowType = 1;
    cc._1DFFTInputMagnification = 1;
    cc._1DFFTCalcSize = 256;
    cc._1DFFTOutputCols = 64;
    cc._1DFFTOutputRows = 32;
    cc._2DFFTScaleEnable = 1;
    cc._2DFFTWindowType = 1;
    cc._2DFFTCalcSize = 16;
    cc._2DFFTOutputCols = 64;
    cc._2DFFTOutputRows = 16;
    cc._2DFFTPeakDetectGateMin = 3;
    cc._2DFFTPeakDetectGateMax = 30;
    cc._2DFFTPeakDetectVelocityMin = 8;
    cc._2DFFTPeakDetectVelocityMax = 23;
    cc._2DFFTPeakActiveFrameCount = 2;
    cc._2DFFTPeakInactiveFrameCount = 16;
    // Written as numbers on purpose: another test compares the record with the library's exported
    // table, which alone would not notice a change to that table.
    const int threshold[16] = {0, 0, 0, 12000, 10992, 10000, 8992, 8000, 6992, 6000, 6000, 6000, 6000, 6000, 6000, 6000};
    std::memcpy(cc._2DFFTPeakThreshold, threshold, sizeof threshold);
    cc.IIREnable = 1;
    cc.IIRCoef = 5;
    cc.AdcOvfDetectEnable = 1;
    cc.AdcOvfDetectThreshold = 4;
    cc._1DFFTWinCoefSize = 128;
    cc.CFarCoef1Index = 3;
    cc.CFarCoef2Index = 5;
    cc.CFarCoef1Value = 8;
    cc.CFarCoef2Value = 6;
    cc.CFarCoef3Value = 4;
    cc.chirpUpDownStepWidth = 1;
    cc.ModCalibrationDelayTimeMS = 130;
}

// Sets HOME for one test and puts it back afterwards.
class ScopedHome {
public:
    // A null value removes the variable, while an empty string sets it to empty; the data path
    // tests need both cases. The environment belongs to the whole process, so two of these must
    // not overlap on different threads.
    explicit ScopedHome(const char* value) {
        const char* old = std::getenv("HOME");
        // Remembers whether HOME existed at all, because an unset variable must be removed again
        // and not restored as an empty one.
        mHad = old != nullptr;
        // The text is copied since the pointer from getenv may become invalid once setenv or
        // unsetenv runs.
        if (mHad) mOld = old;
        if (value != nullptr)
            setenv("HOME", value, 1);
        else
            unsetenv("HOME");
    }
    ~ScopedHome() {
        if (mHad)
            setenv("HOME", mOld.c_str(), 1);
        else
            unsetenv("HOME");
    }

private:
    bool mHad = false;
    std::string mOld;
};

// mkdtemp replaces the six X characters in place, so it needs a writable buffer. An empty result
// means the folder could not be made; callers assert on that, and they also remove the folder.
std::string TempFolder() {
    std::string pattern = ::testing::TempDir() + "paramhomeXXXXXX";
    char* made = mkdtemp(pattern.data());
    return made != nullptr ? std::string(made) : std::string();
}

// Gives each test an empty home folder of its own, so the expected data path is known whatever
// account runs the tests.
class RadarParameterInit : public ::testing::Test {
protected:
    void SetUp() override {
        mHomeFolder = TempFolder();
        ASSERT_FALSE(mHomeFolder.empty());
        mHome = std::make_unique<ScopedHome>(mHomeFolder.c_str());
    }
    void TearDown() override {
        // Puts the old HOME back before the folder it replaced disappears. If SetUp stopped early,
        // mHome is null and the reset does nothing.
        mHome.reset();
        rmdir(mHomeFolder.c_str());
    }

    std::string mHomeFolder;
    std::unique_ptr<ScopedHome> mHome;
};

}  // namespace

TEST(RadarParameterRecord, NewRecordIsZeroAndEmpty) {
    auto p = std::make_unique<tagRADARPARAMETER>();
    // Declared without an initializer, so its zeros must come from the type itself. make_unique
    // value-initializes, which can zero memory that a plain local variable would leave undefined.
    tagRADARPARAMETER zero;
    // A fresh record on the heap or the stack holds no garbage before Init.
    EXPECT_EQ(p->fileReplayMode, 0);
    EXPECT_EQ(p->chipConfigInfo.chipCount, 0);
    EXPECT_EQ(p->configFilePath[0], 0);
    // Last elements are read here and below, so an array that is cleared just in part shows.
    EXPECT_EQ(p->objectDetectInfo.horzAngleRxIndex[255], 0);
    EXPECT_EQ(p->calibrationInfo.phaseCalibration_Result[255], 0.0);
    EXPECT_EQ(p->chipConfigInfo.PhaseCalibrationTimeUS, 0);
    EXPECT_EQ(p->ostrelConfigInfo.channelRegister[3][17], 0);
    EXPECT_EQ(zero.extraWaveInfo.dataProcessWaveIndex, 0);
    EXPECT_TRUE(p->ostrelConfigInfo.channelPhase.IsEmpty());
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k) EXPECT_EQ(p->registerInfo.GetList(k)->GetCount(), 0);
}

TEST(RadarParameterRecord, ListAccessorFollowsKindTimesFourPlusChip) {
    tagRADARPARAMETER p;
    tagRADAR_REGISTER_INFO& r = p.registerInfo;
    for (int chip = 0; chip < 4; ++chip) {
        EXPECT_EQ(r.GetList(RADAR_REGISTER_LIST_MODCALIBRATION * 4 + chip), &r.modCalibrationRegister[chip]);
        EXPECT_EQ(r.GetList(RADAR_REGISTER_LIST_CHIPSTOP * 4 + chip), &r.chipStopRegister[chip]);
        EXPECT_EQ(r.GetList(RADAR_REGISTER_LIST_CHIPCONFIG * 4 + chip), &r.chipConfigRegister[chip]);
        EXPECT_EQ(r.GetList(RADAR_REGISTER_LIST_CHIPSTART * 4 + chip), &r.chipStartRegister[chip]);
    }
    // The single FPGA list follows the 4 * 4 chip lists at index 16. Numbers on either side of the
    // range give null instead of an address outside the arrays.
    EXPECT_EQ(r.GetList(16), &r.fpgaConfigRegister);
    EXPECT_EQ(r.GetList(-1), nullptr);
    EXPECT_EQ(r.GetList(17), nullptr);
    const tagRADAR_REGISTER_INFO& cr = r;
    // Kind 2 (chip configuration) times four plus chip 2 is 10.
    EXPECT_EQ(cr.GetList(10), &r.chipConfigRegister[2]);
    EXPECT_EQ(cr.GetList(99), nullptr);
}

// Compares bits because -0.0 == 0.0 would hide a lost sign, and 1e-310 is subnormal, so it would
// vanish if flushed to zero. NaN is unequal to itself and is checked with isnan.
TEST(RadarParameterRecord, PhaseItemsKeepEveryBit) {
    for (double v : {0.0, -0.0, 181.0, -49.97596359, 1e-310, double(INFINITY)}) {
        const double back = RadarParameter_ItemToPhase(RadarParameter_PhaseToItem(v));
        EXPECT_EQ(0, std::memcmp(&back, &v, sizeof v)) << v;
    }
    EXPECT_TRUE(std::isnan(RadarParameter_ItemToPhase(RadarParameter_PhaseToItem(NAN))));
}

TEST_F(RadarParameterInit, EveryFieldGetsItsDefault) {
    auto p = std::make_unique<tagRADARPARAMETER>();
    // Starts from a dirty record: on a fresh one, a field whose default is zero would pass even if
    // Init skipped it.
    Scramble(*p, 0xA5, 0x1000);
    ZOLT_Interface_RadarParameter_Init(p.get());

    auto e = std::make_unique<tagRADARPARAMETER>();
    BuildExpectedDefaults(*e, mHomeFolder + "/RadarData");

    EXPECT_EQ(p->fileReplayMode, 0);
    // Stops at the first non-zero character and so avoids one failure for each byte of the buffer.
    for (char c : p->configFilePath) ASSERT_EQ(c, 0);
    EXPECT_TRUE(SameBytes(p->protocolInfo, e->protocolInfo)) << "protocolInfo";
    EXPECT_TRUE(SameBytes(p->netDataInfo, e->netDataInfo)) << "netDataInfo";
    EXPECT_TRUE(SameBytes(p->peripheralDeviceInfo, e->peripheralDeviceInfo)) << "peripheralDeviceInfo";
    EXPECT_TRUE(SameBytes(p->dataSaveInfo, e->dataSaveInfo)) << "dataSaveInfo";
    EXPECT_TRUE(SameBytes(p->bgRemoveInfo, e->bgRemoveInfo)) << "bgRemoveInfo";
    EXPECT_TRUE(SameBytes(p->objectDetectInfo, e->objectDetectInfo)) << "objectDetectInfo";
    EXPECT_TRUE(SameBytes(p->gestureInfo, e->gestureInfo)) << "gestureInfo";
    EXPECT_TRUE(SameBytes(p->vitalSignInfo, e->vitalSignInfo)) << "vitalSignInfo";
    EXPECT_TRUE(SameBytes(p->calibrationInfo, e->calibrationInfo)) << "calibrationInfo";
    EXPECT_TRUE(SameBytes(p->extraWaveInfo, e->extraWaveInfo)) << "extraWaveInfo";
    EXPECT_TRUE(SameBytes(p->chipConfigInfo, e->chipConfigInfo)) << "chipConfigInfo";
    ExpectOstrelEqual(p->ostrelConfigInfo, e->ostrelConfigInfo);

    EXPECT_TRUE(p->ostrelConfigInfo.channelPhase.IsEmpty());
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k)
        EXPECT_EQ(p->registerInfo.GetList(k)->GetCount(), 0) << "list " << k;
}

TEST_F(RadarParameterInit, ChipSlotsAndWordsWhateverTheChipTypeHeld) {
    tagRADARPARAMETER p;
    Scramble(p, 0x3C, 0x2000);
    // Confirms the starting point, since the test means nothing unless a non-default chip type was
    // present before Init.
    ASSERT_EQ(p.chipConfigInfo.chipType, 5);
    ZOLT_Interface_RadarParameter_Init(&p);

    const tagRADAR_CHIPCONFIG_INFO& cc = p.chipConfigInfo;
    EXPECT_EQ(cc.chipType, 0);
    EXPECT_EQ(cc.sourceType, 1);
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(cc.TxPOutdBm[slot], 5.0) << slot;
        EXPECT_EQ(cc.RxGaindB[slot], 29.52) << slot;
        EXPECT_EQ(cc.TxChannelBit[slot], 1) << slot;
        EXPECT_EQ(cc.RxChannelBit[slot], 3) << slot;
    }
    for (int c = 0; c < 4; ++c)
        for (int w = 0; w < OSTREL_CHANNEL_REGISTER_COUNT; ++w)
            EXPECT_EQ(p.ostrelConfigInfo.channelRegister[c][w], kDefaultChannelBlock[w]) << c << "/" << w;
    EXPECT_EQ(p.ostrelConfigInfo.globalRegister[1], 0x8B08);
    EXPECT_EQ(p.ostrelConfigInfo.globalRegister[3], 0xFFFF);
    EXPECT_STREQ(p.netDataInfo.ServerAddr, "127.0.0.1");
    EXPECT_EQ(std::string(p.dataSaveInfo.dataPath), mHomeFolder + "/RadarData");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(cc._2DFFTPeakThreshold[i], g_QuilletD_Default_2DFFTPeakThreshold_Value[i]);
}

TEST(RadarParameterInitNull, NullRecordIsIgnored) {
    // There is no result to compare; the test passes if the call returns.
    ZOLT_Interface_RadarParameter_Init(nullptr);
    SUCCEED();
}

TEST(RadarParameterDataPath, FollowsHome) {
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    tagRADARPARAMETER p;
    {
        // The folder exists, but it is the text of HOME that matters: both added slashes have to
        // go before "/RadarData" is attached.
        ScopedHome home((folder + "//").c_str());
        ZOLT_Interface_RadarParameter_Init(&p);
        EXPECT_EQ(std::string(p.dataSaveInfo.dataPath), folder + "/RadarData") << "trailing separators are dropped";
    }
    {
        // Dropping the trailing slash of the root must not lead to "//RadarData".
        ScopedHome home("/");
        ZOLT_Interface_RadarParameter_Init(&p);
        EXPECT_STREQ(p.dataSaveInfo.dataPath, "/RadarData");
    }
    {
        // 249 + "/RadarData" is 259 characters: the longest that fits.
        const std::string longest = "/" + std::string(248, 'h');
        ScopedHome home(longest.c_str());
        ZOLT_Interface_RadarParameter_Init(&p);
        EXPECT_EQ(std::string(p.dataSaveInfo.dataPath), longest + "/RadarData");
        EXPECT_EQ(std::strlen(p.dataSaveInfo.dataPath), 259u);
    }
    {
        // One character more gives 250 + 10 = 260, which no longer fits with its terminator. Init
        // is then expected to fall back to the bare relative name and not to a path cut short.
        const std::string tooLong = "/" + std::string(249, 'h');
        ScopedHome home(tooLong.c_str());
        ZOLT_Interface_RadarParameter_Init(&p);
        EXPECT_STREQ(p.dataSaveInfo.dataPath, "RadarData");
    }
    rmdir(folder.c_str());
}

TEST(RadarParameterDataPath, WithoutHomeUsesThePasswordEntry) {
    std::string expected = "RadarData";
    struct passwd entry;
    struct passwd* found = nullptr;
    // Holds the strings that entry points to, so it must live until pw_dir has been copied.
    std::vector<char> buffer(65536);
    // getpwuid_r returns 0 with a null result when the user has no entry, so both have to be
    // tested. Without a usable folder the expectation stays at plain "RadarData".
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] != 0) {
        std::string dir = found->pw_dir;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        expected = (dir == "/" ? std::string() : dir) + "/RadarData";
    }
    tagRADARPARAMETER p;
    // An unset and an empty HOME must lead to the same fallback.
    for (const char* home : {static_cast<const char*>(nullptr), ""}) {
        ScopedHome scoped(home);
        ZOLT_Interface_RadarParameter_Init(&p);
        EXPECT_EQ(std::string(p.dataSaveInfo.dataPath), expected);
    }
}

TEST(RadarParameterCopy, DestinationEqualsSourceAndStaysIndependent) {
    auto source = std::make_unique<tagRADARPARAMETER>();
    auto destination = std::make_unique<tagRADARPARAMETER>();
    Scramble(*source, 0x5A, 0x10000);
    source->fileReplayMode = 1;
    // Scramble filled the buffer with 'x', so bytes behind this terminator are still non-zero. The
    // memcmp after the copy therefore requires the whole array to be copied, not just the string.
    std::strcpy(source->configFilePath, "/data/radar.ini");
    Scramble(*destination, 0x11, 0x90000);
    // The destination now has four phases against three in the source, so an item left over from
    // before the copy shows.
    destination->ostrelConfigInfo.channelPhase.AddData(RadarParameter_PhaseToItem(9.0), -1);

    ZOLT_Interface_RadarParameter_Copy(destination.get(), source.get());

    EXPECT_EQ(destination->fileReplayMode, 1);
    EXPECT_EQ(0, std::memcmp(destination->configFilePath, source->configFilePath, sizeof source->configFilePath));
    EXPECT_TRUE(SameBytes(destination->protocolInfo, source->protocolInfo));
    EXPECT_TRUE(SameBytes(destination->netDataInfo, source->netDataInfo));
    EXPECT_TRUE(SameBytes(destination->peripheralDeviceInfo, source->peripheralDeviceInfo));
    EXPECT_TRUE(SameBytes(destination->dataSaveInfo, source->dataSaveInfo));
    EXPECT_TRUE(SameBytes(destination->bgRemoveInfo, source->bgRemoveInfo));
    EXPECT_TRUE(SameBytes(destination->objectDetectInfo, source->objectDetectInfo));
    EXPECT_TRUE(SameBytes(destination->gestureInfo, source->gestureInfo));
    EXPECT_TRUE(SameBytes(destination->vitalSignInfo, source->vitalSignInfo));
    EXPECT_TRUE(SameBytes(destination->calibrationInfo, source->calibrationInfo));
    EXPECT_TRUE(SameBytes(destination->extraWaveInfo, source->extraWaveInfo));
    EXPECT_TRUE(SameBytes(destination->chipConfigInfo, source->chipConfigInfo));
    ExpectOstrelEqual(destination->ostrelConfigInfo, source->ostrelConfigInfo);
    EXPECT_EQ(Items(destination->ostrelConfigInfo.channelPhase), Items(source->ostrelConfigInfo.channelPhase));
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k)
        EXPECT_EQ(Items(*destination->registerInfo.GetList(k)), Items(*source->registerInfo.GetList(k))) << k;

    // Nothing is shared: changing or destroying the source leaves the copy alone.
    const std::vector<uint64_t> fpga = Items(destination->registerInfo.fpgaConfigRegister);
    const std::vector<uint64_t> phases = Items(destination->ostrelConfigInfo.channelPhase);
    source->registerInfo.fpgaConfigRegister.AddData(reinterpret_cast<const void*>(uint64_t(7)), 0);
    source->ostrelConfigInfo.channelPhase.DeleteAll();
    source->chipConfigInfo.chipCount = 3;
    // Destroys the source lists. If the copy had taken over their storage, the reads below would
    // touch released memory.
    source.reset();
    EXPECT_EQ(Items(destination->registerInfo.fpgaConfigRegister), fpga);
    EXPECT_EQ(Items(destination->ostrelConfigInfo.channelPhase), phases);
    EXPECT_NE(destination->chipConfigInfo.chipCount, 3);
}

// A copy that empties the destination before reading the source would lose its lists when both are
// the same record. The snapshots taken beforehand reveal that, and a null on either side must
// leave the other record as it was.
TEST(RadarParameterCopy, SelfAndNullCopiesChangeNothing) {
    tagRADARPARAMETER p;
    Scramble(p, 0x42, 0x7000);
    std::vector<std::vector<uint64_t>> before;
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k) before.push_back(Items(*p.registerInfo.GetList(k)));
    const std::vector<uint64_t> phases = Items(p.ostrelConfigInfo.channelPhase);

    ZOLT_Interface_RadarParameter_Copy(&p, &p);
    ZOLT_Interface_RadarParameter_Copy(&p, nullptr);
    ZOLT_Interface_RadarParameter_Copy(nullptr, &p);

    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k)
        EXPECT_EQ(Items(*p.registerInfo.GetList(k)), before[k]) << k;
    EXPECT_EQ(Items(p.ostrelConfigInfo.channelPhase), phases);
    // Scramble stores byte + 1 here, so 0x42 gives 0x43.
    EXPECT_EQ(p.ostrelConfigInfo.txRotation, 0x43);
    EXPECT_EQ(p.chipConfigInfo.chipType, 5);
}

TEST(RadarParameterCopy, DefaultsCopyOntoAFilledRecord) {
    tagRADARPARAMETER defaults;
    ZOLT_Interface_RadarParameter_Init(&defaults);
    tagRADARPARAMETER filled;
    Scramble(filled, 0x77, 0x3000);
    ZOLT_Interface_RadarParameter_Copy(&filled, &defaults);
    EXPECT_TRUE(SameBytes(filled.chipConfigInfo, defaults.chipConfigInfo));
    // Copying an empty list has to empty the destination; skipping it would leave the scrambled
    // items in place.
    EXPECT_TRUE(filled.ostrelConfigInfo.channelPhase.IsEmpty());
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k) EXPECT_TRUE(filled.registerInfo.GetList(k)->IsEmpty());
}

TEST(RadarParameterDataTypeName, WordsAndUnknown) {
    // The position in this table is the type number, so type 4 must give "2dfft_peak". The numbers
    // just outside, 8 and -1, give "Unknown".
    const char* const words[] = {"raw", "1dfft", "1dfft_padzero", "2dfft", "2dfft_peak", "has_raw", "has_rdm", "has_fft"};
    for (int type = 0; type < 8; ++type) EXPECT_STREQ(RadarParameter_GetDataTypeName(type), words[type]);
    EXPECT_STREQ(RadarParameter_GetDataTypeName(8), "Unknown");
    EXPECT_STREQ(RadarParameter_GetDataTypeName(-1), "Unknown");
}
