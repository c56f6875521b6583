#pragma once
// Words of the record's enumerations, as the configuration text and the register reports
// carry them. One table per enumeration drives both directions.

struct tagRADAR_ENUM_WORD {
    int value;
    const char* word;
};

struct tagRADAR_ENUM_TABLE {
    // The first entry of a value is the word written for it; later entries are read-only aliases.
    const tagRADAR_ENUM_WORD* words;
    int wordCount;
    int fallbackValue;       // what an unknown word reads as
    const char* otherWord;   // what a number outside the table is written as
};

extern const tagRADAR_ENUM_TABLE gRadarChipTypeWords;
extern const tagRADAR_ENUM_TABLE gRadarSourceTypeWords;
extern const tagRADAR_ENUM_TABLE gRadarDataTypeWords;
extern const tagRADAR_ENUM_TABLE gRadarDriverTypeWords;
extern const tagRADAR_ENUM_TABLE gRadarWaveTypeWords;
extern const tagRADAR_ENUM_TABLE gRadarDspOutputTypeWords;
extern const tagRADAR_ENUM_TABLE gRadarConfigInterfaceWords;
extern const tagRADAR_ENUM_TABLE gRadarRegisterBitTypeWords;
extern const tagRADAR_ENUM_TABLE gRadarObjectDetectTypeWords;
extern const tagRADAR_ENUM_TABLE gRadarVitalSignVersionWords;
extern const tagRADAR_ENUM_TABLE gRadarTxGainLevelWords;

// Case-insensitive (ASCII letters only); length -1 runs to the terminator; a null or unknown
// word gives the table's fallback number.
int RadarEnum_WordToValue(const tagRADAR_ENUM_TABLE& table, const char* word, int length = -1);
// Never null.
const char* RadarEnum_ValueToWord(const tagRADAR_ENUM_TABLE& table, int value);
