#pragma once
// The configuration a board is opened with in the control object's open tests, and the command
// log that opening it must leave on the simulated board, whatever carries the board (serial line,
// USB pipes): every [PROTOCOL] flag on, Ostrel with two phase rows, SPIMerged, one register list
// of each kind per chip, and an item at address 0xFFFFFFFF in every config list.
#include <cstdint>
#include <ostream>
#include <vector>

#include "SimulatedBoard.h"

namespace zolt_test {

struct ControlOpenConfig {
    int chipCount = 2;
    uint16_t chipAddr[4] = {0x40, 0x41, 0, 0};
    int chipType = 0;
    int version = 3;
    bool allFlags = true;
};

// What the log shows of one frame: its command, and for 0x12 its first parameter id, for 0x01
// its chip address, for 0xFF the version asked.
struct ControlOpenStep {
    uint16_t command;
    int detail;
    bool operator==(const ControlOpenStep& other) const {
        return command == other.command && detail == other.detail;
    }
};
void PrintTo(const ControlOpenStep& step, std::ostream* os);

// Resets gRadarParameter and the MCU function list, then fills the record (source type 1).
void ConfigureControlOpen(const ControlOpenConfig& config);
std::vector<ControlOpenStep> ControlOpenSteps(const SimulatedBoard& board);
// The whole open: chips in register order; chipInfo: version 3's chip info and `functions` MCU
// functions; nop: the NOP frame of two chips of types 0-3.
std::vector<ControlOpenStep> ControlOpenFullOrder(const ControlOpenConfig& config, const std::vector<int>& chips,
                                                  bool chipInfo, bool nop, int functions = 0);

}  // namespace zolt_test
