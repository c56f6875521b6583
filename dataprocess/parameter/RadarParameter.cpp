/*
 * Resets a radar parameter record to its defaults and copies one record into another, working
 * section by section. A plain section is handled as raw bytes: it is cleared or copied whole, and
 * a reset then writes the defaults that are not zero. The sections holding pointer lists cannot go
 * that way, so their fields and lists are handled one at a time. A field added to a plain section
 * is therefore copied without further work, while one added beside a list needs its own line in
 * both the reset and the copy.
 */
#include "dataprocess/parameter/RadarParameter.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "dataprocess/parameter/RadarEnumWords_internal.h"
#include "common/platform/home_folder_posix.h"

// Segments 0 to 2 hold 0, then the values fall from 12000 at index 3 in steps of about 1000 to
// 6000 at index 9 and stay there. A const at namespace scope is local to its source file by
// default; the extern declaration in the included header is what makes this one visible elsewhere.
const int g_QuilletD_Default_2DFFTPeakThreshold_Value[16] = {
    0, 0, 0, 12000, 10992, 10000, 8992, 8000, 6992, 6000, 6000, 6000, 6000, 6000, 6000, 6000,
};

namespace {

// Zeroes padding too, so two records with equal fields compare equal byte for byte.
template <typename Section>
void ZeroSection(Section& section) {
    // Stops the build for a section that owns a list, whose internal state a memset would
    // overwrite. The sections' default member initialisers make them non-trivial to construct but
    // still trivially copyable, so this is the property to test.
    static_assert(std::is_trivially_copyable_v<Section>, "plain sections only");
    std::memset(static_cast<void*>(&section), 0, sizeof section);
}

template <typename Section>
void CopySection(Section& destination, const Section& source) {
    static_assert(std::is_trivially_copyable_v<Section>, "plain sections only");
    // Padding travels along, so a copied section also matches its source byte for byte. The two
    // sections must not overlap.
    std::memcpy(static_cast<void*>(&destination), &source, sizeof destination);
}

// T is deduced from both the array and the value, so their types must match exactly: a double
// array needs 0.0, and a plain 0 does not compile.
template <typename T, size_t N>
void Fill(T (&array)[N], T value) {
    std::fill(array, array + N, value);
}

// Both arrays must have the same length N, so a size mismatch is a compile error and not an
// overrun.
template <typename T, size_t N>
void CopyArray(T (&destination)[N], const T (&source)[N]) {
    std::copy(source, source + N, destination);
}

template <size_t N>
void CopyText(char (&destination)[N], const char* text) {
    // strncpy writes at most N - 1 bytes and adds no terminator when the text fills them; the zero
    // set here in the last byte ends the string. A 32-byte ServerAddr thus keeps at most 31
    // characters and longer text is cut.
    std::memset(destination, 0, N);
    std::strncpy(destination, text, N - 1);
}

// "<home>/RadarData", or "RadarData" without a usable home or when it would not fit.
void SetDefaultDataPath(char (&dataPath)[260]) {
    // Trailing slashes go, so "/home/user//" becomes "/home/user". The loop stops at one
    // character, which keeps a root home as "/"; it has its own case below because appending would
    // give "//RadarData".
    std::string home = PlatformHomeFolder();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    std::string path = "RadarData";
    if (!home.empty()) {
        std::string candidate = home == "/" ? "/RadarData" : home + "/RadarData";
        // The limit is 259 characters plus the terminator. "/RadarData" adds 10, so a home of up
        // to 249 characters fits; a longer one falls back to the relative name, since a truncated
        // path would name a different folder.
        if (candidate.size() <= sizeof dataPath - 1) path = candidate;
    }
    CopyText(dataPath, path.c_str());
}

void InitProtocol(tagRADAR_PROTOCOL_INFO& s) {
    // Clearing comes first here and in the other plain sections, because it would wipe any default
    // written before it. Fields not named afterwards stay 0.
    ZeroSection(s);
    s.SupportVersion = 2;
    s.UpdateHWInfo = 1;
    s.SetDriverType = 1;
    s.WriteRegister = 1;
    s.WriteFPGARegister = 1;
    s.ConfigSysParam = 1;
}

void InitNetData(tagRADAR_NETDATA_INFO& s) {
    ZeroSection(s);
    CopyText(s.ServerAddr, "127.0.0.1");  // users set their board's address
    s.DataPort = 7;
    s.CmdPort = 9;
}

void InitPeripheralDevice(tagRADAR_PERIPHERALDEVICE_INFO& s) {
    ZeroSection(s);
    s.Baudrate = 256000;
    s.USBBus = -1;
    s.USBPort = -1;
    s.USBVID = 0x0483;
    s.USBPID = 0x5740;
    s.QTB_Baudrate = 9600;
}

void InitDataSave(tagRADAR_DATASAVE_INFO& s) {
    ZeroSection(s);
    s.dataSizeLimitMB = 500;
    SetDefaultDataPath(s.dataPath);
}

void InitBgRemove(tagRADAR_BGREMOVE_INFO& s) {
    // The enable flags keep the 0 from this call; only the tuning values below receive defaults.
    ZeroSection(s);
    s.BGStaticTimeMS = 2000;
    s.BGMixCoef = 0.005;
    s.BGClusterAlpha = 0.95;
    s.BGClusterBeta = 0.9;
    s.BGAccAvgCount = 32;
}

void InitObjectDetect(tagRADAR_OBJECTDETECT_INFO& s) {
    ZeroSection(s);
    s.rangeGateCount = 64;
    s.rangeGateMin = 5;
    s.rangeGateMax = 63;
    s.objectMinEnergy = 25.0;
    s.objectDetectType = RADAR_OBJECT_DETECT_RVA;
    // 0 is itself a possible index, so the cleared entries must be overwritten with -1 to stay
    // distinguishable from it.
    Fill(s.horzAngleRxIndex, -1);
    Fill(s.vertAngleRxIndex, -1);
    s.MOD_ObjectAreaRadius = 0.5;
    s.MOD_TrackMaxDistance = 0.5;
    s.MPT_InterpolationRate = 1;
    s.MPT_Threshold = 0.02;
    s.MPT_DetectFrameRate = 4;
    s.MPT_DisappearCount = 15;
    s.MTT_Version = 1;
    s.MTT_UsbOutputMode = 1;
    s.MTT_RdmRoiRidxMin = 2;
    s.MTT_RdmRoiRidxMax = 31;
    s.MTT_TrackEnergyThd = 15;
    s.MTT_PhaseCalcRe = 246;
    s.MTT_PhaseCalcIm = -66;
    s.MTT_RangeResolution = 125;
    s.MTT_RoiAngleMax = 960;
}

void InitGesture(tagRADAR_GESTURE_INFO& s) {
    ZeroSection(s);
    s.moveWinLen = 12;
    s.UD_SpeedMin = 0.4;
}

void InitVitalSign(tagRADAR_VITALSIGN_INFO& s) {
    ZeroSection(s);
    s.version = RADAR_VITALSIGN_0A;
}

void InitCalibration(tagRADAR_CALIBRATION_INFO& s) {
    ZeroSection(s);
    s.SaturateThreshold = 23000;
    s.antennaSpace = 6.25;
    // A scale left at 0 would cancel whatever it multiplies; 1.0 leaves it unchanged.
    s.horzAngleScale = 1.0;
    s.vertAngleScale = 1.0;
    s.PDCodeOffset = 849.800335758;
    s.PDCodeCoefA0 = 11.613174602;
    s.PDCodeCoefA1 = 0.227337469;
    s.PDCodeCoefA2 = 0.001417109;
    s.PDTempCompensate = 1;
    s.PDTempOffset = 44.942;
    s.PDTempCoefA0 = -0.24681068;
    s.PDTempCoefA1 = -2.226300035;
    s.PDTempCoefA2 = 0.001318509;
    Fill(s.remapRxIndex, -1);
}

// ZeroSection would not compile here because of the channelPhase list, so each field is reset
// explicitly and padding is left as it was.
void InitOstrel(tagRADAR_OSTREL_CONFIG_INFO& s) {
    s.useOstrel = 0;
    s.txRotation = 0;
    Fill(s.channelEnable, 1);
    Fill(s.txGain, 0.0);
    Fill(s.phase, 0.0);
    // The register words are derived from the three arrays filled above, so this call has to come
    // after them. Changing those defaults changes the words too.
    OstrelTable_GetRegisterInfo(0, s.channelEnable, s.txGain, s.phase, s.channelRegister, s.globalRegister);
    s.phaseShiftEnable = 0;
    s.channelPhase.DeleteAll();
}

void InitExtraWave(tagRADAR_EXTRA_WAVE_INFO& s) {
    ZeroSection(s);
    s.frameAlternate = 1;
    // The same 23.5 to 27.5 GHz as idleFreq and topFreq in InitChipConfig, set in all four slots
    // although extraWaveCount stays 0.
    Fill(s.extraIdleFreq, 23.5e9);
    Fill(s.extraTopFreq, 27.5e9);
    s.dataProcessWaveIndex = -1;
}

void InitChipConfig(tagRADAR_CHIPCONFIG_INFO& s) {
    ZeroSection(s);
    s.chipAddrSupport = 1;
    s.chipAddr[0] = 0x20;
    s.chipAddr[1] = 0x22;
    s.chipAddr[2] = 0x21;
    s.chipAddr[3] = 0x23;
    s.registerBitType = RADAR_REGISTER_A8_D16;
    s.fpgaRegisterBitType = RADAR_REGISTER_A16_D16;
    s.samplesPerSecond = 2500000;
    s.sourceType = RADAR_SOURCE_TTY;
    s.chipType = RADAR_CHIP_SENSOR_GEN1;
    s.driverType = RADAR_DRIVER_TRANSFER;
    s.waveType = RADAR_WAVE_SAW_CW;
    s.dataType = RADAR_DATA_1DFFT;
    s.dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
    s.configInterface = RADAR_CONFIG_IIC;
    // One chip is counted, yet all four addresses and per-chip settings are filled, so a higher
    // count, up to 4, finds defaults in its slots.
    s.chipCount = 1;
    s.TxUseTDM = 1;
    s.enableLowPower = 1;
    s.SPIClockDiv = 3;
    s.UARTBaudrate = 115200;
    s.idleFreq = 23.5e9;
    s.topFreq = 27.5e9;
    // The per-chip defaults of chip type 0, which was just chosen, in every slot.
    Fill(s.TxChannelBit, 1);
    Fill(s.RxChannelBit, 3);
    Fill(s.TxPOutdBm, 5.0);
    Fill(s.RxGaindB, 29.52);
    // Derived values keep these literals: Init does not recompute them.
    s.samplesPerChirp = 64;
    s.bytesPerFrame = 16896;
    // The timing literals have to agree by hand: 32 chirps per frame at 1000 chirps per second
    // last 32 ms, which is the 32000.0 in frameTimeUS.
    s.chirpsPerSecond = 1000;
    s.chirpsPerFrame = 32;
    s.chirpStartTimeUS = 20.0;
    s.chirpUpTimeUS = 420.0;
    s.chirpDownTimeUS = 150.0;
    s.chirpStopTimeUS = 407.0;
    s.framePreTimeUS = 20.0;
    s.frameNOPTimeUS = 76.0;
    s.frame2PDTimeUS = 22.0;
    s.frameTimeUS = 32000.0;
    s.DSRate = 1;
    s.rawSampleOffset = 60;
    s.rawSampleRate = 4;
    s.rawSampleSize = 256;
    s._1DFFTScaleEnable = 1;
    s._1DFFTWindowType = 1;
    s._1DFFTInputMagnification = 1;
    s._1DFFTCalcSize = 256;
    // 64 columns by 32 rows repeat samplesPerChirp and chirpsPerFrame above; change them together.
    s._1DFFTOutputCols = 64;
    s._1DFFTOutputRows = 32;
    s._2DFFTScaleEnable = 1;
    s._2DFFTWindowType = 1;
    s._2DFFTCalcSize = 16;
    s._2DFFTOutputCols = 64;
    s._2DFFTOutputRows = 16;
    s._2DFFTPeakDetectGateMin = 3;
    s._2DFFTPeakDetectGateMax = 30;
    s._2DFFTPeakDetectVelocityMin = 8;
    s._2DFFTPeakDetectVelocityMax = 23;
    s._2DFFTPeakActiveFrameCount = 2;
    s._2DFFTPeakInactiveFrameCount = 16;
    CopyArray(s._2DFFTPeakThreshold, g_QuilletD_Default_2DFFTPeakThreshold_Value);
    s.IIREnable = 1;
    s.IIRCoef = 5;
    s.AdcOvfDetectEnable = 1;
    s.AdcOvfDetectThreshold = 4;
    s._1DFFTWinCoefSize = 128;
    s.CFarCoef1Index = 3;
    s.CFarCoef2Index = 5;
    s.CFarCoef1Value = 8;
    s.CFarCoef2Value = 6;
    s.CFarCoef3Value = 4;
    s.chirpUpDownStepWidth = 1;
    s.ModCalibrationDelayTimeMS = 130;
}

}  // namespace

