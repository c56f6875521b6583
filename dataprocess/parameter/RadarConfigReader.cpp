/*
 * Fills a radar parameter record from configuration text in a buffer or file. The record is first
 * initialised, then spaces and tabs are removed and the text is cut into blocks at empty lines. A
 * block's header selects the version check, a key table section or the register parser, and key
 * lines are stored by the kind of their table row. Lines take effect in text order, so a few keys
 * depend on earlier ones; limits that involve several keys mostly wait until all blocks are read.
 * The result tells only whether the version line matched.
 */
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "common/base/DbgOutput.h"
#include "common/base/DigitalValue.h"
#include "common/base/FileData.h"
#include "common/base/HexString.h"
#include "common/base/text_compare_internal.h"
#include "dataprocess/parameter/RadarChannelCount.h"
#include "dataprocess/parameter/RadarConfigFile.h"
#include "dataprocess/parameter/RadarConfigKeys_internal.h"
#include "dataprocess/parameter/RadarConfigNumbers_internal.h"
#include "dataprocess/parameter/RadarGainTable_internal.h"
#include "dataprocess/parameter/RadarNumberBounds_internal.h"
#include "dataprocess/parameter/RadarRegisterSection.h"

namespace {
// Compared after blanks are gone and ignoring case, so "Ver = 1.1.4" matches too.
constexpr std::string_view kVersionLine = "ver=1.1.4";

// The gain keys' loader state: it outlives loads and Init, and every load in the process shares it.
struct tagGAIN_STORES {
    // Held from parsing a gain line until the chip fields are updated, because a new level is
    // combined with codes kept from earlier lines or loads.
    std::mutex lock;
    int txGainLevel[4] = {};
    int txGainCode[4] = {};
    int rxGainCode[4] = {};
};

tagGAIN_STORES& GainStores() {
    static tagGAIN_STORES stores;
    return stores;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && RangesMatch(a.data(), b.data(), a.size(), true);
}

// Calls f(piece) for each piece between separators, empty pieces included except an empty last one.
template <typename F>
void ForEachPiece(std::string_view text, std::string_view separator, F&& f) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            f(text.substr(start));
            return;
        }
        f(text.substr(start, at - start));
        start = at + separator.size();
    }
}

// Lengths passed on as int; a multi-gigabyte piece is cut rather than turned negative (which
// would mean "up to the terminator").
int LengthOf(std::string_view text) { return static_cast<int>(std::min<size_t>(text.size(), INT_MAX)); }

template <typename T>
T& FieldOf(const tagRADAR_CONFIG_KEY& key, tagRADARPARAMETER& parameter) {
    // The cast is unchecked: T must be the type that the row's kind stands for.
    return *static_cast<T*>(key.field(parameter));
}

// Parses at most capacity values into the field; only the entries the line gives are replaced.
void ReadArray(const tagRADAR_CONFIG_KEY& key, std::string_view value, void* field) {
    // Room for the largest array row, 256 doubles; a row with more elements needs a bigger buffer
    // here.
    alignas(double) unsigned char parsed[256 * sizeof(double)];
    const int size = gDigitalTypeSize[key.digitalType];
    const int count = std::min(ParseDigitalArrayValue(value.data(), LengthOf(value), ",;", 2, 0,
                                                      key.digitalType, parsed, key.capacity),
                               key.capacity);
    if (key.digitalType == DIGITAL_TYPE_DOUBLE) {
        for (int i = 0; i < count; ++i) {
            double v;
            std::memcpy(&v, parsed + i * size, sizeof v);
            v = RadarConfig_FiniteOrZero(v);
            std::memcpy(parsed + i * size, &v, sizeof v);
        }
    }
    if (count > 0) std::memcpy(field, parsed, static_cast<size_t>(count) * static_cast<size_t>(size));
}

void ReadText(const tagRADAR_CONFIG_KEY& key, std::string_view value, char* field) {
    std::memset(field, 0, static_cast<size_t>(key.capacity));
    std::memcpy(field, value.data(), std::min(value.size(), static_cast<size_t>(key.capacity - 1)));
}

