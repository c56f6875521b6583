/*
 * Decodes a loaded register image into mSettings, then turns those settings into report text and
 * record fields. The base class's Parse drives the order: load, decode, report, store. Within the
 * decode step the mode word goes first, because the data type it yields selects the register for
 * the sample offset, and the gains go last, because they mask the image in place. Reporting and
 * storing only read the settings, so both show the same decode. Problems found in the mode word
 * are added to mMessage and do not stop the parse.
 */
#include "dataprocess/registers/CQuilletERegisterParser_internal.h"

#include <initializer_list>

#include "dataprocess/parameter/RadarGainTable_internal.h"
#include "dataprocess/parameter/RadarParameterEnums.h"
#include "dataprocess/registers/CQuilletDRegisterParser_internal.h"

namespace {

uint32_t Bit(uint32_t word, int bit) { return (word >> bit) & 1; }

int CountSet(uint32_t word, std::initializer_list<int> bits) {
    int n = 0;
    for (int b : bits) n += static_cast<int>(Bit(word, b));
    return n;
}

}  // namespace

// The chip type matters only for choosing the gain tables; all other decoding is the same for each
// type.
CQuilletERegisterParser::CQuilletERegisterParser(int chipType)
    : mChipType(chipType), mImage(kQuilletEResetTable, kQuilletEResetTableCount) {}

void CQuilletERegisterParser::Decode() {
    tagREGISTER_PARSED_SETTINGS& s = mSettings;
    const CQuilletRegisterImage& r = mImage;
    s.spiMerged = static_cast<int>(Bit(r[0x06], 13));
    // Bits 4-6 of 0x31 already sit at their weight, so 0x10 there and 3 in 0x06 give 16 + 3 + 1 =
    // 20. The result lies in 1..128 and is never zero, which the SPI speed division relies on.
    s.spiClockDiv = static_cast<int>((r[0x31] & 0x70) + (r[0x06] & 0xF) + 1);
    s.uartDivider = static_cast<int>(r[0x07]);
    s.uartFraction = static_cast<int>(r[0x08]);
    // Must run before the next line, which depends on the data type.
    DecodeModeWord();
    // The mask keeps the 10-bit offset and drops the 0x0C00 that the generator sets in 0x0B. The
    // unit is decimated samples; RawOffset() scales it by the rate.
    s.rawOffsetUnit = static_cast<int>((s.dataType == RADAR_DATA_RAW ? r[0x02] : r[0x0B]) & 0x3FF);
    QuilletRegister_ParseSizes(r, s, mMessage);
    s.rangeWindowCode = static_cast<int>((r[0x09] >> 8) & 3);
    s.rangeRoiFlag = static_cast<int>(Bit(r[0x31], 13));
    s.rangeOutputStartCol = static_cast<int>(r[0x0E] >> 8);
    s.rangeOutputStartRow = static_cast<int>(r[0x0E] & 0xFF);
    s.rangeOutputRows = static_cast<int>(r[0x0D] & 0x1FF);
    // One 9-bit field serves both settings, so they are always equal after a decode.
    s.dopplerFFTSize = s.rangeOutputRows;
    s.dopplerWindowCode = static_cast<int>(r[0x0D] >> 14);
    s.dopplerRoiFlag = static_cast<int>(Bit(r[0x32], 13));
    s.dopplerOutputStartCol = static_cast<int>(r[0x34] & 0xFF);
    // The register holds the count minus one: 0x1F00 means 32 columns from column 0.
    s.dopplerOutputCols = static_cast<int>(r[0x34] >> 8) + 1;
    s.dopplerOutputStartRow = static_cast<int>(r[0x33] & 0xFF);
    s.dopplerOutputRows = static_cast<int>(r[0x33] >> 8) + 1;
    s.chirp = QuilletRegister_ParseChirp(r, 0xFFFF);
    DecodeGains();
}

