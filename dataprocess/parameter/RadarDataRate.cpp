/*
 * Derives frame time, sample and chirp rates, data sizes and link load from a radar record.
 * CalcDataSize holds the size formulas by data type and chip type and does not change the record.
 * UpdateSampleSpeedInfo stores the frame time, then the results of those formulas, and lets some
 * driver types replace them with fixed sizes. CalcChirpTranferTime runs that update and then turns
 * bits into a required rate and a transfer time.
 */
#include "dataprocess/parameter/RadarDataRate.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <cmath>

#include "dataprocess/parameter/RadarChannelCount.h"
#include "dataprocess/parameter/RadarNumberBounds_internal.h"

namespace {

// Size products are formed exactly, then saturated: a wrong configuration must not wrap.
using Wide = __int128;

int SaturateToInt(Wide value) { return static_cast<int>(std::clamp<Wide>(value, INT_MIN, INT_MAX)); }

// A range test, so it relies on the enumerators from GEN1 to GEN22 holding this family and nothing
// else.
bool IsQuillet(int chipType) {
    return chipType >= RADAR_CHIP_SENSOR_GEN1 && chipType <= RADAR_CHIP_SENSOR_GEN22;
}
bool IsVorn(int chipType) {
    return chipType == RADAR_CHIP_SENSOR_VORNIV || chipType == RADAR_CHIP_SENSOR_VORNV;
}

int SamplesPerSecond(int chipType) {
    return chipType == RADAR_CHIP_SENSOR_SARVO || chipType == RADAR_CHIP_SENSOR_VORNIV ? 50000000 : 2500000;
}

// 1e6 / T x n, halves away from zero; no frame period, no chirps.
int ChirpsPerSecond(double frameTimeUS, int chirpsPerFrame) {
    // The negated comparison also turns away NaN. A frame of 50000 us with 32 chirps gives 20 x 32
    // = 640 chirps per second.
    if (!(frameTimeUS > 0.0) || !std::isfinite(frameTimeUS)) return 0;
    return RadarParameter_DoubleToInt(std::round(1e6 / frameTimeUS * chirpsPerFrame));
}

double ChirpPeriodUS(const tagRADAR_CHIPCONFIG_INFO& c) {
    return c.chirpUpTimeUS + c.chirpStartTimeUS + c.chirpDownTimeUS + c.chirpStopTimeUS;
}

struct DataSize {
    int samplesPerChirp;
    int bytesPerFrame;
};

DataSize CalcDataSize(const tagRADARPARAMETER& parameter) {
    const tagRADAR_CHIPCONFIG_INFO& c = parameter.chipConfigInfo;
    const int chipType = c.chipType;
    const int sps = SamplesPerSecond(chipType);
    // For peak data of this chip family the multiplier is the chip count, not the number of
    // enabled Rx channels.
    const int rx = IsQuillet(chipType) && c.dataType == RADAR_DATA_2DFFT_PEAK
                       ? RadarParameter_GetBoundedChipCount(c.chipCount)
                       : RadarParameter_GetEnabledRxChannelCount(&parameter);
    const Wide hdr = c.MCUDataWrapper != 0 ? 12 : 0;
    const Wide n = c.chirpsPerFrame;
    const Wide d = RadarParameter_PositiveDivisor(c.DSRate);
    const double T = c.frameTimeUS;
    const int cps = ChirpsPerSecond(T, c.chirpsPerFrame);
    // With low power on, two of the ADC formulas below take L off the frame time: a NOP time of
    // 70000 us and a frame2PDTimeUS of 500 give 69000.
    const double L = c.enableLowPower != 0 ? c.frameNOPTimeUS - 2 * c.frame2PDTimeUS : 0.0;
    const Wide raw = c.rawSampleSize;
    const Wide cols1 = c._1DFFTOutputCols;
    const Wide cells2 = Wide{c._2DFFTOutputRows} * c._2DFFTOutputCols;

    // Starting value for the combinations the switch leaves alone, such as RADAR_DATA_HAS_RDM on a
    // chip outside the Vorn types: the record's own samplesPerChirp, and 4 bytes per channel and
    // sample over the frame. At 2.5 MHz, 1000 us and 2 channels that is 4 x 2 x 2500 = 20000
    // bytes.
    DataSize size{c.samplesPerChirp, SaturateToInt(4 * Wide{rx} * RadarParameter_DoubleToInt(sps / 1e6 * T))};
    auto set = [&size](Wide samples, Wide bytes) {
        size.samplesPerChirp = SaturateToInt(samples);
        size.bytesPerFrame = SaturateToInt(bytes);
    };
    auto setFromDouble = [&size](Wide samples, double bytes) {
        size.samplesPerChirp = SaturateToInt(samples);
        size.bytesPerFrame = RadarParameter_DoubleToInt(bytes);
    };

    switch (c.dataType) {
        case RADAR_DATA_RAW:
            // The division comes last, so it truncates once. With no header, raw 256, 2 channels,
            // 32 chirps and a DSRate of 16 the size is 1032 x 2 x 32 / 16 = 4128 bytes.
            if (c.dspOutputType != RADAR_DSP_OUTPUT_ADC_IO) {
                set(raw, (hdr + 4 * (raw + 2)) * rx * n / d);
            } else if (IsVorn(chipType)) {
                // Samples per second, taken from the chirp rate: raw 512 at 1000 chirps per second
                // is 512000. At 2 bytes each, 4 channels over 32000 us then give about 131072
                // bytes.
                const int samplesTimesCps = SaturateToInt(raw * cps);
                setFromDouble(raw, samplesTimesCps / 1e6 * 2 * rx * T);
            } else if (IsQuillet(chipType) && chipType != RADAR_CHIP_SENSOR_GEN1) {
                // Only this branch divides the sample clock by rawSampleRate, in whole numbers:
                // 2500000 / 2 = 1250000 samples per second.
                const int sampleRate = sps / RadarParameter_PositiveDivisor(c.rawSampleRate);
                setFromDouble(raw, sampleRate / 1e6 * 4 * rx * (T - L));
            } else {
                setFromDouble(raw, sps / 1e6 * 4 * rx * (T - L));
            }
            break;
        case RADAR_DATA_1DFFT:
        case RADAR_DATA_1DFFT_PADZERO:
            set(cols1, (hdr + 4 * (cols1 + 2)) * rx * n / d);
            break;
        case RADAR_DATA_2DFFT:
            if (chipType == RADAR_CHIP_SENSOR_GEN1) {
                set(cols1, (hdr + 4104) * rx / d);
            } else {
                set(cols1, (hdr + 4 * (cells2 + 2)) * rx / d);
            }
            break;
        // A fixed size per channel or chip, not divided by DSRate: 2 chips with the header on and
        // bistData off give 128 x 2 = 256 bytes.
        case RADAR_DATA_2DFFT_PEAK:
            set(cols1, (c.bistData != 0 ? hdr + 40 : hdr + 116) * rx);
            break;
        case RADAR_DATA_HAS_RAW:
            if (IsVorn(chipType)) {
                set(raw, (hdr + 6 * (raw + 2)) * n / d);
            } else if (chipType == RADAR_CHIP_SENSOR_SARVO) {
                set(raw, (hdr + 4 * (raw + 2)) * rx * n / d);
            }
            break;
        case RADAR_DATA_HAS_RDM:
            if (IsVorn(chipType)) set(cols1, (hdr + 16 * (cells2 + 1)) / d);
            break;
        case RADAR_DATA_HAS_FFT:
            if (IsVorn(chipType)) {
                set(cols1, (hdr + 16 * (cols1 + 1)) * n / d);
            } else if (chipType == RADAR_CHIP_SENSOR_SARVO) {
                set(cols1, (hdr + 4 * (cols1 + 2)) * rx * n / d);
            }
            break;
        default:
            break;
    }
    return size;
}

// The link's rate in Mbit/s.
double LinkRate(const tagRADAR_CHIPCONFIG_INFO& c) {
    // UART is tested first because its rate depends on neither SPIClockDiv nor the chip type. A
    // divider of 20 gives 50 Mbit/s on Sarvo and 30 on the Vorn types.
    if (c.dspOutputType == RADAR_DSP_OUTPUT_DSP_UART) return c.UARTBaudrate / 1e6;
    const int div = RadarParameter_PositiveDivisor(c.SPIClockDiv);
    if (c.chipType == RADAR_CHIP_SENSOR_SARVO) return 1000.0 / div;
    if (IsVorn(c.chipType)) return 600.0 / div;
    return 50.0 / div;
}

}  // namespace

