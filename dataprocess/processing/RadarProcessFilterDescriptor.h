#pragma once
// The family of host process filters as data: one row per filter tells the shared frame which
// planes it queues, how big they are, how it pops and aligns them and what it traces.
#include <cstdint>

#include "dataprocess/parameter/RadarParameter.h"

enum eRADAR_PROCESS_FILTER_KIND {
    eRADAR_PROCESS_FILTER_MOD = 0,
    eRADAR_PROCESS_FILTER_MPT,
    eRADAR_PROCESS_FILTER_MTT,
    eRADAR_PROCESS_FILTER_ABD,
    eRADAR_PROCESS_FILTER_VS0A,
    eRADAR_PROCESS_FILTER_VS0B,
    eRADAR_PROCESS_FILTER_KIND_COUNT
};

// How many chirp rows one plane (or one pop) holds; a plane is samplesPerChirp columns of int16.
enum eRADAR_PLANE_ROWS {
    eRADAR_PLANE_ROWS_CHIRPS_PER_FRAME = 0,
    eRADAR_PLANE_ROWS_2DFFT_CALC_SIZE,
    eRADAR_PLANE_ROWS_CHIRPS_PER_SECOND_20,  // chirpsPerSecond / 20, a 50 ms chunk
};

enum eRADAR_TIMEOUT_LINE {
    eRADAR_TIMEOUT_LINE_ALWAYS = 0,
    eRADAR_TIMEOUT_LINE_LIVE_ONLY,  // not while fileReplayMode is set
    eRADAR_TIMEOUT_LINE_NEVER,      // the producer still waits, silently
};

struct tagRADAR_PROCESS_FILTER_DESCRIPTOR {
    eRADAR_PROCESS_FILTER_KIND kind;
    const char* name;  // the filter's run-time name
    int queueCapacity;
    // 1: queues by Tx x Rx of the chips (index = channel x 2 Rx + sub); 0: channel 0 only, one
    // queue per sub index below queueCapacity.
    int queuesByChannels;
    // Non-zero: nothing is queued unless Tx count x Rx count equals it.
    int requiredVirtualChannels;
    eRADAR_PLANE_ROWS planeRows;
    eRADAR_PLANE_ROWS popRows;
    int alignFrames;
    eRADAR_TIMEOUT_LINE timeoutLine;
    int outputDataFirst;
    int stopStatisticsLine;
};

const tagRADAR_PROCESS_FILTER_DESCRIPTOR& GetRadarProcessFilterDescriptor(
    eRADAR_PROCESS_FILTER_KIND kind);

// The configuration key behind a row count, as the configuration file spells it.
const char* RadarPlaneRowsKey(eRADAR_PLANE_ROWS rows);

// Bytes of a plane of the given rows, in 64 bits so that no product overflows.
int64_t RadarPlaneBytes(const tagRADARPARAMETER& parameter, eRADAR_PLANE_ROWS rows);

// The channels, queues and buffer sizes the shared frame takes at Start.
struct tagRADAR_PROCESS_FRAME_GEOMETRY {
    int txCount = 0;  // 0 for a filter that does not queue by channels
    int rxCount = 0;
    int usedQueueCount = 0;
    int planeSize = 0;  // bytes; 0 when not in 1..INT32_MAX
    int popSize = 0;
};

tagRADAR_PROCESS_FRAME_GEOMETRY RadarProcessFilter_FrameGeometry(const tagRADAR_PROCESS_FILTER_DESCRIPTOR& descriptor,
                                                                 const tagRADARPARAMETER& parameter);

// Bytes of the work buffers the process thread takes at Start (one pop per used queue), 0 when
// the frame would queue nothing.
uint64_t RadarProcessFilter_WorkBytes(const tagRADAR_PROCESS_FILTER_DESCRIPTOR& descriptor,
                                      const tagRADARPARAMETER& parameter);

// Bytes of a complex matrix of rows x cols cells (none for a size below 1). Worked in double so
// that no product of configured sizes wraps; RadarSaturatedBytes brings a sum back.
double RadarMatrixBytes(double rows, double cols);
uint64_t RadarSaturatedBytes(double bytes);
