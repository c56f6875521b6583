/*
 * Translates between the numbers of the record's enumerations and their text words, in both
 * directions. Each enumeration has a constant word list, wrapped by MakeTable with its length and
 * two fallbacks; the two functions at the end scan whichever table they are given. Row order
 * matters only among rows of one value, where the first supplies the written word. Nothing is
 * modified at run time, so lookups need no locking.
 */
#include "dataprocess/parameter/RadarEnumWords_internal.h"

#include <cstring>
#include <iterator>

#include "common/base/text_compare_internal.h"
#include "dataprocess/parameter/RadarParameterEnums.h"

namespace {

// N is deduced from the array, so adding a row to a list updates wordCount by itself;
// kWaveTypeWords gives 3. The table keeps a pointer to the array, not a copy, so the array must
// live as long as the table, as the file-scope lists do.
template <int N>
constexpr tagRADAR_ENUM_TABLE MakeTable(const tagRADAR_ENUM_WORD (&words)[N], int fallbackValue,
                                        const char* otherWord) {
    return tagRADAR_ENUM_TABLE{words, N, fallbackValue, otherWord};
}

const tagRADAR_ENUM_WORD kChipTypeWords[] = {
    {RADAR_CHIP_SENSOR_GEN1, "Sensor_Gen1"},     {RADAR_CHIP_SENSOR_GEN2, "Sensor_Gen2"},
    {RADAR_CHIP_SENSOR_GEN21, "Sensor_Gen21"},   {RADAR_CHIP_SENSOR_GEN22, "Sensor_Gen22"},
    {RADAR_CHIP_SENSOR_SARVO, "Sensor_Sarvo"},   {RADAR_CHIP_SENSOR_VORNIV, "Sensor_VornIV"},
    {RADAR_CHIP_SENSOR_VORNV, "Sensor_VornV"},   {RADAR_CHIP_SENSOR_TREVIS, "Sensor_Trevis"},
};

// Aliases do not survive a round trip: "radar_cyusb" reads as RADAR_SOURCE_DEVKX2, which is
// written back as "radar_devkx2". Moving an alias above its main word would change what gets
// written.
const tagRADAR_ENUM_WORD kSourceTypeWords[] = {
    {RADAR_SOURCE_TTY, "radar_tty"},
    {RADAR_SOURCE_LIBUSB, "radar_libusb"},
    {RADAR_SOURCE_DEVKX2, "radar_devkx2"},
    {RADAR_SOURCE_DEVKX2, "radar_usb"},
    {RADAR_SOURCE_DEVKX2, "radar_cyusb"},
    {RADAR_SOURCE_DEVKX4, "radar_devkx4"},
    {RADAR_SOURCE_DEVKX4, "radar_ethernet"},
    {RADAR_SOURCE_USB_ADAPTER, "radar_usb_adapter"},
    {RADAR_SOURCE_NETCLIENT, "radar_netclient"},
};

// The suffix naming where the data comes from is dropped on reading: "dsraw_mcu" and "raw_fpga"
// both become RADAR_DATA_RAW and are written as "raw". "1dfft_padzero" has a value of its own and
// is not an alias of "1dfft".
const tagRADAR_ENUM_WORD kDataTypeWords[] = {
    {RADAR_DATA_RAW, "raw"},
    {RADAR_DATA_RAW, "raw_fpga"},
    {RADAR_DATA_RAW, "dsraw_fpga"},
    {RADAR_DATA_RAW, "dsraw_mcu"},
    {RADAR_DATA_RAW, "dsraw"},
    {RADAR_DATA_1DFFT, "1dfft"},
    {RADAR_DATA_1DFFT, "1dfft_fpga"},
    {RADAR_DATA_1DFFT, "1dfft_uart"},
    {RADAR_DATA_1DFFT, "1dfft_mcu"},
    {RADAR_DATA_1DFFT_PADZERO, "1dfft_padzero"},
    {RADAR_DATA_2DFFT, "2dfft"},
    {RADAR_DATA_2DFFT, "2dfft_fpga"},
    {RADAR_DATA_2DFFT, "2dfft_mcu"},
    {RADAR_DATA_2DFFT_PEAK, "2dfft_peak"},
    {RADAR_DATA_2DFFT_PEAK, "2dfftpeak_fpga"},
    {RADAR_DATA_HAS_RAW, "has_raw"},
    {RADAR_DATA_HAS_RAW, "raw_has"},
    {RADAR_DATA_HAS_RDM, "has_rdm"},
    {RADAR_DATA_HAS_RDM, "rdm_has"},
    {RADAR_DATA_HAS_FFT, "has_fft"},
    {RADAR_DATA_HAS_FFT, "fft_has"},
};

const tagRADAR_ENUM_WORD kDriverTypeWords[] = {
    {RADAR_DRIVER_TRANSFER, "transfer"},
    {RADAR_DRIVER_FACTORY, "factory"},
    {RADAR_DRIVER_ALGORITHM_MTT, "algorithm_mtt"},
    {RADAR_DRIVER_ALGORITHM_VS, "algorithm_vs"},
    {RADAR_DRIVER_ALGORITHM_ABD, "algorithm_abd"},
    {RADAR_DRIVER_ALGORITHM_GR, "algorithm_gr"},
    {RADAR_DRIVER_DEBUG, "debug"},
};

const tagRADAR_ENUM_WORD kWaveTypeWords[] = {
    {RADAR_WAVE_CW, "CW"}, {RADAR_WAVE_SAW_CW, "SAW_CW"}, {RADAR_WAVE_TRI_CW, "TRI_CW"},
};

const tagRADAR_ENUM_WORD kDspOutputTypeWords[] = {
    {RADAR_DSP_OUTPUT_ADC_IO, "adc_io"},
    {RADAR_DSP_OUTPUT_DSP_SPI, "dsp_spi"},
    {RADAR_DSP_OUTPUT_DSP_UART, "dsp_uart"},
};

const tagRADAR_ENUM_WORD kConfigInterfaceWords[] = {
    {RADAR_CONFIG_IIC, "config_iic"}, {RADAR_CONFIG_SPI, "config_spi"}, {RADAR_CONFIG_UART, "config_uart"},
};

const tagRADAR_ENUM_WORD kRegisterBitTypeWords[] = {
    {RADAR_REGISTER_A8_D16, "A8_D16"}, {RADAR_REGISTER_A16_D16, "A16_D16"}, {RADAR_REGISTER_A32_D32, "A32_D32"},
};

const tagRADAR_ENUM_WORD kObjectDetectTypeWords[] = {
    {RADAR_OBJECT_DETECT_RVA, "RVA"}, {RADAR_OBJECT_DETECT_MOD, "MOD"},
    {RADAR_OBJECT_DETECT_MPT, "MPT"}, {RADAR_OBJECT_DETECT_MTT, "MTT"},
};

// These are compared as text, not as numbers, so "1" or "1.00" does not match "1.0" and reads as
// the fallback RADAR_VITALSIGN_0A.
const tagRADAR_ENUM_WORD kVitalSignVersionWords[] = {
    {RADAR_VITALSIGN_0A, "0.A"}, {RADAR_VITALSIGN_0B, "0.B"}, {RADAR_VITALSIGN_10, "1.0"},
};

const tagRADAR_ENUM_WORD kTxGainLevelWords[] = {
    {RADAR_TXGAIN_PROFESSIONAL, "Professional"},
    {RADAR_TXGAIN_RECOMMENDED, "Recommended"},
    {RADAR_TXGAIN_SPECIAL, "Special"},
};

}  // namespace

