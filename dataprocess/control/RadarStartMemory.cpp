/*
 * Estimates how many bytes the filters chosen by the current record would set up, and decides
 * whether a start stays within the limit. StartFitsMemory asks GetStartBytes for the total and the
 * largest single share, then turns both into a readable reason when the total is too high.
 */
#include <string>

#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarStartMemory_internal.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
// Sums stay exact below 2^64; a filter's own count saturates there.
uint64_t SaturatedSum(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
}  // namespace

// Adds up the selected rows' startBytes; a row without that function counts as nothing. largest
// may be null when only the total is wanted.
uint64_t CRadarControl::GetStartBytes(std::string* largest) const {
    uint64_t total = 0;
    uint64_t most = 0;
    const auto count = [&](const char* name, uint64_t (*startBytes)(const tagRADARPARAMETER&)) {
        if (startBytes == nullptr) return;
        const uint64_t bytes = startBytes(gRadarParameter);
        total = SaturatedSum(total, bytes);
        // The empty test lets the first counted filter be named even at 0 bytes. After that only a
        // strictly larger share replaces it, so on a tie the earlier filter stays.
        if (bytes > most || (largest != nullptr && largest->empty())) {
            most = bytes;
            if (largest != nullptr) *largest = std::string(name) + ": " + std::to_string(bytes);
        }
    };
    const tagRADAR_CONTROL_DATA_FILTER_ROW& data = RadarControl_DataFilterRow(SelectDataFilterRow());
    count(data.filterName, data.startBytes);
    // The unsigned cast turns negative driver types into huge values, so process filters are
    // counted for types 0 and 1 only.
    if (static_cast<unsigned>(gRadarParameter.chipConfigInfo.driverType) <= 1) {
        for (int row : SelectProcessFilterRows()) {
            const tagRADAR_CONTROL_NODE_ROW& process = RadarControl_ProcessFilterRow(row);
            count(process.filterName, process.startBytes);
        }
    }
    return total;
}

bool CRadarControl::StartFitsMemory(std::string* reason) const {
    std::string largest;
    const uint64_t bytes = GetStartBytes(&largest);
    // A total of exactly 536870912 bytes still fits, and reason is then left untouched.
    if (bytes <= RADAR_START_MAX_BYTES) return true;
    if (reason != nullptr) {
        const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
        *reason = "chirpsPerFrame(" + std::to_string(chip.chirpsPerFrame) + ") x samplesPerChirp(" +
                  std::to_string(chip.samplesPerChirp) + "): the filters would set up " + std::to_string(bytes) +
                  " bytes (" + largest + "), above " + std::to_string(RADAR_START_MAX_BYTES);
    }
    return false;
}
