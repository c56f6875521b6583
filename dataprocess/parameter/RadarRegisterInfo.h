#pragma once
// The 17 register lists of the parameter record. An item is a 64-bit value (address in the
// high 32 bits, value in the low 32 bits) held directly in the list's pointer slot.
#include "common/base/CPtrListCtrl.h"

enum eRADAR_REGISTER_LIST_KIND {
    RADAR_REGISTER_LIST_MODCALIBRATION = 0,
    RADAR_REGISTER_LIST_CHIPSTOP = 1,
    RADAR_REGISTER_LIST_CHIPCONFIG = 2,
    RADAR_REGISTER_LIST_CHIPSTART = 3,
};

struct tagRADAR_REGISTER_INFO {
    static constexpr int CHIP_COUNT = 4;
    static constexpr int LIST_COUNT = 17;
    static constexpr int FPGA_LIST_INDEX = 16;

    CPtrListCtrl modCalibrationRegister[CHIP_COUNT];
    CPtrListCtrl chipStopRegister[CHIP_COUNT];
    CPtrListCtrl chipConfigRegister[CHIP_COUNT];
    CPtrListCtrl chipStartRegister[CHIP_COUNT];
    CPtrListCtrl fpgaConfigRegister;

    tagRADAR_REGISTER_INFO() = default;
    // Lists have no assignment; ZOLT_Interface_RadarParameter_Copy is the one way to copy.
    tagRADAR_REGISTER_INFO(const tagRADAR_REGISTER_INFO&) = delete;
    tagRADAR_REGISTER_INFO& operator=(const tagRADAR_REGISTER_INFO&) = delete;

    // List k = kind * 4 + chip (eRADAR_REGISTER_LIST_KIND), 16 the FPGA list; null outside 0..16.
    CPtrListCtrl* GetList(int k) {
        if (k < 0 || k >= LIST_COUNT) return nullptr;
        if (k == FPGA_LIST_INDEX) return &fpgaConfigRegister;
        const int chip = k % CHIP_COUNT;
        switch (k / CHIP_COUNT) {
            case RADAR_REGISTER_LIST_MODCALIBRATION: return &modCalibrationRegister[chip];
            case RADAR_REGISTER_LIST_CHIPSTOP: return &chipStopRegister[chip];
            case RADAR_REGISTER_LIST_CHIPCONFIG: return &chipConfigRegister[chip];
            default: return &chipStartRegister[chip];
        }
    }
    const CPtrListCtrl* GetList(int k) const { return const_cast<tagRADAR_REGISTER_INFO*>(this)->GetList(k); }
};
