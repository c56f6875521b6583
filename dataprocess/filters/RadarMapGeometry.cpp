/*
 * Accepts or refuses the plane and window sizes of a range-Doppler decoder, tracing a refusal when
 * a name is given.
 */
#include "dataprocess/filters/RadarMapGeometry.h"

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/RadarDecoderGeometry.h"

int RadarDecoder_CheckMapGeometry(const char* filterName, int planeRows, int planeColumns, int windowRows,
                                  int windowColumns) {
    const bool positive = planeRows >= 1 && planeColumns >= 1 && windowRows >= 1 && windowColumns >= 1;
    // The sign test must come first: -1 x -1 cast to uint64_t wraps to 1 and would pass the limit.
    if (positive &&
        static_cast<uint64_t>(planeRows) * static_cast<uint64_t>(planeColumns) <= RADAR_DECODER_MAX_PLANE_VALUES &&
        static_cast<uint64_t>(windowRows) * static_cast<uint64_t>(windowColumns) <= RADAR_DECODER_MAX_PLANE_VALUES)
        return 1;
    if (filterName != nullptr)
        DbgOutputA(DBG_LEVEL_WARNING, "%s: invalid map geometry, plane %d x %d, window %d x %d\r\n", filterName,
                   planeRows, planeColumns, windowRows, windowColumns);
    return 0;
}