void RadarParameter_CalcDataSize(const tagRADARPARAMETER* parameter, int* samplesPerChirp,
                                 int* bytesPerFrame) {
    if (parameter == nullptr) return;
    const DataSize size = CalcDataSize(*parameter);
    if (samplesPerChirp) *samplesPerChirp = size.samplesPerChirp;
    if (bytesPerFrame) *bytesPerFrame = size.bytesPerFrame;
}

void ZOLT_Interface_RadarParameter_UpdateSampleSpeedInfo(tagRADARPARAMETER* parameter) {
    if (parameter == nullptr) return;
    tagRADAR_CHIPCONFIG_INFO& c = parameter->chipConfigInfo;
    // Must be stored before CalcDataSize runs, which reads it from the record. A chirp period of
    // 500 us, 32 chirps and 1000 us each of NOP and pre time give 18000 us.
    c.frameTimeUS = ChirpPeriodUS(c) * c.chirpsPerFrame + c.frameNOPTimeUS + c.framePreTimeUS;
    const int sps = SamplesPerSecond(c.chipType);
    const int cps = ChirpsPerSecond(c.frameTimeUS, c.chirpsPerFrame);
    const DataSize size = CalcDataSize(*parameter);
    c.samplesPerChirp = size.samplesPerChirp;
    c.bytesPerFrame = size.bytesPerFrame;
    c.samplesPerSecond = sps;
    c.chirpsPerSecond = cps;

    auto fixSize = [&c](int value) { c.samplesPerChirp = c.bytesPerFrame = value; };
    // Comes after the computed values are stored, so that the fixed sizes win. The debug driver
    // also replaces the frame time and chirp rate, while samplesPerSecond stays as computed.
    switch (c.driverType) {
        case RADAR_DRIVER_ALGORITHM_MTT:
            fixSize(parameter->objectDetectInfo.MTT_UsbOutputMode != 0 ? 4206 : 20);
            break;
        case RADAR_DRIVER_ALGORITHM_VS:
        case RADAR_DRIVER_ALGORITHM_GR:
            fixSize(12);
            break;
        case RADAR_DRIVER_ALGORITHM_ABD:
            fixSize(304);
            break;
        case RADAR_DRIVER_DEBUG:
            fixSize(1024);
            c.frameTimeUS = 32000.0;
            c.chirpsPerSecond = 1000;
            break;
        default:
            break;
    }
}