// Row past the table gives row 0 in the table lookup; sums beyond int also go there.
int GainRow(int start, int code) {
    const int64_t row = static_cast<int64_t>(start) + code;
    return row < 0 || row > INT_MAX ? -1 : static_cast<int>(row);
}

void UpdateTxGain(tagGAIN_STORES& stores, tagRADAR_CHIPCONFIG_INFO& chip) {
    // Each level starts at its own row of one shared gain table, and the code counts on from
    // there: level 1 with code 3 is row 13 + 3 = 16.
    static const int kLevelStartRow[3] = {0, 13, 25};
    const int chips = RadarParameter_GetBoundedChipCount(chip.chipCount);
    for (int j = 0; j < chips; ++j) {
        // Keeps the index within the three start rows whatever number the word lookup gave.
        stores.txGainLevel[j] = std::clamp(stores.txGainLevel[j], 0, 2);
        const tagTXGAINCONFIG* row = RadarGainTable_TxRow(
            RADAR_CHIP_SENSOR_GEN1, GainRow(kLevelStartRow[stores.txGainLevel[j]], stores.txGainCode[j]));
        if (row != nullptr) chip.TxPOutdBm[j] = row->POutdBm;
    }
}

void UpdateRxGain(tagGAIN_STORES& stores, tagRADAR_CHIPCONFIG_INFO& chip) {
    const int chips = RadarParameter_GetBoundedChipCount(chip.chipCount);
    for (int j = 0; j < chips; ++j) {
        // Rx codes have no levels, so the code itself is the row. Without a row the chip keeps its
        // previous gain.
        const tagRXGAINCONFIG* row = RadarGainTable_RxRow(RADAR_CHIP_SENSOR_GEN1, stores.rxGainCode[j]);
        if (row != nullptr) chip.RxGaindB[j] = row->GaindB;
    }
}

// Word i of "a,b;c" becomes level i; the fourth word takes the rest of the line.
void ReadTxGainLevels(std::string_view value, int (&levels)[4]) {
    int i = 0;
    size_t start = 0;
    while (start < value.size() && i < 4) {
        size_t end = i == 3 ? value.size() : value.find_first_of(",;", start);
        if (end == std::string_view::npos) end = value.size();
        levels[i++] = RadarEnum_WordToValue(gRadarTxGainLevelWords, value.data() + start,
                                            LengthOf(value.substr(start, end - start)));
        start = end + 1;
    }
}

// The gain keys: honoured only for chip type 0. False: the line counts as an unknown tag.
bool ApplyGainKey(int kind, std::string_view value, tagRADARPARAMETER& parameter) {
    tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    // This is the type as read so far, so a chipType line further down does not help a gain line
    // above it.
    if (chip.chipType != RADAR_CHIP_SENSOR_GEN1) return false;
    tagGAIN_STORES& stores = GainStores();
    const std::lock_guard<std::mutex> hold(stores.lock);
    const int length = LengthOf(value);
    switch (kind) {
        case RADAR_CONFIG_TX_GAIN_LEVEL:
            ReadTxGainLevels(value, stores.txGainLevel);
            UpdateTxGain(stores, chip);
            break;
        case RADAR_CONFIG_TX_GAIN_CODE:
            ParseDigitalArrayValue(value.data(), length, ",;", 2, 0, DIGITAL_TYPE_INT, stores.txGainCode, 4);
            UpdateTxGain(stores, chip);
            break;
        default:
            ParseDigitalArrayValue(value.data(), length, ",;", 2, 0, DIGITAL_TYPE_INT, stores.rxGainCode, 4);
            UpdateRxGain(stores, chip);
            break;
    }
    return true;
}

void SetChipMasks(int (&masks)[4], int chipCount, int mask) {
    // chipCount is still unchecked while lines are read, so the loop uses a bounded value. Only
    // chips counted so far are set; a chipCount line further down does not extend the mask to the
    // added ones.
    const int chips = RadarParameter_GetBoundedChipCount(chipCount);
    for (int j = 0; j < chips; ++j) masks[j] = mask;
}

