#pragma once
// Records of the target line tracker: one per map cell, per cluster of strong cells, per point
// of a line and per reported target.
#include <cstdint>

#include "common/base/CPtrArrayCtrl.h"

class CObjectLine;

// One cell of the quantised map, with the state of the region growth that walks it.
struct tagLINE_CELL_INFO {
    int column;
    int row;
    double value;         // the cell's energy when it is a candidate, else 0
    int level;            // 0-255: share of the map's span; 0 never joins a region
    int searchDirection;  // last direction tried from this cell, -1 before the first
    int neighbourMarks;   // bit i: direction i leads to a cell already in a region
    int parentColumn;     // the cell this one was reached from, -1 for none
    int parentRow;
    int taken;
};

// One region of strong cells reduced to a weighted centre. The cells are borrowed from the
// manager's cell array and valid until its next Update.
struct tagLINE_CLUSTER_INFO {
    CPtrArrayCtrl cells;
    int column;
    int row;
    double energy;
    tagLINE_CELL_INFO* strongest;
    tagLINE_CELL_INFO* weakest;
    int used;
};

struct tagLINE_POINT_INFO {
    uint64_t frame;
    double score;
    double energy;
    int column;
    int row;
    double filteredColumn;  // the Kalman state's position
    double filteredRow;
    double predictedColumn;  // column and row plus the line's velocity before this point
    double predictedRow;
};

struct tagLINE_TARGET_INFO {
    int64_t lineId;
    double lineWeight;
    double energy;    // of the line's last point
    double angle;     // radians from the boresight
    double speed;     // metres per second
    double distance;  // cells
    CObjectLine* line;  // borrowed
};
