/*
 * Fills a radar record with ready-made settings for a given board. Each exported function pairs a
 * constant row with its packed arguments and hands both to Apply, which starts from Init, runs the
 * row's field function, lays chip type, gain slots, frequencies and chip count over it, and ends
 * with the row's late hook and the derived timing. The order matters: the gain lookup needs the
 * final chip type, the hooks read what the arguments chose, and the timing update reads the result
 * of the earlier steps. Field functions may build on one another, and what they leave alone keeps
 * its Init value.
 */
#include "dataprocess/parameter/RadarDefaultProfile.h"

#include <algorithm>
#include <cstdint>

#include "dataprocess/parameter/RadarChannelCount.h"
#include "dataprocess/parameter/RadarDataRate.h"
#include "dataprocess/parameter/RadarGainTable.h"

namespace {
// Both markers share slotChipType with real chip types, so they must stay distinct from those.
constexpr int kNoChipTypeSlots = -1;
constexpr int kArgumentChipType = -2;

// Describes one board profile. What fields sets may still be overridden by the arguments, so a
// value that depends on them belongs in afterArguments. With updateSampleSpeed off, the derived
// timing and sizes stay as the earlier steps left them.
struct tagPROFILE_ROW {
    void (*fields)(tagRADARPARAMETER& p);
    // Chip type whose default Tx power and Rx gain fill all 4 slots after the fields:
    // kNoChipTypeSlots for profiles that keep the slots the fields leave, kArgumentChipType for
    // profiles whose chip type is an argument.
    int slotChipType;
    void (*afterArguments)(tagRADARPARAMETER& p);  // may be null
    bool updateSampleSpeed;
};

// Holds what the caller passed. Frequencies are in MHz, and 0 or less means that the profile's own
// is kept; chip count and chip type have flags instead, since whatever integer is given for them
// is stored as it is.
struct tagPROFILE_ARGUMENTS {
    int idle = 0;
    int top = 0;
    bool hasChipCount = false;
    int chipCount = 0;
    bool hasChipType = false;
    int chipType = 0;
};

// T is deduced from both the array and the value, so the two must match exactly: a double array
// needs 0.0, as a plain 0 does not compile.
template <typename T, size_t N>
void SetAll(T (&array)[N], T value) {
    std::fill(array, array + N, value);
}

void SetChipAddr(tagRADAR_CHIPCONFIG_INFO& c, uint16_t a0, uint16_t a1, uint16_t a2, uint16_t a3) {
    c.chipAddr[0] = a0;
    c.chipAddr[1] = a1;
    c.chipAddr[2] = a2;
    c.chipAddr[3] = a3;
}

// Touches the 2D sizes only. The profiles that change chirpsPerFrame do not use it and set 2D
// sizes of their own.
void Doppler32(tagRADAR_CHIPCONFIG_INFO& c) {
    c._2DFFTCalcSize = 32;
    c._2DFFTOutputCols = 32;
    c._2DFFTOutputRows = 32;
}

// Shared base of the three QuilletE profiles. It sets no chip type, which comes in as an argument,
// and no gains, which Apply looks up for that type.
void QuilletEBoard(tagRADAR_CHIPCONFIG_INFO& c) {
    c.registerAutoBootupEnable = 1;
    c.newDataFormat = 1;
    c.chirpStopTimeUS = 410.0;
    Doppler32(c);
}

// With raw data over ADC_IO, CalcChirpTranferTime gives 0 for both rate and time, whatever the SPI
// divider.
void DevkxFields(tagRADARPARAMETER& p) {
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    c.sourceType = RADAR_SOURCE_DEVKX2;
    c.dataType = RADAR_DATA_RAW;
    c.dspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
    Doppler32(c);
}

// Runs after the arguments because it depends on the chip count. With exactly 2 chips the mapping
// starts 1 0 2 3, the first two indexes swapped, and later entries are untouched; for other counts
// the Init mapping stays.
void DevkxRemap(tagRADARPARAMETER& p) {
    if (p.chipConfigInfo.chipCount != 2) return;
    tagRADAR_CALIBRATION_INFO& cal = p.calibrationInfo;
    cal.RxNeedRemap = 1;
    cal.remapRxIndex[0] = 1;
    cal.remapRxIndex[1] = 0;
    cal.remapRxIndex[2] = 2;
    cal.remapRxIndex[3] = 3;
}

void Dpk2204Fields(tagRADARPARAMETER& p) {
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    SetAll(c.RxChannelBit, 1);
    // CalcDataSize divides by this: a 1D FFT frame of 66048 bytes at a DSRate of 1 comes down to
    // 4128 at 16.
    c.DSRate = 16;
    Doppler32(c);
}

// The caller gives no frequencies, so those set here are final, 215 MHz apart. With peak data the
// frame size depends on the channels or chips, bistData and the header, not on the FFT sizes or
// the chirp count.
void ZyphdTr05Fields(tagRADARPARAMETER& p) {
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    c.dataType = RADAR_DATA_2DFFT_PEAK;
    c.idleFreq = 24.025e9;
    c.topFreq = 24.24e9;
    SetAll(c.RxChannelBit, 1);
    c.chirpUpTimeUS = 220.0;
    c.chirpDownTimeUS = 60.0;
    c.chirpStopTimeUS = 40.0;
    c.frameNOPTimeUS = 70000.0;
    c.rawSampleOffset = 100;
    c.rawSampleRate = 2;
    c._1DFFTOutputCols = 8;
    Doppler32(c);
}

void Zyphd340ProFields(tagRADARPARAMETER& p) {
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    c.idleFreq = 24.025e9;
    c.topFreq = 24.24e9;
    SetAll(c.RxChannelBit, 1);
    // _1DFFTOutputRows below is 64 as well. The other profiles that set both fields also keep them
    // equal, so change the two together.
    c.chirpsPerFrame = 64;
    c.chirpUpTimeUS = 220.0;
    c.chirpDownTimeUS = 60.0;
    c.chirpStopTimeUS = 60.0;
    c.frameNOPTimeUS = 77000.0;
    c.rawSampleOffset = 100;
    c.rawSampleRate = 2;
    c._1DFFTOutputCols = 8;
    c._1DFFTOutputRows = 64;
    c._2DFFTCalcSize = 64;
    c._2DFFTOutputCols = 16;
    c._2DFFTOutputRows = 64;
}

void AdSocUartFields(tagRADARPARAMETER& p) {
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    c.sourceType = RADAR_SOURCE_USB_ADAPTER;
    // With UART output LinkRate uses the baud rate alone, 500000 / 1e6 = 0.5 Mbit/s, and
    // SPIClockDiv has no effect on the transfer time.
    c.dspOutputType = RADAR_DSP_OUTPUT_DSP_UART;
    c.UARTBaudrate = 500000;
    SetAll(c.RxChannelBit, 1);
    c.chirpsPerFrame = 16;
    c.chirpStopTimeUS = 4000.0;
    c.rawSampleOffset = 100;
    c._1DFFTOutputCols = 32;
    c._1DFFTOutputRows = 16;
    // The 2D calculation size and output rows are not set in this profile and stay as Init leaves
    // them.
    c._2DFFTOutputCols = 16;
}

void Zyphq318sFields(tagRADARPARAMETER& p) {
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    // For chips outside the Sarvo and Vorn types a divider of 5 makes the SPI rate in LinkRate 50
    // / 5 = 10 Mbit/s.
    c.SPIClockDiv = 5;
    c.idleFreq = 24.005e9;
    c.topFreq = 24.245e9;
    c.chirpUpTimeUS = 240.0;
    c.chirpDownTimeUS = 60.0;
    c.chirpStopTimeUS = 450.0;
    // Pre and NOP time count once per frame, not per chirp: together they add 75100 us to the
    // chirp periods.
    c.framePreTimeUS = 100.0;
    c.frameNOPTimeUS = 75000.0;
    c.rawSampleOffset = 100;
    c.rawSampleRate = 2;
    c._1DFFTOutputCols = 13;
    Doppler32(c);
}

// The exported function takes no frequencies, so the two set here stand; the QuilletE variant of
// this board does take them.
void Evbrt8Fields(tagRADARPARAMETER& p) {
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    c.idleFreq = 24.015e9;
    c.topFreq = 24.245e9;
    c.rawSampleOffset = 100;
    Doppler32(c);
}

void Evblm04Fields(tagRADARPARAMETER& p) {
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    // These gains survive because the row is marked kNoChipTypeSlots; with a chip type there,
    // Apply would overwrite all four slots.
    SetAll(c.TxPOutdBm, 3.5);
    SetAll(c.RxGaindB, 27.43);
    Doppler32(c);
}

void Devqr2ChipMptFields(tagRADARPARAMETER& p) {
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    // Stays 2, as the exported function passes no chip count.
    c.chipCount = 2;
    c.idleFreq = 24.0e9;
    c.topFreq = 24.25e9;
    c.chirpsPerFrame = 128;
    c.chirpDownTimeUS = 140.0;
    c.chirpStopTimeUS = 200.0;
    c.framePreTimeUS = 400.0;
    c.frameNOPTimeUS = 45.0;
    c.rawSampleOffset = 70;
    c._1DFFTOutputCols = 8;
    c._1DFFTOutputRows = 128;
    c._2DFFTCalcSize = 128;
    c._2DFFTOutputCols = 8;
    c._2DFFTOutputRows = 128;
}

// Leaves DSRate to DevqrDSRate, which needs the caller's chip count.
void DevqrFields(tagRADARPARAMETER& p) {
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    p.calibrationInfo.antennaSpace = 2.5;
    c.chirpStopTimeUS = 377.0;
    c.framePreTimeUS = 980.0;
    c.enableHWAdcReset = 1;
    Doppler32(c);
}

// One down-sampling step per pair of Rx channels of all chips.
void DevqrDSRate(tagRADARPARAMETER& p) {
    // Widened before multiplying, so a large chip count does not overflow. 2 Rx per chip and 4
    // chips give 4; one Rx and one chip give 0 after the integer division, which is raised to 1.
    // The result has to be in place before the sample speed update, which divides by DSRate.
    const int64_t rate =
        static_cast<int64_t>(RadarParameter_GetRxChannelCountPerChip(&p)) * p.chipConfigInfo.chipCount / 2;
    p.chipConfigInfo.DSRate = rate <= 0 ? 1 : static_cast<int>(std::min<int64_t>(rate, INT32_MAX));
}

// Puts the same source, data type and output as DevkxFields on top of the QuilletE base; Apply
// adds the chip type and its gains later.
void QuilletEDevkxFields(tagRADARPARAMETER& p) {
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    QuilletEBoard(c);
    c.sourceType = RADAR_SOURCE_DEVKX2;
    c.dataType = RADAR_DATA_RAW;
    c.dspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
    c.SPIClockDiv = 2;
}

// Sets the same fields as the EVBRT8 variant plus the SPI divider; source and data type stay as
// Init leaves them.
void QuilletEDevqrFields(tagRADARPARAMETER& p) {
    QuilletEBoard(p.chipConfigInfo);
    p.chipConfigInfo.SPIClockDiv = 2;
}

void QuilletEEvbrt8Fields(tagRADARPARAMETER& p) { QuilletEBoard(p.chipConfigInfo); }

// The 32-bit register words of the system-on-chip families.
void SocRegisterWidths(tagRADAR_CHIPCONFIG_INFO& c) {
    c.registerBitType = RADAR_REGISTER_A32_D32;
    c.fpgaRegisterBitType = RADAR_REGISTER_A32_D32;
}

// Base of both VornIV profiles. Each of them adds the data type, and _1DFFTOutputCols keeps its
// Init value unless they change it.
void VornIVFields(tagRADARPARAMETER& p) {
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    p.protocolInfo.SetDriverType = 0;
    p.calibrationInfo.antennaSpace = 2.5;
    SetChipAddr(c, 0x3A, 0x3B, 0x3C, 0x3D);
    SocRegisterWidths(c);
    c.chipType = RADAR_CHIP_SENSOR_VORNIV;
    // LinkRate gives 600 / 20 = 30 Mbit/s on SPI for this chip type.
    c.SPIClockDiv = 20;
    SetAll(c.RxChannelBit, 7);
    c.chirpsPerFrame = 64;
    c.chirpUpTimeUS = 220.0;
    c.chirpStopTimeUS = 579.0;
    c.framePreTimeUS = 1000.0;
    c.frameNOPTimeUS = 1000.0;
    c.rawSampleOffset = 1000;
    c.rawSampleRate = 40;
    c._1DFFTScaleEnable = 0;
    c._1DFFTOutputRows = 64;
    c._2DFFTScaleEnable = 0;
    c._2DFFTCalcSize = 64;
    c._2DFFTOutputCols = 32;
    c._2DFFTOutputRows = 64;
}

void VornIVDevkxRawFields(tagRADARPARAMETER& p) {
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    VornIVFields(p);
    c.sourceType = RADAR_SOURCE_DEVKX2;
    c.dataType = RADAR_DATA_RAW;
    c.dspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
    c._1DFFTOutputCols = 256;
}

// For this data type and chip type the frame size follows from _1DFFTOutputCols and the 64 chirps,
// with no factor for the Rx channels.
void VornIVHasFftFields(tagRADARPARAMETER& p) {
    VornIVFields(p);
    p.chipConfigInfo.dataType = RADAR_DATA_HAS_FFT;
}

// Chips 2 and 3 keep the Init slots.
void VornVTestFields(tagRADARPARAMETER& p) {
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    p.protocolInfo.SetDriverType = 0;
    SetChipAddr(c, 0x20, 0x21, 0x22, 0x23);
    SocRegisterWidths(c);
    c.chipType = RADAR_CHIP_SENSOR_VORNV;
    c.dataType = RADAR_DATA_RAW;
    // Fixed here, as the exported function has no chip count argument.
    c.chipCount = 2;
    c.SPIClockDiv = 2;
    // Slots 0 and 1 hold different masks, power and gain, so the row must stay marked
    // kNoChipTypeSlots: a lookup by chip type would make the four power slots equal, and the four
    // gain slots too.
    c.TxChannelBit[0] = 1;
    c.TxChannelBit[1] = 7;
    c.TxPOutdBm[0] = 9.4;
    c.TxPOutdBm[1] = 12.0;
    c.RxGaindB[0] = 28.4;
    c.RxGaindB[1] = 31.9;
    c.chirpStopTimeUS = 410.0;
    Doppler32(c);
}

// Base of the three Sarvo profiles. It sets neither gains nor frequencies: Apply looks the gains
// up by chip type, and the frequencies come from the caller or Init.
void SarvoRawFields(tagRADARPARAMETER& p) {
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    p.protocolInfo.SetDriverType = 0;
    p.extraWaveInfo.frameAlternate = 0;
    SetChipAddr(c, 0x3A, 0x3B, 0x3C, 0x3D);
    SocRegisterWidths(c);
    c.chipType = RADAR_CHIP_SENSOR_SARVO;
    c.dataType = RADAR_DATA_HAS_RAW;
    // LinkRate gives 1000 / 20 = 50 Mbit/s on SPI for this chip type.
    c.SPIClockDiv = 20;
    SetAll(c.RxChannelBit, 15);
    c.chirpsPerFrame = 128;
    c.chirpUpTimeUS = 22.0;
    c.chirpDownTimeUS = 15.0;
    // Up, down and stop time make 22 + 15 + 943 = 980 us per chirp, before chirpStartTimeUS is
    // added.
    c.chirpStopTimeUS = 943.0;
    c.framePreTimeUS = 1000.0;
    c.frameNOPTimeUS = 1000.0;
    c.rawSampleOffset = 1030;
    c._1DFFTScaleEnable = 0;
    c._1DFFTOutputCols = 128;
    c._1DFFTOutputRows = 128;
    c._2DFFTScaleEnable = 0;
    c._2DFFTCalcSize = 8;
    c._2DFFTOutputCols = 128;
    c._2DFFTOutputRows = 8;
}

void SarvoFftFields(tagRADARPARAMETER& p) {
    SarvoRawFields(p);
    // Replaces the data type SarvoRawFields has just set, so it must follow that call. With 4
    // enabled channels, no header and a DSRate of 1 a frame is 4 x 130 x 4 x 128 = 266240 bytes.
    p.chipConfigInfo.dataType = RADAR_DATA_HAS_FFT;
}

void SarvoOstrelFields(tagRADARPARAMETER& p) {
    SarvoRawFields(p);
    tagRADAR_OSTREL_CONFIG_INFO& o = p.ostrelConfigInfo;
    o.useOstrel = 1;
    o.txRotation = 1;
    SetAll(o.channelEnable, 1);
    SetAll(o.txGain, 21.0);
    SetAll(o.phase, 0.0);
    p.chipConfigInfo.TxUseTDM = 0;
    // Takes the enable, gain and phase arrays, so they must be filled before this call.
    OstrelTable_GetRegisterInfo(1, o.channelEnable, o.txGain, o.phase, o.channelRegister, o.globalRegister);
}

// The extra waves follow the frequencies the arguments chose.
void SarvoExtraWaves(tagRADARPARAMETER& p) {
    SetAll(p.extraWaveInfo.extraIdleFreq, p.chipConfigInfo.idleFreq);
    SetAll(p.extraWaveInfo.extraTopFreq, p.chipConfigInfo.topFreq);
}

void TrevisFields(tagRADARPARAMETER& p) {
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    // Switches off UpdateHWInfo and ConfigSysParam as well, which the Vorn and Sarvo profiles
    // leave at their Init values.
    p.protocolInfo.UpdateHWInfo = 0;
    p.protocolInfo.SetDriverType = 0;
    p.protocolInfo.ConfigSysParam = 0;
    SetChipAddr(c, 0x3A, 0x3B, 0x3C, 0x3D);
    SocRegisterWidths(c);
    c.sourceType = RADAR_SOURCE_DEVKX2;
    c.chipType = RADAR_CHIP_SENSOR_TREVIS;
    c.dataType = RADAR_DATA_RAW;
    c.dspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
    c.bistData = 1;
    SetAll(c.RxChannelBit, 1);
    // Chip type 7 has no gain table.
    SetAll(c.TxPOutdBm, 0.0);
    SetAll(c.RxGaindB, 0.0);
    // Written here, equal to rawSampleSize, because the row of this profile skips the sample speed
    // update that would otherwise derive it. Keep the two the same when changing either.
    c.samplesPerChirp = 2048;
    c.chirpsPerFrame = 1;
    c.framePreTimeUS = 1000.0;
    c.frameNOPTimeUS = 1000.0;
    c.rawSampleOffset = 1000;
    c.rawSampleRate = 80;
    c.rawSampleSize = 2048;
    c._1DFFTOutputCols = 256;
    c._1DFFTOutputRows = 1;
    c._2DFFTCalcSize = 1;
    c._2DFFTOutputCols = 32;
    c._2DFFTOutputRows = 1;
}

// Only the source type and the 2D sizes differ from Init before the frequencies are applied.
void Vo7020Fields(tagRADARPARAMETER& p) {
    p.chipConfigInfo.sourceType = RADAR_SOURCE_DEVKX4;
    Doppler32(p.chipConfigInfo);
}

// Each row gives the field function, the chip type for the gain slots, the late hook and the
// sample speed switch. Trevis alone skips the sample speed update.
const tagPROFILE_ROW kDevkx = {DevkxFields, kNoChipTypeSlots, DevkxRemap, true};
const tagPROFILE_ROW kDpk2204Ref = {Dpk2204Fields, kNoChipTypeSlots, nullptr, true};
const tagPROFILE_ROW kZyphdTr05 = {ZyphdTr05Fields, kNoChipTypeSlots, nullptr, true};
const tagPROFILE_ROW kZyphd340Pro = {Zyphd340ProFields, kNoChipTypeSlots, nullptr, true};
const tagPROFILE_ROW kAdSocUart = {AdSocUartFields, kNoChipTypeSlots, nullptr, true};
const tagPROFILE_ROW kZyphq318s = {Zyphq318sFields, kNoChipTypeSlots, nullptr, true};
const tagPROFILE_ROW kEvbrt8 = {Evbrt8Fields, kNoChipTypeSlots, nullptr, true};
const tagPROFILE_ROW kEvblm04 = {Evblm04Fields, kNoChipTypeSlots, nullptr, true};
const tagPROFILE_ROW kDevqr2ChipMpt = {Devqr2ChipMptFields, kNoChipTypeSlots, nullptr, true};
const tagPROFILE_ROW kDevqr = {DevqrFields, kNoChipTypeSlots, DevqrDSRate, true};
// The QuilletE rows look the gains up for the caller's chip type, not for one fixed in the row.
const tagPROFILE_ROW kQuilletEDevkx = {QuilletEDevkxFields, kArgumentChipType, nullptr, true};
const tagPROFILE_ROW kQuilletEDevqr = {QuilletEDevqrFields, kArgumentChipType, nullptr, true};
const tagPROFILE_ROW kQuilletEEvbrt8 = {QuilletEEvbrt8Fields, kArgumentChipType, nullptr, true};
// The chip type is named both here and in VornIVFields: this one picks the gains, the other is
// stored in the record. The Sarvo rows repeat theirs in the same way.
const tagPROFILE_ROW kVornIVDevkxRaw = {VornIVDevkxRawFields, RADAR_CHIP_SENSOR_VORNIV, nullptr, true};
const tagPROFILE_ROW kVornIVHasFft = {VornIVHasFftFields, RADAR_CHIP_SENSOR_VORNIV, nullptr, true};
const tagPROFILE_ROW kVornVTest = {VornVTestFields, kNoChipTypeSlots, nullptr, true};
const tagPROFILE_ROW kSarvoRaw = {SarvoRawFields, RADAR_CHIP_SENSOR_SARVO, SarvoExtraWaves, true};
const tagPROFILE_ROW kSarvoFft = {SarvoFftFields, RADAR_CHIP_SENSOR_SARVO, SarvoExtraWaves, true};
const tagPROFILE_ROW kSarvoOstrel = {SarvoOstrelFields, RADAR_CHIP_SENSOR_SARVO, SarvoExtraWaves, true};
const tagPROFILE_ROW kTrevisDevkxRaw = {TrevisFields, kNoChipTypeSlots, nullptr, false};
const tagPROFILE_ROW kQuilletDVo7020 = {Vo7020Fields, kNoChipTypeSlots, nullptr, true};

void Apply(tagRADARPARAMETER* parameter, const tagPROFILE_ROW& row, const tagPROFILE_ARGUMENTS& arguments) {
    if (parameter == nullptr) return;
    tagRADARPARAMETER& p = *parameter;
    tagRADAR_CHIPCONFIG_INFO& c = p.chipConfigInfo;
    // Has to come before the row, whose field function sets only the values that differ from the
    // defaults.
    ZOLT_Interface_RadarParameter_Init(&p);
    row.fields(p);
    // Comes before the gain lookup, which reads c.chipType for rows marked kArgumentChipType.
    if (arguments.hasChipType) c.chipType = arguments.chipType;
    if (row.slotChipType != kNoChipTypeSlots) {
        const int chipType = row.slotChipType == kArgumentChipType ? c.chipType : row.slotChipType;
        SetAll(c.TxPOutdBm, GetDefaultTxGainPOutdBm(chipType));
        SetAll(c.RxGaindB, GetDefaultRxGainGaindB(chipType));
    }
    // MHz to Hz: 24025 becomes 24.025e9. 0 or a negative value keeps the frequency from the row or
    // Init, for each of the two on its own.
    if (arguments.idle > 0) c.idleFreq = arguments.idle * 1e6;
    if (arguments.top > 0) c.topFreq = arguments.top * 1e6;
    if (arguments.hasChipCount) c.chipCount = arguments.chipCount;
    // Hooks see the final frequencies and chip count, and what they change, such as DSRate, still
    // reaches the update below.
    if (row.afterArguments != nullptr) row.afterArguments(p);
    if (row.updateSampleSpeed) ZOLT_Interface_RadarParameter_UpdateSampleSpeedInfo(&p);
}

// Leaves both flags false, so chip count and chip type come from the row or Init.
tagPROFILE_ARGUMENTS Frequencies(int idle, int top) {
    tagPROFILE_ARGUMENTS a;
    a.idle = idle;
    a.top = top;
    return a;
}

tagPROFILE_ARGUMENTS WithChips(int idle, int top, int chipCount) {
    tagPROFILE_ARGUMENTS a = Frequencies(idle, top);
    a.hasChipCount = true;
    a.chipCount = chipCount;
    return a;
}

// Works on its own copy, so it can wrap the result of WithChips or Frequencies and keep the values
// they set.
tagPROFILE_ARGUMENTS WithChipType(int chipType, tagPROFILE_ARGUMENTS a) {
    a.hasChipType = true;
    a.chipType = chipType;
    return a;
}
}  // namespace