// The record must already be constructed, because its lists are emptied through their own methods.
// It may be in use already: a repeated call discards earlier settings and list items.
void ZOLT_Interface_RadarParameter_Init(tagRADARPARAMETER* parameter) {
    if (parameter == nullptr) return;
    tagRADARPARAMETER& p = *parameter;
    p.fileReplayMode = 0;
    std::memset(p.configFilePath, 0, sizeof p.configFilePath);
    InitProtocol(p.protocolInfo);
    InitNetData(p.netDataInfo);
    InitPeripheralDevice(p.peripheralDeviceInfo);
    InitDataSave(p.dataSaveInfo);
    InitBgRemove(p.bgRemoveInfo);
    InitObjectDetect(p.objectDetectInfo);
    InitGesture(p.gestureInfo);
    InitVitalSign(p.vitalSignInfo);
    InitCalibration(p.calibrationInfo);
    InitOstrel(p.ostrelConfigInfo);
    InitExtraWave(p.extraWaveInfo);
    InitChipConfig(p.chipConfigInfo);
    // GetList gives null only outside 0 to 16, which this loop never reaches, so the result is
    // used unchecked.
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k) p.registerInfo.GetList(k)->DeleteAll();
}

void ZOLT_Interface_RadarParameter_Copy(tagRADARPARAMETER* destination, tagRADARPARAMETER* source) {
    // A copy into itself would empty every list before reading it.
    if (destination == nullptr || source == nullptr || destination == source) return;
    tagRADARPARAMETER& d = *destination;
    tagRADARPARAMETER& s = *source;
    d.fileReplayMode = s.fileReplayMode;
    CopyArray(d.configFilePath, s.configFilePath);
    CopySection(d.protocolInfo, s.protocolInfo);
    CopySection(d.netDataInfo, s.netDataInfo);
    CopySection(d.peripheralDeviceInfo, s.peripheralDeviceInfo);
    CopySection(d.dataSaveInfo, s.dataSaveInfo);
    CopySection(d.bgRemoveInfo, s.bgRemoveInfo);
    CopySection(d.objectDetectInfo, s.objectDetectInfo);
    CopySection(d.gestureInfo, s.gestureInfo);
    CopySection(d.vitalSignInfo, s.vitalSignInfo);
    CopySection(d.calibrationInfo, s.calibrationInfo);

    // Copying this section as bytes would duplicate the list's internal pointers and leave both
    // records holding the same nodes.
    tagRADAR_OSTREL_CONFIG_INFO& dOstrel = d.ostrelConfigInfo;
    tagRADAR_OSTREL_CONFIG_INFO& sOstrel = s.ostrelConfigInfo;
    dOstrel.useOstrel = sOstrel.useOstrel;
    dOstrel.txRotation = sOstrel.txRotation;
    CopyArray(dOstrel.channelEnable, sOstrel.channelEnable);
    CopyArray(dOstrel.txGain, sOstrel.txGain);
    CopyArray(dOstrel.phase, sOstrel.phase);
    // The rows are arrays themselves and cannot be assigned by std::copy, so each channel's row is
    // copied separately.
    for (int c = 0; c < OSTREL_CHANNEL_COUNT; ++c) CopyArray(dOstrel.channelRegister[c], sOstrel.channelRegister[c]);
    CopyArray(dOstrel.globalRegister, sOstrel.globalRegister);
    dOstrel.phaseShiftEnable = sOstrel.phaseShiftEnable;

    CopySection(d.extraWaveInfo, s.extraWaveInfo);
    CopySection(d.chipConfigInfo, s.chipConfigInfo);

    // Phases and register items are stored in the pointer slots themselves, so copying the slot
    // values copies the data and there is nothing behind them to duplicate.
    dOstrel.channelPhase.CopyPtrCtrl(&sOstrel.channelPhase);
    for (int k = 0; k < tagRADAR_REGISTER_INFO::LIST_COUNT; ++k)
        d.registerInfo.GetList(k)->CopyPtrCtrl(s.registerInfo.GetList(k));
}

// No range check is needed before the call: the word table lookup also answers numbers that have
// no word.
const char* RadarParameter_GetDataTypeName(int dataType) {
    return RadarEnum_ValueToWord(gRadarDataTypeWords, dataType);
}
