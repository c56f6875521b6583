#pragma once
// The target and point records handed to the object-detection and point-cloud listeners. They
// cross the library's boundary: field order and types are fixed.
#include <cstddef>
#include <cstdint>

struct tagRADAR_OBJECT_DISPLAY_INFO {
    int64_t id;         // target id; 0 when the producer tracks none
    double rangeIndex;  // range in bins (fractional); -1 without a valid position
    double range;       // metres; -1 without a valid position
    double velocity;    // radial, m/s; 0 when the producer has none
    double angle;       // horizontal, degrees
    double reserved;    // always 0
    double energy;      // in the producer's unit; 0 when it has none
};

struct tagRADAR_POINT_CLOUD_INFO {
    int32_t lateralCell;  // lateral map cells + 1DFFTOutputCols (boresight reads 1DFFTOutputCols)
    int32_t forwardCell;  // row of the range-angle map
    double range;         // metres
    double velocity;      // radial, m/s
    double angle;         // degrees, 0 on the boresight
    double reserved;      // always 0
    double energy;        // dB
};

static_assert(sizeof(tagRADAR_OBJECT_DISPLAY_INFO) == 56, "object record layout");
static_assert(offsetof(tagRADAR_OBJECT_DISPLAY_INFO, rangeIndex) == 8, "object record layout");
static_assert(offsetof(tagRADAR_OBJECT_DISPLAY_INFO, range) == 16, "object record layout");
static_assert(offsetof(tagRADAR_OBJECT_DISPLAY_INFO, velocity) == 24, "object record layout");
static_assert(offsetof(tagRADAR_OBJECT_DISPLAY_INFO, angle) == 32, "object record layout");
static_assert(offsetof(tagRADAR_OBJECT_DISPLAY_INFO, reserved) == 40, "object record layout");
static_assert(offsetof(tagRADAR_OBJECT_DISPLAY_INFO, energy) == 48, "object record layout");
static_assert(sizeof(tagRADAR_POINT_CLOUD_INFO) == 48, "point record layout");
static_assert(offsetof(tagRADAR_POINT_CLOUD_INFO, forwardCell) == 4, "point record layout");
static_assert(offsetof(tagRADAR_POINT_CLOUD_INFO, range) == 8, "point record layout");
static_assert(offsetof(tagRADAR_POINT_CLOUD_INFO, velocity) == 16, "point record layout");
static_assert(offsetof(tagRADAR_POINT_CLOUD_INFO, angle) == 24, "point record layout");
static_assert(offsetof(tagRADAR_POINT_CLOUD_INFO, reserved) == 32, "point record layout");
static_assert(offsetof(tagRADAR_POINT_CLOUD_INFO, energy) == 40, "point record layout");
