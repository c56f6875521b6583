#include "dataprocess/processing/RadarProcessFilterDescriptor.h"

namespace {

// clang-format off
const tagRADAR_PROCESS_FILTER_DESCRIPTOR kRows[eRADAR_PROCESS_FILTER_KIND_COUNT] = {
    // kind, name, queues, by channels, virtual channels, plane rows, pop rows, align,
    // timeout line, OutputData first, stop line
    {eRADAR_PROCESS_FILTER_MOD, "RadarProcessFilter_MOD", 512, 1, 0,
     eRADAR_PLANE_ROWS_2DFFT_CALC_SIZE, eRADAR_PLANE_ROWS_2DFFT_CALC_SIZE, 1,
     eRADAR_TIMEOUT_LINE_LIVE_ONLY, 1, 1},
    {eRADAR_PROCESS_FILTER_MPT, "RadarProcessFilter_AlgorithmMPT", 512, 1, 8,
     eRADAR_PLANE_ROWS_CHIRPS_PER_FRAME, eRADAR_PLANE_ROWS_2DFFT_CALC_SIZE, 1,
     eRADAR_TIMEOUT_LINE_ALWAYS, 1, 1},
    {eRADAR_PROCESS_FILTER_MTT, "RadarProcessFilter_AlgorithmMTT", 4, 0, 0,
     eRADAR_PLANE_ROWS_CHIRPS_PER_FRAME, eRADAR_PLANE_ROWS_2DFFT_CALC_SIZE, 1,
     eRADAR_TIMEOUT_LINE_ALWAYS, 1, 1},
    {eRADAR_PROCESS_FILTER_ABD, "RadarProcessFilter_AlgorithmABD", 2, 0, 0,
     eRADAR_PLANE_ROWS_CHIRPS_PER_FRAME, eRADAR_PLANE_ROWS_CHIRPS_PER_FRAME, 0,
     eRADAR_TIMEOUT_LINE_NEVER, 0, 0},
    {eRADAR_PROCESS_FILTER_VS0A, "RadarProcessFilter_AlgorithmVS0A", 2, 0, 0,
     eRADAR_PLANE_ROWS_CHIRPS_PER_SECOND_20, eRADAR_PLANE_ROWS_CHIRPS_PER_SECOND_20, 1,
     eRADAR_TIMEOUT_LINE_ALWAYS, 1, 1},
    {eRADAR_PROCESS_FILTER_VS0B, "RadarProcessFilter_AlgorithmVS0B", 4, 0, 0,
     eRADAR_PLANE_ROWS_CHIRPS_PER_SECOND_20, eRADAR_PLANE_ROWS_CHIRPS_PER_SECOND_20, 1,
     eRADAR_TIMEOUT_LINE_ALWAYS, 1, 1},
};
// clang-format on

int64_t PlaneRowCount(const tagRADAR_CHIPCONFIG_INFO& chip, eRADAR_PLANE_ROWS rows) {
    switch (rows) {
        case eRADAR_PLANE_ROWS_CHIRPS_PER_FRAME:
            return chip.chirpsPerFrame;
        case eRADAR_PLANE_ROWS_2DFFT_CALC_SIZE:
            return chip._2DFFTCalcSize;
        case eRADAR_PLANE_ROWS_CHIRPS_PER_SECOND_20:
            return chip.chirpsPerSecond / 20;
    }
    return 0;
}

}  // namespace

const tagRADAR_PROCESS_FILTER_DESCRIPTOR& GetRadarProcessFilterDescriptor(eRADAR_PROCESS_FILTER_KIND kind) {
    const int index = static_cast<int>(kind);
    return kRows[index >= 0 && index < eRADAR_PROCESS_FILTER_KIND_COUNT ? index : 0];
}

const char* RadarPlaneRowsKey(eRADAR_PLANE_ROWS rows) {
    switch (rows) {
        case eRADAR_PLANE_ROWS_CHIRPS_PER_FRAME:
            return "chirpsPerFrame";
        case eRADAR_PLANE_ROWS_2DFFT_CALC_SIZE:
            return "2DFFTCalcSize";
        case eRADAR_PLANE_ROWS_CHIRPS_PER_SECOND_20:
            return "chirpsPerSecond";
    }
    return "";
}

int64_t RadarPlaneBytes(const tagRADARPARAMETER& parameter, eRADAR_PLANE_ROWS rows) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    return static_cast<int64_t>(chip.samplesPerChirp) * PlaneRowCount(chip, rows) * 2;
}