void ApplyCascadingMode(std::string_view value, tagRADAR_CHIPCONFIG_INFO& chip) {
    static const struct {
        const char* word;
        int count;
    } kModes[] = {{"1Chip", 1}, {"2Chip", 2}, {"4Chip", 4}};
    for (const auto& mode : kModes)
        if (EqualNoCase(value, mode.word)) chip.chipCount = mode.count;
}

void ApplyTxType(std::string_view value, tagRADAR_CHIPCONFIG_INFO& chip) {
    // -1 sets all bits of a mask. A word other than these two changes nothing.
    if (EqualNoCase(value, "TxOFF"))
        SetChipMasks(chip.TxChannelBit, chip.chipCount, 0);
    else if (EqualNoCase(value, "Tx1"))
        SetChipMasks(chip.TxChannelBit, chip.chipCount, -1);
}

void ApplyRxType(std::string_view value, tagRADAR_CHIPCONFIG_INFO& chip) {
    // Each mask has one bit per receiver, so Rx3 is 4, which is bit 2. The -1 of Rx_ALL is cut to
    // the real channels after the load.
    static const struct {
        const char* word;
        int mask;
    } kTypes[] = {
        {"RxOFF", 0}, {"Rx_ALL", -1}, {"Rx1", 1}, {"Rx2", 2}, {"Rx3", 4}, {"Rx4", 8},
    };
    for (const auto& type : kTypes)
        if (EqualNoCase(value, type.word)) {
            SetChipMasks(chip.RxChannelBit, chip.chipCount, type.mask);
            return;
        }
}

void ReadChannelPhase(std::string_view value, CPtrListCtrl& list) {
    // The list gets four entries per line, so values the line omits are added as 0.0.
    double phases[4] = {};
    ParseDigitalArrayValue(value.data(), LengthOf(value), ",;", 2, 0, DIGITAL_TYPE_DOUBLE, phases, 4);
    for (double phase : phases) list.AddData(RadarParameter_PhaseToItem(RadarConfig_FiniteOrZero(phase)));
}

// False when the key's kind refuses the line (a gain key off chip type 0).
bool ApplyKey(const tagRADAR_CONFIG_KEY& key, std::string_view value, tagRADARPARAMETER& parameter) {
    tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    switch (key.kind) {
        case RADAR_CONFIG_DECIMAL:
            // The minimum is INT_MIN for rows without a floor, which leaves the number as read;
            // with a floor of 2, "1" is stored as 2.
            FieldOf<int>(key, parameter) = std::max(RadarConfig_ReadDecimal(value), key.minimum);
            break;
        case RADAR_CONFIG_HEX:
            FieldOf<int>(key, parameter) =
                static_cast<int>(HexStringToUint32A(value.data(), LengthOf(value)));
            break;
        case RADAR_CONFIG_FLOAT:
            FieldOf<double>(key, parameter) = RadarConfig_ReadFloat(value);
            break;
        case RADAR_CONFIG_WORD:
            FieldOf<int>(key, parameter) = RadarEnum_WordToValue(*key.words, value.data(), LengthOf(value));
            break;
        case RADAR_CONFIG_TEXT:
            ReadText(key, value, static_cast<char*>(key.field(parameter)));
            break;
        case RADAR_CONFIG_ARRAY:
            ReadArray(key, value, key.field(parameter));
            break;
        case RADAR_CONFIG_CHANNEL_PHASE:
            ReadChannelPhase(value, FieldOf<CPtrListCtrl>(key, parameter));
            break;
        case RADAR_CONFIG_CASCADING_MODE:
            ApplyCascadingMode(value, chip);
            break;
        case RADAR_CONFIG_TX_OFF:
            // The switch is inverted and concerns only the first chip: "txOff=0" sets its mask to
            // 1, another number clears it.
            chip.TxChannelBit[0] = RadarConfig_ReadDecimal(value) == 0 ? 1 : 0;
            break;
        case RADAR_CONFIG_TX_TYPE:
            ApplyTxType(value, chip);
            break;
        case RADAR_CONFIG_RX_TYPE:
            ApplyRxType(value, chip);
            break;
        default:
            // The kinds left are the three gain keys. A new kind without its own case would end up
            // here and be taken for an Rx gain code.
            return ApplyGainKey(key.kind, value, parameter);
    }
    return true;
}

