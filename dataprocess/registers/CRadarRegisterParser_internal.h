#pragma once
// What the three register parsers share: the decoded settings, the conversions from register
// words to times and frequencies, the report lines they write alike and the record write-back.
#include <cstdint>

#include "common/base/CBaseStringA.h"
#include "common/base/CPtrCtrl.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/parameter/RadarParameterEnums.h"
#include "dataprocess/parameter/RadarRegisterItem.h"

// The chirp and frame as the sequencer registers hold them; times in ticks.
struct tagREGISTER_PARSED_CHIRP {
    uint32_t frequencyWord = 0;  // integer part in bits 24 up, 24-bit fraction below
    uint32_t upStep = 0;         // frequency-word steps per tick on the way up
    int lowPower = 0;
    int chirpsPerFrame = 0;
    uint32_t totalTicks = 0;
    uint32_t startTicks = 0;
    uint32_t upTicks = 0;
    uint32_t downTicks = 0;
    uint32_t stopTicks = 0;
    uint32_t preTicks = 0;
    uint32_t nopTicks = 0;
    uint32_t powerDownCount = 0;  // 0.64 µs units
};

// Everything a parser decodes. Fields a chip's registers do not decode keep these defaults.
struct tagREGISTER_PARSED_SETTINGS {
    int txRow = -1;  // -1: no row matched
    int rxRow = -1;
    double txPOutdBm = 8.5;  // what the report shows without a match
    double rxGaindB = 29.52;
    int spiMerged = 0;
    int spiClockDiv = 5;
    int uartDivider = 434;
    int uartFraction = 28;
    int dataType = RADAR_DATA_1DFFT;
    int dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
    int newDataFormat = 1;
    int iirEnable = 1;
    int iirCoef = 5;
    int iirAtRangeFFT = 0;  // 1: "1dfft", 0: "2dfft"
    int bistData = 0;
    int rawOffsetUnit = 0;  // Quillet E and Vorn V report rate × unit
    int rawSampleRate = 1;
    int rawSampleSize = 256;
    int rangeFFTSize = 256;
    int rangeWindowCode = 0;
    int rangeRoiFlag = 0;
    int rangeOutputStartCol = 0;
    int rangeOutputCols = 0;
    int rangeOutputStartRow = 0;
    int rangeOutputRows = 1;
    int dopplerFFTSize = 0;
    int dopplerWindowCode = 0;
    int dopplerRoiFlag = 0;
    int dopplerInputStartCol = 0;
    int dopplerInputCols = 0;
    int dopplerOutputStartCol = 0;
    int dopplerOutputCols = 0;
    int dopplerOutputStartRow = 0;
    int dopplerOutputRows = 1;
    int peakGateMin = 0;
    int peakGateMax = 0;
    int peakVelocityMin = 0;
    int peakVelocityMax = 0;
    int peakActiveFrameCount = 0;
    int peakInactiveFrameCount = 0;
    int64_t peakThreshold[16] = {};
    int rxChannelBit = 0;
    int txChannelBit = 0;
    tagREGISTER_PARSED_CHIRP chirp;
};

// The chip's clocks: sequencer tick and synthesizer reference.
struct tagREGISTER_PARSER_CLOCKS {
    double tickNS;
    double refMHz;
    int nopExtraTicks;  // ticks the chip adds to the frame NOP time
};

// A register parser: loads a list into its image, decodes it, reports and writes back.
class CRadarRegisterParser {
public:
    virtual ~CRadarRegisterParser() = default;

    // The exported functions' contract (see RadarRegisterParser.h): a null or empty list
    // changes nothing, a null report stops after loading, a null record stores nothing.
    void Parse(CPtrCtrl* list, CBaseStringA* report, tagRADARPARAMETER* record, int chip) {
        if (list == nullptr || list->GetCount() == 0) return;
        Load(list);
        if (report == nullptr) return;
        Decode();
        report->Free();
        AppendReport(report);
        if (record != nullptr) Store(record, chip);
    }

