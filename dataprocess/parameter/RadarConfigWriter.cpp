/*
 * Turns a radar parameter record into configuration text and stores it on disk. SaveToBuffer walks
 * the gRadarConfigSections table, where each key's kind, element type and write count choose how
 * its field is formatted; the register lines of the chips and then of the FPGA follow. SaveToFile
 * builds the same text in memory and puts it on disk through a temporary file. The helpers only
 * append, so the order of calls is the order of the text.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/base/DbgOutput.h"
#include "common/base/FileData.h"
#include "dataprocess/parameter/RadarChannelCount.h"
#include "dataprocess/parameter/RadarConfigFile.h"
#include "dataprocess/parameter/RadarConfigKeys_internal.h"
#include "dataprocess/parameter/RadarConfigNumbers_internal.h"
#include "dataprocess/parameter/RadarNumberBounds_internal.h"
#include "dataprocess/parameter/RadarRegisterSection.h"

namespace {
constexpr const char* kRegisterItemFormat = "0x%08X = 0x%08X\r\n";

// Tx x Rx x chipCount values, never more than the array holds (16 for remapRxIndex).
int ChannelValueCount(tagRADARPARAMETER& parameter, int capacity) {
    // Widened to 64 bits before multiplying, so large counts do not wrap ahead of the clamp. With
    // 2 Tx, 4 Rx and 4 chips the product is 32, and a key of capacity 16 writes 16.
    const int64_t chips = RadarParameter_GetBoundedChipCount(parameter.chipConfigInfo.chipCount);
    const int64_t count = static_cast<int64_t>(RadarParameter_GetTxChannelCount(&parameter)) *
                          RadarParameter_GetRxChannelCountPerChip(&parameter) * chips;
    return static_cast<int>(std::clamp<int64_t>(count, 0, capacity));
}

void AppendElement(CBaseStringA& out, const tagRADAR_CONFIG_KEY& key, const void* field, int i) {
    // The cast comes before the index, so digitalType must name the array's real element type: it
    // sets the stride as well as the value passed to the format.
    switch (key.digitalType) {
        case DIGITAL_TYPE_UINT16:
            out.AppendFormat(key.format, static_cast<unsigned>(static_cast<const uint16_t*>(field)[i]));
            break;
        case DIGITAL_TYPE_DOUBLE:
            out.AppendFormat(key.format, static_cast<const double*>(field)[i]);
            break;
        default:
            out.AppendFormat(key.format, static_cast<const int*>(field)[i]);
            break;
    }
}

void AppendArray(CBaseStringA& out, const tagRADAR_CONFIG_KEY& key, tagRADARPARAMETER& parameter) {
    int count = key.capacity;
    if (key.writeCount == RADAR_CONFIG_WRITE_K)
        count = ChannelValueCount(parameter, key.capacity);
    else if (key.writeCount == RADAR_CONFIG_WRITE_CHIPS)
        count = RadarParameter_GetBoundedChipCount(parameter.chipConfigInfo.chipCount);
    const void* field = key.field(parameter);
    for (int i = 0; i < count; ++i) {
        AppendElement(out, key, field, i);
        // Only RADAR_CONFIG_WRITE_JOINED drops the separator after the last element: three values
        // give "1, 2, 3" there and "1, 2, 3, " for the other write counts.
        if (key.writeCount != RADAR_CONFIG_WRITE_JOINED || i + 1 < count) out.Append(", ");
    }
}

// One line per whole group of 4 phases; a shorter remainder is not written.
void AppendChannelPhase(CBaseStringA& out, const tagRADAR_CONFIG_KEY& key, CPtrListCtrl& phases) {
    // Ten phases give 2 lines. Fewer than 4 give none, so the key name does not appear at all.
    const int lines = phases.GetCount() / 4;
    for (int line = 0; line < lines; ++line) {
        out.Append("channelPhase = ");
        for (int i = 0; i < 4; ++i) {
            out.AppendFormat(key.format, RadarParameter_ItemToPhase(phases.GetAt(line * 4 + i)));
            out.Append(", ");
        }
        out.Append("\r\n");
    }
}

void AppendKey(CBaseStringA& out, const tagRADAR_CONFIG_KEY& key, tagRADARPARAMETER& parameter) {
    if (key.comment != nullptr) {
        out.Append(key.comment);
        out.Append("\r\n");
    }
    // This kind repeats its key name on each line and ends the lines itself, so it has to leave
    // before the shared name and line break are appended.
    if (key.kind == RADAR_CONFIG_CHANNEL_PHASE) {
        AppendChannelPhase(out, key, *static_cast<CPtrListCtrl*>(key.field(parameter)));
        return;
    }
    out.Append(key.key);
    out.Append(" = ");
    const void* field = key.field(parameter);
    switch (key.kind) {
        case RADAR_CONFIG_FLOAT:
            out.AppendFormat(key.format, *static_cast<const double*>(field));
            break;
        case RADAR_CONFIG_WORD:
            out.Append(RadarEnum_ValueToWord(*key.words, *static_cast<const int*>(field)));
            break;
        case RADAR_CONFIG_TEXT: {
            const char* text = static_cast<const char*>(field);
            // strnlen stops at the capacity, so text that fills the field with no terminator is
            // not read past its end.
            out.Append(text, static_cast<int>(strnlen(text, static_cast<size_t>(key.capacity))));
            break;
        }
        case RADAR_CONFIG_ARRAY:
            AppendArray(out, key, parameter);
            break;
        default:
            out.AppendFormat(key.format, *static_cast<const int*>(field));
            break;
    }
    out.Append("\r\n");
}

void AppendSection(CBaseStringA& out, const tagRADAR_CONFIG_SECTION& section, tagRADARPARAMETER& parameter) {
    out.Append(section.header);
    out.Append("\r\n");
    // A key with a null format is left out of the text, its comment included.
    for (int i = 0; i < section.keyCount; ++i)
        if (section.keys[i].format != nullptr) AppendKey(out, section.keys[i], parameter);
    out.Append("\r\n");
}
}  // namespace

void ZOLT_Interface_RadarParameter_SaveToBuffer(CBaseStringA* out, tagRADARPARAMETER* parameter) {
    if (out == nullptr || parameter == nullptr) return;
    // Lives until the function returns, so it spans the formatting of both the sections and the
    // register lines.
    const CRadarConfigCLocale cLocale;
    out->Append("[VERSION]\r\nver=1.1.4\r\n\r\n");
    for (int i = 0; i < gRadarConfigSectionCount; ++i)
        AppendSection(*out, gRadarConfigSections[i], *parameter);
    const int chips = RadarParameter_GetBoundedChipCount(parameter->chipConfigInfo.chipCount);
    for (int chip = 0; chip < chips; ++chip)
        RadarParameter_GenerateChipRegisterInfo(chip, &parameter->registerInfo, kRegisterItemFormat, out);
    RadarParameter_GenerateFPGARegisterInfo(&parameter->registerInfo, kRegisterItemFormat, out);
}

void ZOLT_Interface_RadarParameter_SaveToFile(const char* path, tagRADARPARAMETER* parameter) {
    if (path == nullptr || parameter == nullptr) return;
    CBaseStringA text;
    ZOLT_Interface_RadarParameter_SaveToBuffer(&text, parameter);
    const uint64_t length = static_cast<uint64_t>(text.GetLength());
    // Written beside the target and renamed over it once complete: a crash or a full disk
    // leaves the old file as it was.
    const std::string temporary = std::string(path) + ".tmp";
    WriteFileDataA(temporary.c_str(), text.GetString(), length, 0);
    // ReadFileDataA is used here, with a null buffer, for the length of the written file; a
    // mismatch skips the rename. Either failure removes the temporary file and logs a warning, but
    // the caller gets no result.
    if (ReadFileDataA(temporary.c_str(), nullptr) != static_cast<int64_t>(length) ||
        std::rename(temporary.c_str(), path) != 0) {
        std::error_code ignored;
        if (std::filesystem::is_regular_file(temporary, ignored)) std::filesystem::remove(temporary, ignored);
        DbgOutputA(DBG_LEVEL_WARNING, "save config file %s failed\r\n", path);
    }
}