const tagRADAR_CONFIG_KEY* FindKey(const tagRADAR_CONFIG_SECTION& section, std::string_view name) {
    for (int i = 0; i < section.keyCount; ++i)
        if (EqualNoCase(name, section.keys[i].key)) return &section.keys[i];
    return nullptr;
}

void ReadSection(const tagRADAR_CONFIG_SECTION& section, std::string_view body,
                 tagRADARPARAMETER& parameter) {
    ForEachPiece(body, "\r\n", [&](std::string_view line) {
        if (!line.empty() && line[0] == '#') return;
        const size_t equals = line.find('=');
        // A line without '=' gets no key, and the test below then stops before equals + 1 is used
        // with npos.
        const tagRADAR_CONFIG_KEY* key =
            equals == std::string_view::npos ? nullptr : FindKey(section, line.substr(0, equals));
        if (key == nullptr || !ApplyKey(*key, line.substr(equals + 1), parameter))
            DbgOutputA(DBG_LEVEL_INFO, "Unknown tag in %s Field!\r\n", section.header);
    });
}

void ReadChipConfigSection(const tagRADAR_CONFIG_SECTION& section, std::string_view body,
                           tagRADARPARAMETER& parameter) {
    tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    // Overrides the initialised values so that a text without a row count ends up with all chirps:
    // -1 fails the range check below and becomes chirpsPerFrame.
    chip._1DFFTOutputStartRow = 0;
    chip._1DFFTOutputRows = -1;
    ReadSection(section, body, parameter);
    // Chirps first: the rows are bounded by the count the record keeps, so a saved file reloads
    // to the same values.
    if (chip.chirpsPerFrame < 1) chip.chirpsPerFrame = 1;
    if (chip._1DFFTOutputRows < 1 || chip._1DFFTOutputRows > chip.chirpsPerFrame)
        chip._1DFFTOutputRows = chip.chirpsPerFrame;
    if (chip._1DFFTWinCoefSize >= chip._1DFFTCalcSize) chip._1DFFTWinCoefEnable = 0;
    const int64_t winEnd = static_cast<int64_t>(chip._1DFFTWinCoefSize) + chip._1DFFTWinCoefStart;
    // Moves the window back so that it ends at the transform size: with calc size 128, window size
    // 64 and start 100 the end is 164, so start becomes 64.
    if (chip._1DFFTCalcSize < winEnd) {
        const int64_t start = static_cast<int64_t>(chip._1DFFTCalcSize) - chip._1DFFTWinCoefSize;
        chip._1DFFTWinCoefStart = static_cast<int>(std::clamp<int64_t>(start, INT_MIN, INT_MAX));
    }
}

// Returns 1 when the block holds the version line.
int ReadVersion(std::string_view body) {
    int matched = 0;
    ForEachPiece(body, "\r\n", [&](std::string_view line) {
        if (matched != 0 || (!line.empty() && line[0] == '#')) return;
        if (EqualNoCase(line, kVersionLine))
            matched = 1;
        else
            DbgOutputA(DBG_LEVEL_INFO, "Unknown tag in [VERSION] Field!\r\n");
    });
    if (matched == 0) DbgOutputA(DBG_LEVEL_INFO, "config file version mismatch!\r\n");
    return matched;
}

const tagRADAR_CONFIG_SECTION* FindSection(std::string_view header) {
    for (int i = 0; i < gRadarConfigSectionCount; ++i) {
        const tagRADAR_CONFIG_SECTION& section = gRadarConfigSections[i];
        if (EqualNoCase(header, section.header) ||
            (section.alias != nullptr && EqualNoCase(header, section.alias)))
            return &section;
    }
    return nullptr;
}