    const char* GetMessage() const { return mMessage.GetString(); }
    const tagREGISTER_PARSED_SETTINGS& GetSettings() const { return mSettings; }

protected:
    virtual void Load(CPtrCtrl* list) = 0;
    virtual void Decode() = 0;
    virtual void AppendReport(CBaseStringA* report) const = 0;
    virtual void Store(tagRADARPARAMETER* record, int chip) const = 0;

    CBaseStringA mMessage;
    tagREGISTER_PARSED_SETTINGS mSettings;
};

// Ticks to microseconds.
double RegisterParser_TicksToUS(uint64_t ticks, double tickNS);
// The frame power-down time: ceil(count × 0.64) µs.
double RegisterParser_PowerDownUS(uint32_t count);
double RegisterParser_StartFreqMHz(uint32_t frequencyWord, double refMHz);
double RegisterParser_StopFreqMHz(uint32_t frequencyWord, uint32_t upStep, uint32_t upTicks, double refMHz);
// trunc(50 MHz / (divider + fraction / 1024)); 0 when both are 0.
int RegisterParser_UartBaud(int divider, int fraction);
double RegisterParser_SpiSpeedMHz(int clockDivider);
// The record's window type of a window code: 0 -> 3, 1 -> 1, 2 -> 2, other -> 0.
int RegisterParser_WindowType(int windowCode);

const char* RegisterParser_WindowWord(int windowCode);
const char* RegisterParser_RoiWord(int flag);
const char* RegisterParser_DspOutputWord(int dspOutputType);
const char* RegisterParser_DataTypeWord(int dataType);

// "nTxGain = ...\r\nnRxGain = ...\r\n".
void RegisterParser_AppendGainLines(const tagREGISTER_PARSED_SETTINGS& s, CBaseStringA* report);
// "freqStart" and "freqStop".
void RegisterParser_AppendFrequencyLines(const tagREGISTER_PARSED_CHIRP& c, const tagREGISTER_PARSER_CLOCKS& k,
                                         CBaseStringA* report);
// "freqStart" to "chirpStopTimeUS" as Quillet E and Vorn V write them.
void RegisterParser_AppendChirpLines(const tagREGISTER_PARSED_CHIRP& c, const tagREGISTER_PARSER_CLOCKS& k,
                                     CBaseStringA* report);
// "T_PreTimeUS" to "chirpStopTimeUS".
void RegisterParser_AppendTimeLines(const tagREGISTER_PARSED_CHIRP& c, const tagREGISTER_PARSER_CLOCKS& k,
                                    CBaseStringA* report);
// "rawSampleOffset", "rawSampleRate", "rawSampleSize" with the offset given.
void RegisterParser_AppendRawLines(int offset, const tagREGISTER_PARSED_SETTINGS& s, CBaseStringA* report);

// The record fields all three parsers write; rawOffset as the chip reports it.
void RegisterParser_StoreCommon(const tagREGISTER_PARSED_SETTINGS& s, const tagREGISTER_PARSER_CLOCKS& k,
                                int rawOffset, tagRADARPARAMETER* record);
// TxPOutdBm[chip] and RxGaindB[chip] from the rows of chipType's tables (row 0 when a row
// is -1 or beyond the table); nothing for a chip outside 0..3.
void RegisterParser_StoreGains(int chipType, int txRow, int rxRow, int chip, tagRADARPARAMETER* record);

// The items of a list in order (a null list has none), with sequential access.
template <class Visit>
void RegisterParser_ForEachItem(CPtrCtrl* list, Visit visit) {
    if (list == nullptr) return;
    const int count = list->GetCount();
    for (int i = 0; i < count; ++i)
        visit(RadarRegister_SlotToItem(list->GetAt(i)));
}

// What Quillet E and Vorn V store beyond the common fields: IIR enable, the range and Doppler
// output windows, the Doppler FFT size and both window types.
void RegisterParser_StoreWindows(const tagREGISTER_PARSED_SETTINGS& s, tagRADARPARAMETER* record);
// Their window lines: "1DFFTWinType" to "1DFFTOutputCols" (and the rows when withRows).
void RegisterParser_AppendRangeWindowLines(const tagREGISTER_PARSED_SETTINGS& s, bool withRows,
                                           CBaseStringA* report);