// Without bit 5 the whole method is skipped, so the data type, output type, IIR and sample rate
// settings keep their previous values, which are the struct defaults on a first parse.
void CQuilletERegisterParser::DecodeModeWord() {
    tagREGISTER_PARSED_SETTINGS& s = mSettings;
    const CQuilletRegisterImage& r = mImage;
    const uint32_t mode = r[0x01];
    if (Bit(mode, 5) == 0) return;
    // The four data type bits exclude each other. With more than one set, the choice would be
    // arbitrary, so the message is written and nothing else here is decoded.
    if (CountSet(mode, {1, 2, 4, 12}) > 1) {
        mMessage.AppendFormat("Multi data type: nDplOn(%d), nCfgDplRptOn(%d), nCfgFftOn(%d), nCfgRawOn(%d)\r\n",
                              Bit(mode, 12), Bit(mode, 4), Bit(mode, 2), Bit(mode, 1));
        return;
    }
    if (Bit(mode, 12) != 0) {
        s.dataType = RADAR_DATA_2DFFT;
    } else if (Bit(mode, 4) != 0) {
        s.dataType = RADAR_DATA_2DFFT_PEAK;
    } else if (Bit(mode, 2) != 0) {
        s.dataType = RADAR_DATA_1DFFT;
        // Only a warning: the type stays 1DFFT even when bit 10 or 11 is clear.
        if (Bit(mode, 11) == 0 || Bit(mode, 10) == 0) mMessage.Append("1dfft need enable fft channel\r\n");
    } else if (Bit(mode, 1) != 0) {
        s.dataType = RADAR_DATA_RAW;
    } else {
        // The data type keeps its earlier value, but the output type, IIR and rate are still
        // decoded below.
        mMessage.Append("no data format configed\r\n");
    }
    // Bit 0 wins over bit 6 when both are set.
    if (Bit(mode, 0) != 0)
        s.dspOutputType = RADAR_DSP_OUTPUT_DSP_UART;
    else if (Bit(mode, 6) != 0)
        s.dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
    else
        s.dspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
    // This bit and the IIR bit below are inverted: clear means new format and IIR on.
    s.newDataFormat = Bit(r[0x31], 10) == 0 ? 1 : 0;
    s.iirEnable = Bit(r[0x3A], 9) == 0 ? 1 : 0;
    s.iirCoef = static_cast<int>((r[0x3F] >> 8) & 7);
    s.iirAtRangeFFT = static_cast<int>(Bit(r[0x3A], 10));
    // Bit 6 overrides the two-bit rate code. Otherwise codes 0, 1 and 2 mean 2, 4 and 8, and code
    // 3 is also read as 8.
    if (Bit(r[0x3A], 6) != 0) {
        s.rawSampleRate = 1;
    } else {
        static const int kRate[4] = {2, 4, 8, 8};
        s.rawSampleRate = kRate[(r[0x3A] >> 4) & 3];
    }
}

// Finds the first table row whose codes agree with the gain registers. Without a match the row
// stays at its earlier value, -1 on a first parse, and so does the gain shown in the report.
void CQuilletERegisterParser::DecodeGains() {
    tagREGISTER_PARSED_SETTINGS& s = mSettings;
    // Bits the chip uses for other purposes are not part of the gain codes.
    mImage.And(0x77, 0xFE0F);
    mImage.And(0x6D, 0xEEFF);
    mImage.And(0x70, 0xFEFF);
    const CQuilletRegisterImage& r = mImage;
    // A chip type without tables has a count of 0 and matches nothing; codes a family does
    // not have are 0 in its rows.
    const int txCount = GetTxGainConfigCount(mChipType);
    for (int row = 0; row < txCount; ++row) {
        const uint32_t* t = RadarGainTable_TxRow(mChipType, row)->code;
        // Each XOR leaves the differing bits and the mask keeps those that belong to the gain
        // code, so zero means a match even if other bits differ.
        if ((t[0] & 0xE0) == (r[0x6C] & 0xE0) && ((t[1] ^ r[0x6D]) & 0x0EC0) == 0 &&
            ((t[2] ^ r[0x70]) & 0x1C00) == 0 && ((t[3] ^ r[0x77]) & 0x3000) == 0) {
            s.txRow = row;
            s.txPOutdBm = RadarGainTable_TxRow(mChipType, row)->POutdBm;
            break;
        }
    }
    const int rxCount = GetRxGainConfigCount(mChipType);
    for (int row = 0; row < rxCount; ++row) {
        const tagRXGAINCONFIG* rx = RadarGainTable_RxRow(mChipType, row);
        // Register 0x65 must match as a whole word, 0x6E only in bits 2-7.
        if (rx->code[0] == r[0x65] && ((rx->code[1] ^ r[0x6E]) & 0xFC) == 0) {
            s.rxRow = row;
            s.rxGaindB = rx->GaindB;
            break;
        }
    }
}