void ReadBlock(std::string_view block, tagRADARPARAMETER& parameter, int& result) {
    // Anything before the bracket is skipped, such as the line break left over when two empty
    // lines separate the blocks.
    const size_t open = block.find('[');
    if (open == std::string_view::npos) return;
    // The header needs its closing bracket right before CR LF; a block without that is dropped
    // silently, as is one with no body.
    const size_t close = block.find("]\r\n", open);
    if (close == std::string_view::npos) return;
    const std::string_view header = block.substr(open, close + 1 - open);
    const std::string_view body = block.substr(close + 3);
    if (body.empty()) return;
    if (EqualNoCase(header, "[VERSION]")) {
        // The result is raised to 1 and not lowered again, so a second version block that fails
        // does not undo a match. A mismatch does not stop the load either.
        if (ReadVersion(body) != 0) result = 1;
        return;
    }
    const tagRADAR_CONFIG_SECTION* section = FindSection(header);
    if (section == nullptr)
        RadarParameter_ProcessRegisterInfo(header.data(), LengthOf(header), body.data(), LengthOf(body),
                                           &parameter.registerInfo);
    else if (std::strcmp(section->header, "[CHIPCONFIGINFO]") == 0)
        ReadChipConfigSection(*section, body, parameter);
    else
        ReadSection(*section, body, parameter);
}

// Per-chip arrays hold 4 entries; a count outside 1..4 is outside the record.
void ClampChipCount(tagRADAR_CHIPCONFIG_INFO& chip) {
    const int bounded = std::clamp(chip.chipCount, 1, 4);
    if (bounded == chip.chipCount) return;
    DbgOutputA(DBG_LEVEL_WARNING, "chipCount %d out of range, set to %d\r\n", chip.chipCount, bounded);
    chip.chipCount = bounded;
}

// Lowers a value above the bound, then raises a negative one to 0.
int ClampStartCol(int value, int64_t bound) {
    // The order matters when the bound is negative: a bound of -8 first lowers 5 to -8, then the
    // result is 0.
    int64_t v = value;
    if (v > bound) v = bound;
    return v < 0 ? 0 : static_cast<int>(v);
}

// These limits compare keys that may come in any order or from different sections, so they cannot
// be applied line by line.
void ClampAfterLoad(tagRADARPARAMETER& parameter) {
    tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    tagRADAR_OBJECTDETECT_INFO& detect = parameter.objectDetectInfo;
    if (parameter.bgRemoveInfo.BGAccAvgCount < 32) parameter.bgRemoveInfo.BGAccAvgCount = 32;

    const int rxChannels = RadarParameter_GetRxChannelCountPerChip(&parameter);
    // With 4 channels the limit is (1 << 4) - 1 = 15, so a mask of -1 becomes 15.
    for (int& mask : chip.RxChannelBit) mask &= (1 << rxChannels) - 1;

    if (chip.chipType == RADAR_CHIP_SENSOR_VORNIV && chip.dataType == RADAR_DATA_HAS_RDM) {
        chip._1DFFTOutputStartCol = ClampStartCol(
            chip._1DFFTOutputStartCol, static_cast<int64_t>(chip._1DFFTCalcSize) - chip._1DFFTOutputCols);
        chip._2DFFTOutputStartCol = ClampStartCol(
            chip._2DFFTOutputStartCol, static_cast<int64_t>(chip._1DFFTCalcSize) - chip._2DFFTOutputCols);
    }

    // The range test relies on the order of the enumeration values, so a type inserted between
    // these two is treated alike.
    const bool quilletOrVornV =
        (chip.chipType >= RADAR_CHIP_SENSOR_GEN1 && chip.chipType <= RADAR_CHIP_SENSOR_GEN22) ||
        chip.chipType == RADAR_CHIP_SENSOR_VORNV;
    if (quilletOrVornV) {
        const int type = chip.dataType;
        // In these formats the sample count follows the FFT output columns, overriding a
        // samplesPerChirp given in the text.
        if (type == RADAR_DATA_1DFFT || type == RADAR_DATA_1DFFT_PADZERO || type == RADAR_DATA_HAS_FFT)
            chip.samplesPerChirp = chip._1DFFTOutputCols;
        // For the other data types the 2D fields are derived from the chirp count and override
        // what the text gave. The divisor is at least 1 to avoid dividing by zero; 32 chirps give
        // 4096 / 32 = 128 columns on VornV and 1024 / 32 = 32 on the others.
        if (type != RADAR_DATA_2DFFT && type != RADAR_DATA_2DFFT_PEAK && type != RADAR_DATA_HAS_RDM) {
            const int chirps = std::max(chip.chirpsPerFrame, 1);
            chip._2DFFTCalcSize = chip.chirpsPerFrame;
            chip._2DFFTOutputStartCol = 0;
            chip._2DFFTOutputStartRow = 0;
            chip._2DFFTOutputRows = chip.chirpsPerFrame;
            chip._2DFFTOutputCols = (chip.chipType == RADAR_CHIP_SENSOR_VORNV ? 4096 : 1024) / chirps;
        }
    }

    // The count is settled first because the maximum is bounded by it; a count of 0 brings the
    // maximum to -1.
    if (detect.rangeGateCount > chip._1DFFTOutputCols) detect.rangeGateCount = chip._1DFFTOutputCols;
    if (detect.rangeGateCount < 0) detect.rangeGateCount = 0;
    if (detect.rangeGateMax < 0) detect.rangeGateMax = 0;
    if (detect.rangeGateMax > detect.rangeGateCount - 1) detect.rangeGateMax = detect.rangeGateCount - 1;
}

