/*
 * Describes the processing filters as a table and derives from it, together with a parameter
 * record, the channel counts, queue counts and buffer sizes of a filter.
 * RadarProcessFilter_FrameGeometry does the central calculation, and RadarProcessFilter_WorkBytes
 * builds on it to tell how much the queues take. Sizes are computed in wide types and an unusable
 * one becomes 0, which later steps treat as "cannot run". The last two functions are the helpers
 * for memory estimates made in double.
 */
#include "dataprocess/processing/RadarProcessFilterDescriptor.h"

#include <algorithm>
#include <limits>

#include "dataprocess/math/MatrixTypes.h"
#include "dataprocess/parameter/RadarChannelCount.h"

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
    // There is no default case; a value outside the enum falls through to 0 rows, which makes the
    // plane 0 bytes and so marks it as unusable.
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

constexpr int kMaxChannels = 16;

// Takes 64 bits because the receive count arrives as a product of two record values. A count of 0
// or less becomes 1, so later products are never zero.
int ClampChannels(int64_t count) { return static_cast<int>(std::clamp<int64_t>(count, 1, kMaxChannels)); }

// The upper limit is that of a 32-bit int because the accepted sizes are stored in int fields.
bool ValidPlaneBytes(int64_t bytes) { return bytes >= 1 && bytes <= std::numeric_limits<int32_t>::max(); }

}  // namespace

const tagRADAR_PROCESS_FILTER_DESCRIPTOR& GetRadarProcessFilterDescriptor(eRADAR_PROCESS_FILTER_KIND kind) {
    const int index = static_cast<int>(kind);
    // The row is found by position, so the order of kRows must follow the enum. A kind out of
    // range gets row 0 and not an error.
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

tagRADAR_PROCESS_FRAME_GEOMETRY RadarProcessFilter_FrameGeometry(const tagRADAR_PROCESS_FILTER_DESCRIPTOR& descriptor,
                                                                 const tagRADARPARAMETER& parameter) {
    tagRADAR_PROCESS_FRAME_GEOMETRY g;
    if (descriptor.queuesByChannels) {
        g.txCount = ClampChannels(RadarParameter_GetTxChannelCount(&parameter));
        g.rxCount = ClampChannels(static_cast<int64_t>(parameter.chipConfigInfo.chipCount) *
                                  RadarParameter_GetRxChannelCountPerChip(&parameter));
        g.usedQueueCount = std::min(g.txCount * g.rxCount * 2, descriptor.queueCapacity);
    } else {
        // Filters with a fixed queue count leave txCount and rxCount at the values the struct
        // starts with.
        g.usedQueueCount = descriptor.queueCapacity;
    }
    const int64_t plane = RadarPlaneBytes(parameter, descriptor.planeRows);
    const int64_t pop = RadarPlaneBytes(parameter, descriptor.popRows);
    g.planeSize = ValidPlaneBytes(plane) ? static_cast<int>(plane) : 0;
    g.popSize = ValidPlaneBytes(pop) ? static_cast<int>(pop) : 0;
    return g;
}

uint64_t RadarProcessFilter_WorkBytes(const tagRADAR_PROCESS_FILTER_DESCRIPTOR& descriptor,
                                      const tagRADARPARAMETER& parameter) {
    const tagRADAR_PROCESS_FRAME_GEOMETRY g = RadarProcessFilter_FrameGeometry(descriptor, parameter);
    // A requirement of 0 accepts every layout. A row that asks for 8 accepts 2 x 4 or 1 x 8
    // channels but not 4 x 4.
    const bool virtualChannelsFit =
        descriptor.requiredVirtualChannels == 0 || g.txCount * g.rxCount == descriptor.requiredVirtualChannels;
    if (parameter.chipConfigInfo.samplesPerChirp <= 0 || g.planeSize == 0 || g.popSize == 0 || !virtualChannelsFit)
        return 0;
    // Widened before multiplying, since queues times bytes can exceed an int. With 16 queues of
    // 16384 bytes the result is 262144.
    return uint64_t(g.usedQueueCount) * uint64_t(g.popSize);
}

double RadarMatrixBytes(double rows, double cols) {
    // A dimension below 1, or NaN, counts as an empty matrix; without the test two negative
    // dimensions would multiply to a positive size.
    return rows >= 1 && cols >= 1 ? rows * cols * sizeof(tagComplex) : 0.0;
}

uint64_t RadarSaturatedBytes(double bytes) {
    // The negated test sends NaN to 0 along with zero and negative values. The cap that follows is
    // needed because converting a double beyond the integer's range is undefined.
    if (!(bytes > 0.0)) return 0;
    // 2^64 is the first double beyond the range.
    return bytes >= 18446744073709551616.0 ? UINT64_MAX : static_cast<uint64_t>(bytes);
}