void CQuilletERegisterParser::AppendReport(CBaseStringA* report) const {
    const tagREGISTER_PARSED_SETTINGS& s = mSettings;
    const tagREGISTER_PARSED_CHIRP& c = s.chirp;
    RegisterParser_AppendGainLines(s, report);
    report->AppendFormat(
        "SPIMerged = %d\r\nSPISpeed = %.3fM\r\nUARTBaudrate = %d\r\nIIREnable = %d\r\nIIRCoef = 2^%d\r\n"
        "IIRPosition = %s\r\n",
        s.spiMerged, RegisterParser_SpiSpeedMHz(s.spiClockDiv), RegisterParser_UartBaud(s.uartDivider, s.uartFraction),
        s.iirEnable, s.iirCoef, s.iirAtRangeFFT != 0 ? "1dfft" : "2dfft");
    report->AppendFormat("dspOutputType = %s\r\ndataType = %s\r\nnewDataFormat = %d\r\n",
                         RegisterParser_DspOutputWord(s.dspOutputType), RegisterParser_DataTypeWord(s.dataType),
                         s.newDataFormat);
    RegisterParser_AppendChirpLines(c, CLOCKS, report);
    // The offset is printed in undecimated samples: a unit of 25 at rate 4 shows 100.
    RegisterParser_AppendRawLines(RawOffset(), s, report);
    RegisterParser_AppendRangeWindowLines(s, true, report);
    report->AppendFormat(
        "2DFFTWinType = %s\r\n2DFFTCalcSize = %d\r\n2DFFTROIEnable = %s\r\n2DFFTOutputStartCol = %d\r\n"
        "2DFFTOutputCols = %d\r\n2DFFTOutputStartRow = %d\r\n2DFFTOutputRows = %d\r\n",
        RegisterParser_WindowWord(s.dopplerWindowCode), s.dopplerFFTSize, RegisterParser_RoiWord(s.dopplerRoiFlag),
        s.dopplerOutputStartCol, s.dopplerOutputCols, s.dopplerOutputStartRow, s.dopplerOutputRows);
    report->Append("\r\n\r\n");
}

// The UART divider and fraction appear in the report but are not written to the record. An
// unmatched gain row also differs between the two: the report shows the default gain, while the
// record gets row 0 of the table.
void CQuilletERegisterParser::Store(tagRADARPARAMETER* record, int chip) const {
    const tagREGISTER_PARSED_SETTINGS& s = mSettings;
    RegisterParser_StoreCommon(s, CLOCKS, RawOffset(), record);
    RegisterParser_StoreWindows(s, record);
    // The record takes the gains of the chip types 1-3 tables, whichever table matched.
    RegisterParser_StoreGains(RADAR_CHIP_SENSOR_GEN2, s.txRow, s.rxRow, chip, record);
    record->chipConfigInfo.IIRCoef = s.iirCoef;
    record->chipConfigInfo.newDataFormat = s.newDataFormat;
}
