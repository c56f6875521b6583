#pragma once
// Status of the ABD presence detector's decision: bit 0 near zone, bit 1 far zone.
enum eDETECTSTATUS_250M {
    DETECTSTATUS_250M_NONE = 0,
    DETECTSTATUS_250M_NEAR = 1,
    DETECTSTATUS_250M_FAR = 2,
    DETECTSTATUS_250M_NEAR_FAR = 3,
};
