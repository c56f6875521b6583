#pragma once
// The sizes of the range-Doppler decoders: planes of planeRows x planeColumns values fed by
// windows of windowRows x windowColumns values.
#include <cstdint>

#include "dataprocess/zolt_dataprocess_export.h"

// 1 when every size is at least 1 and both products are at most 2^24 values; otherwise traces
// one level-3 line with the filter's name (none for a null name) and returns 0.
ZOLT_DATAPROCESS_API int RadarDecoder_CheckMapGeometry(const char* filterName, int planeRows, int planeColumns,
                                                      int windowRows, int windowColumns);