void ZOLT_Interface_RadarParameter_CalcChirpTranferTime(tagRADARPARAMETER* parameter, double* rate,
                                                        double* time) {
    if (parameter == nullptr) return;
    ZOLT_Interface_RadarParameter_UpdateSampleSpeedInfo(parameter);
    const tagRADAR_CHIPCONFIG_INFO& c = parameter->chipConfigInfo;
    const double P = ChirpPeriodUS(c);
    const double T = c.frameTimeUS;
    // A lone chirp has the whole frame to get its data out; otherwise the next chirp follows after
    // one period.
    const double W = c.chirpsPerFrame == 1 ? T : P;
    // Worked out again, since the stored samplesPerChirp may by now be a driver's fixed size.
    // perFrame reads the stored bytesPerFrame and so does follow that fixed size.
    const Wide s = CalcDataSize(*parameter).samplesPerChirp;
    const double R = LinkRate(c);
    const double d = RadarParameter_PositiveDivisor(c.DSRate);

    double r = 0.0, t = 0.0;
    Wide mostBits = 0;
    // Bits per microsecond are Mbit/s: 256 samples make 258 x 32 = 8256 bits, which over 500 us
    // need 16.512 Mbit/s and on a 25 Mbit/s link take 330.24 us.
    auto perChirp = [&](Wide bits) {
        r = static_cast<double>(bits) / W;
        t = static_cast<double>(bits) / R;
    };
    auto perFrame = [&]() {
        const double bits = static_cast<double>(Wide{c.bytesPerFrame} * 8);
        r = bits / T;
        t = bits / R;
    };
    auto padZero = [&]() { perChirp((Wide{c.rawSampleSize} + 2) * 32); };

    switch (c.dataType) {
        case RADAR_DATA_RAW:
        case RADAR_DATA_1DFFT:
        case RADAR_DATA_HAS_RAW:
        case RADAR_DATA_HAS_FFT:
            if (c.dspOutputType == RADAR_DSP_OUTPUT_ADC_IO) break;
            if (IsQuillet(c.chipType)) {
                perChirp((s + 2) * 32);
            } else if (IsVorn(c.chipType)) {
                // No channel factor here: a raw sample of HAS_RAW counts 48 bits, a sample of the
                // other three data types 128. Without a chip both results stay 0.
                if (c.chipCount >= 1)
                    perChirp(c.dataType == RADAR_DATA_HAS_RAW ? 48 * (s + 2) : 128 * (s + 1));
                r /= d;
                t /= d;
            } else if (c.chipType == RADAR_CHIP_SENSOR_SARVO) {
                // The busiest chip sets the pace.
                const int chips = RadarParameter_GetBoundedChipCount(c.chipCount);
                for (int i = 0; i < chips; ++i) {
                    // The low four bits of the mask count: 15 gives 4 channels, so 256 samples
                    // make 258 x 4 x 32 = 33024 bits.
                    const Wide rxCount = std::bitset<4>(static_cast<unsigned>(c.RxChannelBit[i])).count();
                    const Wide bits = (s + 2) * rxCount * 32;
                    if (i == 0 || bits > mostBits) mostBits = bits;
                }
                if (chips > 0) perChirp(mostBits);
                r /= d;
                t /= d;
            } else {
                padZero();
            }
            break;
        case RADAR_DATA_1DFFT_PADZERO:
            padZero();
            break;
        case RADAR_DATA_2DFFT:
        case RADAR_DATA_2DFFT_PEAK:
            perFrame();
            break;
        case RADAR_DATA_HAS_RDM:
            perFrame();
            r /= d;
            t /= d;
            break;
        default:
            break;
    }
    // Doubles the required rate only; the transfer time is left as it is.
    if (c.SPIMerged != 0 && c.dspOutputType == RADAR_DSP_OUTPUT_DSP_SPI &&
        c.dataType != RADAR_DATA_2DFFT_PEAK) {
        r *= 2;
    }
    if (rate) *rate = r;
    if (time) *time = t;
}