// A const at namespace scope is private to its file by default; the extern declarations in the
// included header are what make these tables visible to others. An out-of-table chip number is
// written as "Unknown", which is no row of the list and therefore reads back as
// RADAR_CHIP_SENSOR_GEN1.
const tagRADAR_ENUM_TABLE gRadarChipTypeWords = MakeTable(kChipTypeWords, RADAR_CHIP_SENSOR_GEN1, "Unknown");
const tagRADAR_ENUM_TABLE gRadarSourceTypeWords = MakeTable(kSourceTypeWords, RADAR_SOURCE_TTY, "unknown");
const tagRADAR_ENUM_TABLE gRadarDataTypeWords = MakeTable(kDataTypeWords, RADAR_DATA_1DFFT, "Unknown");
const tagRADAR_ENUM_TABLE gRadarDriverTypeWords = MakeTable(kDriverTypeWords, RADAR_DRIVER_TRANSFER, "Unknown");
// Here both fallbacks agree: an out-of-table number is written as "SAW_CW" and reads back as
// RADAR_WAVE_SAW_CW. Keep the pair in step when changing either.
const tagRADAR_ENUM_TABLE gRadarWaveTypeWords = MakeTable(kWaveTypeWords, RADAR_WAVE_SAW_CW, "SAW_CW");
const tagRADAR_ENUM_TABLE gRadarDspOutputTypeWords =
    MakeTable(kDspOutputTypeWords, RADAR_DSP_OUTPUT_DSP_SPI, "dsp_spi");
const tagRADAR_ENUM_TABLE gRadarConfigInterfaceWords =
    MakeTable(kConfigInterfaceWords, RADAR_CONFIG_IIC, "config_iic");
const tagRADAR_ENUM_TABLE gRadarRegisterBitTypeWords =
    MakeTable(kRegisterBitTypeWords, RADAR_REGISTER_A16_D16, "A16_D16");
const tagRADAR_ENUM_TABLE gRadarObjectDetectTypeWords =
    MakeTable(kObjectDetectTypeWords, RADAR_OBJECT_DETECT_RVA, "Unknown");
const tagRADAR_ENUM_TABLE gRadarVitalSignVersionWords =
    MakeTable(kVitalSignVersionWords, RADAR_VITALSIGN_0A, "0.A");
// Never written by the configuration text; an out-of-table level prints as its fallback.
const tagRADAR_ENUM_TABLE gRadarTxGainLevelWords =
    MakeTable(kTxGainLevelWords, RADAR_TXGAIN_RECOMMENDED, "Recommended");

int RadarEnum_WordToValue(const tagRADAR_ENUM_TABLE& table, const char* word, int length) {
    // Any negative length, not just -1, means the word is terminated. A null word gets length 0,
    // and as no list holds an empty word, null and empty input both end at the fallback.
    const size_t n = word == nullptr ? 0 : length < 0 ? std::strlen(word) : static_cast<size_t>(length);
    for (int i = 0; i < table.wordCount; ++i) {
        const tagRADAR_ENUM_WORD& entry = table.words[i];
        // Comparing lengths first demands a whole-word match: "raw" has length 3 and so passes
        // over "raw_fpga" with 8. It also keeps a null word away from RangesMatch, which holds
        // only while no list contains an empty word.
        if (std::strlen(entry.word) == n && RangesMatch(entry.word, word, n, true)) return entry.value;
    }
    return table.fallbackValue;
}

// The result points at a string constant, so the caller neither frees it nor needs to copy it.
const char* RadarEnum_ValueToWord(const tagRADAR_ENUM_TABLE& table, int value) {
    for (int i = 0; i < table.wordCount; ++i)
        if (table.words[i].value == value) return table.words[i].word;
    return table.otherWord;
}
