// Generator -> parser: the lists an update writes for seeded valid configurations, read back
// into a fresh record, give every field the parsers write back, within what the registers can
// hold (a tick, a frequency unit, a ramp step) and through the parsers' mapping of fields.
#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <random>
#include <string>

#include "dataprocess/parameter/RadarGainTable.h"
#include "dataprocess/registers/RadarRegisterParser.h"
#include "dataprocess/registers/RadarRegisterUpdate.h"
#include "tests/registers/RegisterParserTestUtil.h"

namespace {

// Draws random valid configurations, runs the register update on them, parses the resulting lists
// into a second record and compares the two field by field. RandomChirp() fills the timing and
// frequency fields common to the tests, and each test then sets its own family's fields,
// overriding common ones where needed, before it calls Updated::Update(). The parsed record starts
// from the defaults, so a field the parser leaves alone shows up as a mismatch unless the draw hit
// the default. Integers must match exactly or through a stated mapping, while times, frequencies
// and baud rates get a tolerance derived from the register's step.
constexpr int kCases = 40;

struct Seeded {
    // The seed is fixed and each test makes its own Seeded, so tests do not influence one another.
    // Draws come from one stream: a new draw in the middle of a test changes all the cases after
    // it.
    std::mt19937 rng{20261212};
    double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
    // Both ends are included, which is why the array helper passes N - 1.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // The size is deduced from the argument, so a braced list can be passed directly.
    template <size_t N>
    int Pick(const int (&values)[N]) {
        return values[Int(0, static_cast<int>(N) - 1)];
    }
    // Times on a grid finer than any tick, as a user types them.
    double Time(double lo, double hi) { return std::round(Real(lo, hi) * 1000.0) / 1000.0; }
};

// The chirp and frame of a valid configuration; one chip, no extra waves.
void RandomChirp(Seeded& s, tagRADAR_CHIPCONFIG_INFO& c) {
    c.chipCount = 1;
    // May give a triangle wave, for which ExpectChirpTimes() expects a different down time.
    c.waveType = s.Int(0, 2);
    // The two frequency ranges meet at 24.5 GHz, so the idle frequency does not exceed the top one
    // whatever is drawn.
    c.idleFreq = s.Real(23.0e9, 24.5e9);
    c.topFreq = s.Real(24.5e9, 27.9e9);
    c.chirpStartTimeUS = s.Time(2, 60);
    c.chirpUpTimeUS = s.Time(20, 800);
    c.chirpDownTimeUS = s.Time(10, 300);
    c.chirpStopTimeUS = s.Time(5, 600);
    c.chirpsPerFrame = s.Int(1, 200);
    c.framePreTimeUS = s.Time(1, 100);
    c.frameNOPTimeUS = s.Time(8, 300);
    c.frame2PDTimeUS = s.Time(0, 60);
    c.enableLowPower = s.Int(0, 1);
    c.SPIMerged = s.Int(0, 1);
    c.UARTBaudrate = s.Pick({9600, 115200, 256000, 921600});
}

// Holds the input side of a case. The update also writes into the configuration it reads, and c()
// returns a reference, so checks made after Update() compare with the record as the update left
// it.
struct Updated {
    RecordWithDefaults source;
    double start = 0.0;  // Hz the chip reaches
    double stop = 0.0;
    // Call it once all fields are set; later changes to c() do not reach the lists or the two
    // frequencies.
    void Update() { ZOLT_Interface_RadarParameter_UpdateRegister(&source.record, &start, &stop); }
    tagRADAR_CHIPCONFIG_INFO& c() { return source.config(); }
};

// Ticks of tickUS; the stop phase is what remains of the rounded total, so up to 2 ticks.
void ExpectChirpTimes(const tagRADAR_CHIPCONFIG_INFO& want, const tagRADAR_CHIPCONFIG_INFO& got, double tickUS,
                      const std::string& name) {
    // A triangle falls as long as it rises and its drawn down time has no effect: with 500 up and
    // 20 down, 500 is expected back.
    const double down = want.waveType == RADAR_WAVE_TRI_CW ? want.chirpUpTimeUS : want.chirpDownTimeUS;
    EXPECT_NEAR(got.chirpStartTimeUS, want.chirpStartTimeUS, tickUS) << name;
    EXPECT_NEAR(got.chirpUpTimeUS, want.chirpUpTimeUS, tickUS) << name;
    EXPECT_NEAR(got.chirpDownTimeUS, down, tickUS) << name;
    // With the 0.005 µs tick this allows 0.01 µs, with the 0.04 µs tick 0.08 µs.
    EXPECT_NEAR(got.chirpStopTimeUS, want.chirpStopTimeUS, 2 * tickUS) << name;
    EXPECT_NEAR(got.framePreTimeUS, want.framePreTimeUS, tickUS) << name;
    EXPECT_NEAR(got.frameNOPTimeUS, want.frameNOPTimeUS, tickUS) << name;
    // 0.64 µs units, rounded, read back rounded up.
    EXPECT_NEAR(got.frame2PDTimeUS, want.frame2PDTimeUS, 0.32 + 1.0) << name;
}

void ExpectFrequencies(const Updated& u, const tagRADAR_CHIPCONFIG_INFO& got, double unitHz, const std::string& name) {
    // Compares with the frequencies the update reports, not the ones asked for, because a ramp
    // made of whole steps can miss the requested values by more than unitHz.
    EXPECT_NEAR(got.idleFreq, u.start, unitHz) << name;
    EXPECT_NEAR(got.topFreq, u.stop, unitHz) << name;
}

void ExpectBaud(int want, int got, const std::string& name) {
    // An integer divider seldom hits a baud rate exactly, so 0.2 percent plus 1 is allowed: about
    // 20 at 9600 and 231 at 115200.
    EXPECT_NEAR(got, want, want * 2e-3 + 1) << name;
}

TEST(RegisterParserRoundTrip, QuilletD) {
    // Made outside the loop so that each case continues the stream; inside it, all 40 cases would
    // be equal.
    Seeded s;
    for (int n = 0; n < kCases; ++n) {
        Updated u;
        tagRADAR_CHIPCONFIG_INFO& c = u.c();
        RandomChirp(s, c);
        c.chipType = RADAR_CHIP_SENSOR_GEN1;
        c.dataType = s.Pick({RADAR_DATA_RAW, RADAR_DATA_1DFFT, RADAR_DATA_2DFFT, RADAR_DATA_2DFFT_PEAK});
        // The FFT outputs leave the chip on SPI or UART; only raw data has the ADC port.
        c.dspOutputType = c.dataType == RADAR_DATA_RAW ? s.Int(0, 2) : s.Int(1, 2);
        // Raw data uses the power-of-two rates, the FFT outputs any rate from 1 to 4.
        c.rawSampleRate = c.dataType == RADAR_DATA_RAW ? s.Pick({1, 2, 4, 8}) : s.Int(1, 4);
        c.rawSampleOffset = s.Int(0, 1023);
        c.rawSampleSize = s.Pick({64, 128, 256, 512, 1024});
        c._1DFFTCalcSize = s.Pick({64, 128, 256});
        c.SPIClockDiv = s.Int(3, 32);
        c._1DFFTOutputStartCol = s.Int(0, 255);
        c._1DFFTOutputCols = s.Int(1, 255);
        c._2DFFTCalcSize = s.Int(1, 255);
        // Gains are taken from the table's own rows, so the parser can return the identical double
        // and the checks below need no tolerance.
        c.TxPOutdBm[0] = GetTxGainConfig(0, s.Int(0, GetTxGainConfigCount(0) - 1))->POutdBm;
        c.RxGaindB[0] = GetRxGainConfig(0, s.Int(0, GetRxGainConfigCount(0) - 1))->GaindB;
        u.Update();

        CPtrListCtrl list;
        AppendChipLists(u.source.record, 0, list);
        RecordWithDefaults parsed;
        CBaseStringA report;
        ParserRegister_QuilletD(&list, &report, &parsed.record, 0);
        const tagRADAR_CHIPCONFIG_INFO& g = parsed.config();
        const std::string name = "case " + std::to_string(n);
        EXPECT_EQ(g.SPIMerged, c.SPIMerged) << name;
        EXPECT_EQ(g.SPIClockDiv, c.SPIClockDiv) << name;
        ExpectBaud(c.UARTBaudrate, g.UARTBaudrate, name);
        EXPECT_EQ(g.dataType, c.dataType) << name;
        EXPECT_EQ(g.dspOutputType, c.dspOutputType) << name;
        EXPECT_EQ(g.rawSampleOffset, c.rawSampleOffset) << name;
        EXPECT_EQ(g.rawSampleRate, c.rawSampleRate) << name;
        EXPECT_EQ(g.rawSampleSize, c.rawSampleSize) << name;
        EXPECT_EQ(g._1DFFTCalcSize, c._1DFFTCalcSize) << name;
        EXPECT_EQ(g.enableLowPower, c.enableLowPower) << name;
        EXPECT_EQ(g.chirpsPerFrame, c.chirpsPerFrame) << name;
        EXPECT_EQ(g._1DFFTOutputStartCol, c._1DFFTOutputStartCol) << name;
        EXPECT_EQ(g._1DFFTOutputCols, c._1DFFTOutputCols) << name;
        EXPECT_EQ(g._2DFFTCalcSize, c._2DFFTCalcSize) << name;
        EXPECT_EQ(g._2DFFTOutputCols, c._1DFFTOutputCols) << name;  // the Doppler input columns
        EXPECT_EQ(g.TxPOutdBm[0], c.TxPOutdBm[0]) << name;
        EXPECT_EQ(g.RxGaindB[0], c.RxGaindB[0]) << name;
        // The tick is one period of 200 MHz.
        ExpectChirpTimes(c, g, 0.005, name);
        // About 143 Hz, one step of a 24-bit fraction at this chip's frequency scale.
        ExpectFrequencies(u, g, 800e6 * 3 / 16777216.0, name);
    }
}

// Tx rows of one family can share the bits the chip compares: the first such row comes back.
double FirstTxRowLike(int chipType, double pout) {
    // The row that matches the requested power in the chip's own family; its code words are what
    // the search below compares with.
    const tagTXGAINCONFIG* want = GetTxGainConfig(chipType, GetMatchTxGainConfigIndexByPOut(chipType, pout));
    // Going up from row 0 gives the lowest match, and the wanted row matches itself, so the search
    // gets no further than that. The power is then read from the GEN2 table at the same row,
    // whatever family was configured, because that is the value the parser reports.
    for (int row = 0; row < GetTxGainConfigCount(chipType); ++row) {
        const uint32_t* t = GetTxGainConfig(chipType, row)->code;
        const uint32_t* w = want->code;
        // Only the masked bits count. In the first word 0x41 and 0x5F are alike, since both leave
        // 0x40 under 0xE0. The XOR form used for the other words is the same test: no masked bit
        // may differ.
        if ((t[0] & 0xE0) == (w[0] & 0xE0) && ((t[1] ^ w[1]) & 0x0EC0) == 0 && ((t[2] ^ w[2]) & 0x1C00) == 0 &&
            ((t[3] ^ w[3]) & 0x3000) == 0)
            return GetTxGainConfig(RADAR_CHIP_SENSOR_GEN2, row)->POutdBm;
    }
    return -100.0;
}

TEST(RegisterParserRoundTrip, QuilletE) {
    Seeded s;
    for (int n = 0; n < kCases; ++n) {
        Updated u;
        tagRADAR_CHIPCONFIG_INFO& c = u.c();
        RandomChirp(s, c);
        // Types 1 to 3 share one parser, and the type drawn here is also passed to it.
        c.chipType = s.Int(1, 3);
        c.dataType = s.Pick({RADAR_DATA_RAW, RADAR_DATA_1DFFT, RADAR_DATA_2DFFT, RADAR_DATA_2DFFT_PEAK});
        c.dspOutputType = s.Int(0, 2);
        // Boot-up adds the Rx bits to the mode word; on the ADC port's word that carries into
        // the Doppler format bit, which the chip then reads as two formats.
        c.registerAutoBootupEnable = c.dspOutputType == RADAR_DSP_OUTPUT_ADC_IO ? 0 : s.Int(0, 1);
        c.rawSampleRate = s.Pick({1, 2, 4, 8});
        c.rawSampleOffset = s.Int(0, 1023);
        c.rawSampleSize = s.Pick({64, 128, 256, 512, 1024});
        c._1DFFTCalcSize = s.Pick({64, 128, 256});
        c.SPIClockDiv = s.Int(2, 128);
        c.newDataFormat = s.Int(0, 1);
        c.IIREnable = s.Int(0, 1);
        c.IIRCoef = s.Int(0, 7);
        c._1DFFTWindowType = s.Int(0, 3);
        c._2DFFTWindowType = s.Int(0, 3);
        c._1DFFTOutputStartCol = s.Int(0, 255);
        c._1DFFTOutputStartRow = s.Int(0, 255);
        c._1DFFTOutputCols = s.Int(1, 256);
        // Drawn up to 511, like the Doppler FFT size below, because either one can end up in the
        // same register.
        c._1DFFTOutputRows = s.Int(1, 511);
        c._2DFFTCalcSize = s.Int(1, 511);
        c._2DFFTOutputStartCol = s.Int(0, 255);
        c._2DFFTOutputCols = s.Int(1, 256);
        c._2DFFTOutputStartRow = s.Int(0, 255);
        c._2DFFTOutputRows = s.Int(1, 256);
        c.TxPOutdBm[0] = GetTxGainConfig(c.chipType, s.Int(0, GetTxGainConfigCount(c.chipType) - 1))->POutdBm;
        c.RxGaindB[0] = GetRxGainConfig(c.chipType, s.Int(0, GetRxGainConfigCount(c.chipType) - 1))->GaindB;
        u.Update();

        CPtrListCtrl list;
        AppendChipLists(u.source.record, 0, list);
        RecordWithDefaults parsed;
        CBaseStringA report;
        ParserRegister_QuilletE(static_cast<eRADAR_CHIP_TYPE>(c.chipType), &list, &report, &parsed.record, 0);
        const tagRADAR_CHIPCONFIG_INFO& g = parsed.config();
        const std::string name = "case " + std::to_string(n);
        // Decides which of the two fields sharing a register can be checked; the other one is not
        // recoverable from the list.
        const bool twoD = c.dataType == RADAR_DATA_2DFFT || c.dataType == RADAR_DATA_2DFFT_PEAK;
        EXPECT_EQ(g.SPIMerged, c.SPIMerged) << name;
        EXPECT_EQ(g.SPIClockDiv, c.SPIClockDiv) << name;
        EXPECT_EQ(g.dataType, c.dataType) << name;
        EXPECT_EQ(g.dspOutputType, c.dspOutputType) << name;
        // The chip skips whole decimated samples: the offset comes back on the rate's grid.
        EXPECT_NEAR(g.rawSampleOffset, c.rawSampleOffset, 1.5 * c.rawSampleRate) << name;
        EXPECT_EQ(g.rawSampleRate, c.rawSampleRate) << name;
        EXPECT_EQ(g.rawSampleSize, c.rawSampleSize) << name;
        EXPECT_EQ(g._1DFFTCalcSize, c._1DFFTCalcSize) << name;
        EXPECT_EQ(g.newDataFormat, c.newDataFormat) << name;
        EXPECT_EQ(g.IIREnable, c.IIREnable) << name;
        EXPECT_EQ(g.IIRCoef, c.IIRCoef) << name;
        EXPECT_EQ(g._1DFFTWindowType, c._1DFFTWindowType) << name;
        EXPECT_EQ(g._2DFFTWindowType, c._2DFFTWindowType) << name;
        EXPECT_EQ(g._1DFFTOutputStartCol, c._1DFFTOutputStartCol) << name;
        EXPECT_EQ(g._1DFFTOutputStartRow, c._1DFFTOutputStartRow) << name;
        EXPECT_EQ(g._1DFFTOutputCols, c._1DFFTOutputCols) << name;
        // One register holds the range output rows, or for on-chip Doppler data its FFT size.
        EXPECT_EQ(twoD ? g._2DFFTCalcSize : g._1DFFTOutputRows, twoD ? c._2DFFTCalcSize : c._1DFFTOutputRows)
            << name;
        EXPECT_EQ(g._2DFFTOutputStartCol, c._2DFFTOutputStartCol) << name;
        EXPECT_EQ(g._2DFFTOutputCols, c._2DFFTOutputCols) << name;
        EXPECT_EQ(g._2DFFTOutputStartRow, c._2DFFTOutputStartRow) << name;
        EXPECT_EQ(g._2DFFTOutputRows, c._2DFFTOutputRows) << name;
        EXPECT_EQ(g.enableLowPower, c.enableLowPower) << name;
        EXPECT_EQ(g.chirpsPerFrame, c.chirpsPerFrame) << name;
        EXPECT_EQ(g.TxPOutdBm[0], FirstTxRowLike(c.chipType, c.TxPOutdBm[0])) << name;
        // The row is looked up in the configured family but its gain is expected from the GEN2
        // table, as with the Tx power.
        const int rxRow = GetMatchRxGainConfigIndexByGain(c.chipType, c.RxGaindB[0]);
        EXPECT_EQ(g.RxGaindB[0], GetRxGainConfig(RADAR_CHIP_SENSOR_GEN2, rxRow)->GaindB) << name;
        // The tick is one period of 25 MHz, eight times coarser than in the QuilletD test.
        ExpectChirpTimes(c, g, 0.04, name);
        // About 18 Hz.
        ExpectFrequencies(u, g, 100e6 * 3 / 16777216.0, name);
    }
}

TEST(RegisterParserRoundTrip, VornVFrontChipAndDataPath) {
    Seeded s;
    for (int n = 0; n < kCases; ++n) {
        Updated u;
        tagRADAR_CHIPCONFIG_INFO& c = u.c();
        RandomChirp(s, c);
        c.chipType = RADAR_CHIP_SENSOR_VORNV;
        // Replaces the single chip set by RandomChirp(), so this has to come after that call. Chip
        // 0 is the radio front end and chip 1 the data path, each with its own parser below.
        c.chipCount = 2;
        c.SPIClockDiv = s.Int(2, 128);
        c.dataType = s.Pick({RADAR_DATA_RAW, RADAR_DATA_1DFFT, RADAR_DATA_2DFFT});
        c.IIREnable = s.Int(0, 1);
        c.rawSampleRate = s.Pick({1, 2, 4, 8});
        c.rawSampleOffset = s.Int(0, 1023);
        c.rawSampleSize = s.Int(16, 1024);
        c._1DFFTCalcSize = s.Pick({64, 128, 256, 512, 1024});
        c._1DFFTWindowType = s.Int(0, 3);
        c._2DFFTWindowType = s.Int(0, 3);
        c._1DFFTOutputStartCol = s.Int(0, 255);
        c._1DFFTOutputCols = s.Int(1, 256);
        c._1DFFTOutputRows = s.Int(1, 100);
        c._2DFFTCalcSize = s.Pick({16, 32, 64, 128});
        c._2DFFTOutputStartCol = s.Int(0, 255);
        c._2DFFTOutputCols = s.Int(1, 256);
        c._2DFFTOutputStartRow = s.Int(0, 255);
        c._2DFFTOutputRows = s.Int(1, 256);
        // At least one of the three bits is set, so the transmit count is never zero.
        c.TxChannelBit[1] = s.Int(1, 7);
        // Narrows the common range of 200, as the front chip's count is this one times the
        // transmitters, 300 at most.
        c.chirpsPerFrame = s.Int(1, 100);
        u.Update();
        const std::string name = "case " + std::to_string(n);
        // Counts the enabled transmitters: a mask of 5 has bits 0 and 2 set and gives 2.
        const int txCount = static_cast<int>(std::bitset<3>(static_cast<unsigned>(c.TxChannelBit[1])).count());

        CPtrListCtrl front;
        AppendChipLists(u.source.record, 0, front);
        RecordWithDefaults f;
        CBaseStringA report;
        ParserRegister_QuilletE(RADAR_CHIP_SENSOR_GEN21, &front, &report, &f.record, 0);
        // The front chip streams raw samples at fixed settings whatever output was asked for, so
        // these checks use constants; the requested data type and sizes are looked for in the
        // second chip.
        EXPECT_EQ(f.config().dataType, RADAR_DATA_RAW) << name;
        EXPECT_EQ(f.config().dspOutputType, RADAR_DSP_OUTPUT_ADC_IO) << name;
        EXPECT_EQ(f.config().rawSampleSize, 1024) << name;
        EXPECT_EQ(f.config().rawSampleRate, 1) << name;
        EXPECT_EQ(f.config().IIREnable, 1) << name;
        EXPECT_EQ(f.config().IIRCoef, 5) << name;
        EXPECT_EQ(f.config().SPIClockDiv, c.SPIClockDiv) << name;
        EXPECT_EQ(f.config().enableLowPower, c.enableLowPower) << name;
        // Each configured chirp is sent once per enabled transmitter: 100 chirps with 2
        // transmitters make 200.
        EXPECT_EQ(f.config().chirpsPerFrame, c.chirpsPerFrame * txCount) << name;
        ExpectChirpTimes(c, f.config(), 0.04, name);

        CPtrListCtrl path;
        AppendChipLists(u.source.record, 1, path);
        RecordWithDefaults v;
        // The last argument selects the chip's slot in the record, which is why the power is
        // checked at index 1 further down.
        ParserRegister_VornV(RADAR_CHIP_SENSOR_VORNV, &path, &report, &v.record, 1);
        const tagRADAR_CHIPCONFIG_INFO& g = v.config();
        // Raw data with the filter on also takes the FFT path. The sample size then comes back as
        // the FFT size: raw 300 with an FFT of 512 gives 512.
        const bool fftPath = c.dataType != RADAR_DATA_RAW || c.IIREnable != 0;
        EXPECT_EQ(g.dataType, c.dataType) << name;
        // With FFT data the filter reads back as on, even when the configuration had it off.
        EXPECT_EQ(g.IIREnable, c.dataType == RADAR_DATA_RAW ? c.IIREnable : 1) << name;
        EXPECT_EQ(g.rawSampleRate, c.rawSampleRate) << name;
        EXPECT_NEAR(g.rawSampleOffset, c.rawSampleOffset, c.rawSampleRate) << name;
        EXPECT_EQ(g.rawSampleSize, fftPath ? c._1DFFTCalcSize : c.rawSampleSize) << name;
        EXPECT_EQ(g._1DFFTCalcSize, c._1DFFTCalcSize) << name;
        EXPECT_EQ(g._1DFFTWindowType, c._1DFFTWindowType) << name;
        EXPECT_EQ(g._2DFFTWindowType, c._2DFFTWindowType) << name;
        EXPECT_EQ(g._1DFFTOutputStartCol, c._1DFFTOutputStartCol) << name;
        EXPECT_EQ(g._1DFFTOutputCols, c._1DFFTOutputCols) << name;
        // The row count covers all transmitters. For Doppler data with an FFT size of 64 and 3
        // transmitters, 192 rows are expected.
        const int rows = c.dataType == RADAR_DATA_2DFFT ? c._2DFFTCalcSize : c._1DFFTOutputRows;
        EXPECT_EQ(g._1DFFTOutputRows, txCount * rows) << name;
        EXPECT_EQ(g._2DFFTCalcSize, c._2DFFTCalcSize) << name;
        EXPECT_EQ(g._2DFFTOutputStartCol, c._2DFFTOutputStartCol) << name;
        EXPECT_EQ(g._2DFFTOutputCols, c._2DFFTOutputCols) << name;
        EXPECT_EQ(g._2DFFTOutputStartRow, c._2DFFTOutputStartRow) << name;
        EXPECT_EQ(g._2DFFTOutputRows, c._2DFFTOutputRows) << name;
        // The chirp is not in the data path: the chip's defaults come back.
        EXPECT_EQ(g.idleFreq, 2.85e9) << name;
        EXPECT_EQ(g.chirpsPerFrame, 32) << name;
        EXPECT_EQ(g.chirpUpTimeUS, 400.0) << name;
        EXPECT_EQ(g.TxPOutdBm[1], 12.6) << name;
    }
}

// One row per family: chip selects whose config list is parsed, version selects the parser, and
// the factors bring plan and reported frequencies to radio frequency.
struct SocFamily {
    const char* name;
    int chipType;
    int chip;
    int version;
    double factor;        // radio frequency per plan frequency
    double updateFactor;  // the update reports the Vorn chips' frequencies in the plan's terms
};

TEST(RegisterParserRoundTrip, ChirpPatterns) {
    const SocFamily families[] = {
        {"Sarvo", RADAR_CHIP_SENSOR_SARVO, 0, 1, 1.0, 1.0},
                {"Vorn IV", RADAR_CHIP_SENSOR_VORNIV, 0, 1, 3.0, 3.0},
        {"Vorn V", RADAR_CHIP_SENSOR_VORNV, 1, 2, 3.0, 3.0},
    };
    // Shared by the families, so each of them sees different configurations.
    Seeded s;
    for (const SocFamily& family : families) {
        for (int n = 0; n < kCases; ++n) {
            Updated u;
            tagRADAR_CHIPCONFIG_INFO& c = u.c();
            RandomChirp(s, c);
            c.chipType = family.chipType;
            // Just enough chips for the one under test to exist: Vorn V is checked on chip 1 and
            // needs two.
            c.chipCount = family.chip + 1;
            // Overrides the drawn wave type, so the down time below can be compared directly,
            // without the triangle rule.
            c.waveType = RADAR_WAVE_SAW_CW;
            c.chirpUpDownStepWidth = s.Int(1, 4);
            u.Update();
            const std::string name = std::string(family.name) + " case " + std::to_string(n);

            RecordWithDefaults parsed;
            CBaseStringA text;
            // Both versions have the same signature, so one call serves all families.
            auto* parse = family.version == 1 ? ParserRegister_SocPatGen_V1 : ParserRegister_SocPatGen_V2;
            // Only the config list is parsed. The result goes into chip slot 0 even when the list
            // is chip 1's.
            parse(static_cast<eRADAR_CHIP_TYPE>(family.chipType),
                  ChipList(u.source.record, RADAR_REGISTER_LIST_CHIPCONFIG, family.chip), &text, 100.0,
                  &parsed.record, 0);
            const tagRADAR_CHIPCONFIG_INFO& g = parsed.config();
            const double cycle = 1 / 100.0;
            // Ramps advance once every step width, so their length is a whole number of these
            // steps: with a width of 4 the tolerance is 0.04 µs, against 0.01 µs for the other
            // phases.
            const double step = c.chirpUpDownStepWidth * cycle;
            EXPECT_NEAR(g.chirpStartTimeUS, c.chirpStartTimeUS, cycle) << name;
            EXPECT_NEAR(g.chirpUpTimeUS, c.chirpUpTimeUS, step) << name;
            EXPECT_NEAR(g.chirpDownTimeUS, c.chirpDownTimeUS, step) << name;
            EXPECT_NEAR(g.chirpStopTimeUS, c.chirpStopTimeUS, cycle) << name;
            EXPECT_NEAR(g.framePreTimeUS, c.framePreTimeUS, cycle) << name;
            // Chips after the first idle 1 µs less, so they start their frame on time.
            const double nop = family.chip == 0 || c.frameNOPTimeUS <= 2.0 ? c.frameNOPTimeUS : c.frameNOPTimeUS - 1;
            // For Vorn V, checked on chip 1, a pause of 20 µs is expected back as 19.
            EXPECT_NEAR(g.frameNOPTimeUS, nop, cycle) << name;
            // One frequency unit is 100 MHz * 8 / 2^20, about 763 Hz, or about 2289 Hz once
            // multiplied by 3 to radio frequency.
            const double unitHz = 100.0 * 8 / 1048576.0 * 1e6 * family.factor;
            EXPECT_NEAR(g.idleFreq, u.start * family.updateFactor, unitHz) << name;
            EXPECT_NEAR(g.topFreq, u.stop * family.updateFactor, unitHz) << name;
        }
    }
}

}  // namespace
