/*
 * Checks the conversion between the words of a radar configuration text and the integers behind
 * them. RadarEnum_WordToValue searches a given table without regard to case and falls back to a
 * value fixed for that table; RadarEnum_ValueToWord goes the other way and yields one spelling per
 * value. Two hand-written lists pin particular words, aliases and fallbacks, and a third test
 * covers explicit lengths and null. The last test walks the tables' own entries, so a word added
 * to one of them is checked without a new case.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "dataprocess/parameter/RadarEnumWords_internal.h"

namespace {

// table is only a label for the failure message; words is the table that gets searched.
struct WordCase {
    const char* table;
    const tagRADAR_ENUM_TABLE* words;
    const char* word;
    int value;
};

struct ValueCase {
    const char* table;
    const tagRADAR_ENUM_TABLE* words;
    int value;
    const char* word;
};

}  // namespace

// An unknown word raises no error but gives the table's fallback, 0 for "chip" and 1 for "source".
// Sensor_Gen3 and Sensor_Gen1 both give 0, so a caller cannot tell them apart by the result. The
// whole word has to match: RADAR_USB gives 3 and radar_usb_adapter gives 5, while radar_usb_
// matches neither and falls back to 1.
TEST(RadarEnumWords, WordToValue) {
    const WordCase cases[] = {
        {"chip", &gRadarChipTypeWords, "Sensor_Gen1", 0},
        {"chip", &gRadarChipTypeWords, "sensor_gen22", 3},
        {"chip", &gRadarChipTypeWords, "SENSOR_VORNIV", 5},
        {"chip", &gRadarChipTypeWords, "Sensor_Trevis", 7},
        {"chip", &gRadarChipTypeWords, "Sensor_Gen3", 0},
        {"source", &gRadarSourceTypeWords, "radar_libusb", 2},
        {"source", &gRadarSourceTypeWords, "RADAR_USB", 3},
        {"source", &gRadarSourceTypeWords, "radar_cyusb", 3},
        {"source", &gRadarSourceTypeWords, "radar_devkx2", 3},
        {"source", &gRadarSourceTypeWords, "Radar_Ethernet", 4},
        {"source", &gRadarSourceTypeWords, "radar_usb_adapter", 5},
        {"source", &gRadarSourceTypeWords, "radar_netclient", 6},
        {"source", &gRadarSourceTypeWords, "radar_usb_", 1},
        {"source", &gRadarSourceTypeWords, "", 1},
        {"data", &gRadarDataTypeWords, "raw", 0},
        {"data", &gRadarDataTypeWords, "DSRAW_MCU", 0},
        {"data", &gRadarDataTypeWords, "dsraw", 0},
        {"data", &gRadarDataTypeWords, "1dfft_uart", 1},
        {"data", &gRadarDataTypeWords, "1dfft_padzero", 2},
        {"data", &gRadarDataTypeWords, "2dfft_mcu", 3},
        {"data", &gRadarDataTypeWords, "2dfftpeak_fpga", 4},
        {"data", &gRadarDataTypeWords, "raw_has", 5},
        {"data", &gRadarDataTypeWords, "RDM_HAS", 6},
        {"data", &gRadarDataTypeWords, "fft_has", 7},
        {"data", &gRadarDataTypeWords, "3dfft", 1},
        {"driver", &gRadarDriverTypeWords, "factory", 1},
        {"driver", &gRadarDriverTypeWords, "Algorithm_GR", 13},
        {"driver", &gRadarDriverTypeWords, "debug", 100},
        {"driver", &gRadarDriverTypeWords, "algorithm", 0},
        {"wave", &gRadarWaveTypeWords, "cw", 0},
        {"wave", &gRadarWaveTypeWords, "tri_cw", 2},
        {"wave", &gRadarWaveTypeWords, "square", 1},
        {"dsp", &gRadarDspOutputTypeWords, "ADC_IO", 0},
        {"dsp", &gRadarDspOutputTypeWords, "dsp_uart", 2},
        {"dsp", &gRadarDspOutputTypeWords, "dsp", 1},
        {"config", &gRadarConfigInterfaceWords, "config_spi", 1},
        {"config", &gRadarConfigInterfaceWords, "config_uart", 2},
        {"config", &gRadarConfigInterfaceWords, "config_usb", 0},
        {"bits", &gRadarRegisterBitTypeWords, "a8_d16", 0},
        {"bits", &gRadarRegisterBitTypeWords, "A32_D32", 2},
        {"bits", &gRadarRegisterBitTypeWords, "A8_D8", 1},
        {"detect", &gRadarObjectDetectTypeWords, "mtt", 3},
        {"detect", &gRadarObjectDetectTypeWords, "MPT", 2},
        {"detect", &gRadarObjectDetectTypeWords, "CFAR", 0},
        {"vital", &gRadarVitalSignVersionWords, "0.b", 1},
        {"vital", &gRadarVitalSignVersionWords, "1.0", 2},
        {"vital", &gRadarVitalSignVersionWords, "2.0", 0},
        {"gain level", &gRadarTxGainLevelWords, "professional", 0},
        {"gain level", &gRadarTxGainLevelWords, "SPECIAL", 2},
        {"gain level", &gRadarTxGainLevelWords, "Normal", 1},
    };
    for (const WordCase& c : cases)
        EXPECT_EQ(RadarEnum_WordToValue(*c.words, c.word), c.value) << c.table << " \"" << c.word << "\"";
}

TEST(RadarEnumWords, WordWithLengthAndNull) {
    // A word inside a longer text, as a parser holds it.
    const std::string line = "dataType=has_rdm\r\nnext";
    // "dataType=" is 9 characters long, so + 9 is the start of has_rdm and 7 is its length. Only
    // the length ends the word here, because a carriage return follows it and not a terminator.
    EXPECT_EQ(RadarEnum_WordToValue(gRadarDataTypeWords, line.c_str() + 9, 7), 6);
    EXPECT_EQ(RadarEnum_WordToValue(gRadarDataTypeWords, line.c_str() + 9, 3), 1) << "\"has\" alone is unknown";
    EXPECT_EQ(RadarEnum_WordToValue(gRadarDataTypeWords, line.c_str() + 9, 0), 1);
    // Null gives the fallback as well, even when a length of 5 comes with it, so the pointer has
    // to be tested before the length is used.
    EXPECT_EQ(RadarEnum_WordToValue(gRadarSourceTypeWords, nullptr), 1);
    EXPECT_EQ(RadarEnum_WordToValue(gRadarChipTypeWords, nullptr, 5), 0);
}

// Where several words share a value, one of them is the written form: RADAR_USB, radar_cyusb and
// radar_devkx2 all read as 3, and 3 is written as radar_devkx2. For a value outside the table some
// tables give "Unknown" or "unknown", others an ordinary word, such as config_iic for 9. The
// comparison is case-sensitive, so the exact spelling is pinned too.
TEST(RadarEnumWords, ValueToWord) {
    const ValueCase cases[] = {
        {"chip", &gRadarChipTypeWords, 0, "Sensor_Gen1"},
        {"chip", &gRadarChipTypeWords, 6, "Sensor_VornV"},
        {"chip", &gRadarChipTypeWords, 8, "Unknown"},
        {"chip", &gRadarChipTypeWords, -1, "Unknown"},
        {"source", &gRadarSourceTypeWords, 3, "radar_devkx2"},
        {"source", &gRadarSourceTypeWords, 4, "radar_devkx4"},
        {"source", &gRadarSourceTypeWords, 0, "unknown"},
        {"source", &gRadarSourceTypeWords, 7, "unknown"},
        {"data", &gRadarDataTypeWords, 0, "raw"},
        {"data", &gRadarDataTypeWords, 4, "2dfft_peak"},
        {"data", &gRadarDataTypeWords, 7, "has_fft"},
        {"data", &gRadarDataTypeWords, 8, "Unknown"},
        {"driver", &gRadarDriverTypeWords, 12, "algorithm_abd"},
        {"driver", &gRadarDriverTypeWords, 2, "Unknown"},
        {"wave", &gRadarWaveTypeWords, 2, "TRI_CW"},
        {"wave", &gRadarWaveTypeWords, 3, "SAW_CW"},
        {"dsp", &gRadarDspOutputTypeWords, 0, "adc_io"},
        {"dsp", &gRadarDspOutputTypeWords, -2, "dsp_spi"},
        {"config", &gRadarConfigInterfaceWords, 2, "config_uart"},
        {"config", &gRadarConfigInterfaceWords, 9, "config_iic"},
        {"bits", &gRadarRegisterBitTypeWords, 0, "A8_D16"},
        {"bits", &gRadarRegisterBitTypeWords, 5, "A16_D16"},
        {"detect", &gRadarObjectDetectTypeWords, 1, "MOD"},
        {"detect", &gRadarObjectDetectTypeWords, 4, "Unknown"},
        {"vital", &gRadarVitalSignVersionWords, 2, "1.0"},
        {"vital", &gRadarVitalSignVersionWords, 3, "0.A"},
        {"gain level", &gRadarTxGainLevelWords, 2, "Special"},
        {"gain level", &gRadarTxGainLevelWords, 5, "Recommended"},
    };
    for (const ValueCase& c : cases)
        EXPECT_STREQ(RadarEnum_ValueToWord(*c.words, c.value), c.word) << c.table << " " << c.value;
}

TEST(RadarEnumWords, EveryWordReadsBackAndEveryValueRoundTrips) {
    // This list is kept by hand: a new table is swept only once it is added here.
    const tagRADAR_ENUM_TABLE* tables[] = {
        &gRadarChipTypeWords,        &gRadarSourceTypeWords,       &gRadarDataTypeWords,
        &gRadarDriverTypeWords,      &gRadarWaveTypeWords,         &gRadarDspOutputTypeWords,
        &gRadarConfigInterfaceWords, &gRadarRegisterBitTypeWords,  &gRadarObjectDetectTypeWords,
        &gRadarVitalSignVersionWords, &gRadarTxGainLevelWords,
    };
    for (const tagRADAR_ENUM_TABLE* table : tables) {
        for (int i = 0; i < table->wordCount; ++i) {
            // Aliases are entries too, so radar_cyusb is checked as 3, then written as
            // radar_devkx2, which has to read as 3 again.
            const tagRADAR_ENUM_WORD& entry = table->words[i];
            std::string upper = entry.word;
            // toupper is undefined for negative values other than EOF, and a plain char may be
            // negative, hence the cast to unsigned char first.
            for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            // If a table held one word twice with different values, the search could return only
            // one of them and the other entry would fail here.
            EXPECT_EQ(RadarEnum_WordToValue(*table, entry.word), entry.value) << entry.word;
            EXPECT_EQ(RadarEnum_WordToValue(*table, upper.c_str()), entry.value) << upper;
            // The written word of a value reads back as that value.
            EXPECT_EQ(RadarEnum_WordToValue(*table, RadarEnum_ValueToWord(*table, entry.value)), entry.value);
        }
    }
}