// A null record is ignored here and in the other exported functions, since Apply returns before
// touching it.
void ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVKX(tagRADARPARAMETER* p, int idle, int top,
                                                           int chipCount) {
    Apply(p, kDevkx, WithChips(idle, top, chipCount));
}
void ZOLT_Interface_RadarParameter_SetDefaultProfile_DPK2204_Ref(tagRADARPARAMETER* p, int idle, int top) {
    Apply(p, kDpk2204Ref, Frequencies(idle, top));
}
// Empty arguments mean zero frequencies and no flags, so the values of the row stand.
void ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHD_TR05(tagRADARPARAMETER* p) {
    Apply(p, kZyphdTr05, {});
}
void ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHD_340Pro(tagRADARPARAMETER* p) {
    Apply(p, kZyphd340Pro, {});
}
void ZOLT_Interface_RadarParameter_SetDefaultProfile_AD_Soc_Uart(tagRADARPARAMETER* p, int idle, int top) {
    Apply(p, kAdSocUart, Frequencies(idle, top));
}
void ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHQ318S(tagRADARPARAMETER* p) {
    Apply(p, kZyphq318s, {});
}
void ZOLT_Interface_RadarParameter_SetDefaultProfile_EVBRT8(tagRADARPARAMETER* p) { Apply(p, kEvbrt8, {}); }
void ZOLT_Interface_RadarParameter_SetDefaultProfile_EVBLM04_Series(tagRADARPARAMETER* p, int idle, int top) {
    Apply(p, kEvblm04, Frequencies(idle, top));
}
void ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVQR_2Chip_MPT(tagRADARPARAMETER* p) {
    Apply(p, kDevqr2ChipMpt, {});
}
void ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVQR(tagRADARPARAMETER* p, int idle, int top,
                                                           int chipCount) {
    Apply(p, kDevqr, WithChips(idle, top, chipCount));
}
// chipType sets the stored chip type and also selects the default Tx power and Rx gain.
void ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_DEVKX(tagRADARPARAMETER* p, int chipType,
                                                                    int idle, int top, int chipCount) {
    Apply(p, kQuilletEDevkx, WithChipType(chipType, WithChips(idle, top, chipCount)));
}
// Here the chip count does not change DSRate, unlike in the plain DEVQR profile, whose row has a
// hook for it.
void ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_DEVQR(tagRADARPARAMETER* p, int chipType,
                                                                    int idle, int top, int chipCount) {
    Apply(p, kQuilletEDevqr, WithChipType(chipType, WithChips(idle, top, chipCount)));
}
void ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_EVBRT8(tagRADARPARAMETER* p, int chipType,
                                                                     int idle, int top) {
    Apply(p, kQuilletEEvbrt8, WithChipType(chipType, Frequencies(idle, top)));
}
void ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNIV_DEVKX_Raw(tagRADARPARAMETER* p, int idle,
                                                                      int top) {
    Apply(p, kVornIVDevkxRaw, Frequencies(idle, top));
}
void ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNIV_HASFFT(tagRADARPARAMETER* p, int idle, int top) {
    Apply(p, kVornIVHasFft, Frequencies(idle, top));
}
void ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNV_Test(tagRADARPARAMETER* p, int idle, int top) {
    Apply(p, kVornVTest, Frequencies(idle, top));
}
void ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_Raw(tagRADARPARAMETER* p, int idle, int top,
                                                               int chipCount) {
    Apply(p, kSarvoRaw, WithChips(idle, top, chipCount));
}
void ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_FFT(tagRADARPARAMETER* p, int idle, int top,
                                                               int chipCount) {
    Apply(p, kSarvoFft, WithChips(idle, top, chipCount));
}
// Adds the Ostrel settings to the raw profile; its data type stays RADAR_DATA_HAS_RAW.
void ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_Ostrel(tagRADARPARAMETER* p, int idle, int top,
                                                                  int chipCount) {
    Apply(p, kSarvoOstrel, WithChips(idle, top, chipCount));
}
// Returns with frameTimeUS and the rates still at their Init values. UpdateSampleSpeedInfo fills
// them in, whether called directly or through CalcChirpTranferTime.
void ZOLT_Interface_RadarParameter_SetDefaultProfile_Trevis_DEVKX_Raw(tagRADARPARAMETER* p, int idle,
                                                                      int top) {
    Apply(p, kTrevisDevkxRaw, Frequencies(idle, top));
}
void ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletD_VO7020(tagRADARPARAMETER* p, int idle,
                                                                     int top) {
    Apply(p, kQuilletDVo7020, Frequencies(idle, top));
}