int LoadText(std::string_view text, tagRADARPARAMETER& parameter) {
    // Keys missing from the text keep the values set here.
    ZOLT_Interface_RadarParameter_Init(&parameter);
    std::string compact(text);
    // Blanks vanish inside values as well. A line holding only blanks becomes empty and so
    // separates blocks.
    compact.erase(
        std::remove_if(compact.begin(), compact.end(), [](char c) { return c == ' ' || c == '\t'; }),
        compact.end());
    int result = 0;
    ForEachPiece(compact, "\r\n\r\n", [&](std::string_view block) {
        if (!block.empty()) ReadBlock(block, parameter, result);
    });
    ClampChipCount(parameter.chipConfigInfo);
    ClampAfterLoad(parameter);
    return result;
}
}  // namespace

// A null record returns 0 at once, and null text gives an initialised record and 0. A negative
// length means the text ends at a zero byte; otherwise exactly length bytes are taken, so no
// terminator is needed.
int ZOLT_Interface_RadarParameter_LoadFromBuffer(const char* text, int length, tagRADARPARAMETER* parameter) {
    if (parameter == nullptr) return 0;
    if (text == nullptr) {
        ZOLT_Interface_RadarParameter_Init(parameter);
        return 0;
    }
    // Covers the whole load, so parsing that follows the thread's locale also expects '.' as
    // decimal point.
    const CRadarConfigCLocale cLocale;
    return LoadText(std::string_view(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length)),
                    *parameter);
}

int ZOLT_Interface_RadarParameter_LoadFromFile(const char* path, tagRADARPARAMETER* parameter) {
    if (parameter == nullptr) return 0;
    uint8_t* data = nullptr;
    const int64_t size = path == nullptr ? 0 : ReadFileDataA(path, &data);
    // A null path, a failed read and an empty file end alike: an initialised record and result 0,
    // with the path not stored.
    if (size <= 0 || data == nullptr) {
        ReleaseFileData(data);
        ZOLT_Interface_RadarParameter_Init(parameter);
        return 0;
    }
    int result;
    {
        // The text view points into data, so the buffer is released only after the load; the inner
        // block puts the locale back before that.
        const CRadarConfigCLocale cLocale;
        result = LoadText(std::string_view(reinterpret_cast<const char*>(data), static_cast<size_t>(size)),
                          *parameter);
    }
    ReleaseFileData(data);
    // Stored after the load, which initialises the record first. The zero fill supplies the
    // terminator when the path is cut, since strncpy then adds none.
    std::memset(parameter->configFilePath, 0, sizeof parameter->configFilePath);
    std::strncpy(parameter->configFilePath, path, sizeof parameter->configFilePath - 1);
    return result;
}
