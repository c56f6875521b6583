#pragma once
// Register lists of the Vorn IV system-on-chip radar (chip type 5). Its synthesizer runs at a
// third of the radio frequency, so the wave plan is in those terms.
#include "common/base/CPtrCtrl.h"
#include "dataprocess/parameter/RadarParameterSections.h"
#include "dataprocess/registers/CSocRegisterGenerator_internal.h"

class CVornIVRegisterGenerator : public CSocRegisterGenerator {
public:
    CVornIVRegisterGenerator() { mCalibrationTime1US = 10000.0; }

    void GenerateModCalibrationRegisters(int chipIndex, int chipType, CPtrCtrl* list, int* delayMS);
    void AppendStopRegisters(CPtrCtrl* list);
    void AppendDataPathRegisters(CPtrCtrl* list);
    void AppendWavePlan(int chipIndex, int chipType, int stepWidth, tagRADAR_EXTRA_WAVE_INFO* extra,
                        CPtrCtrl* list, int* phaseCalibrationTimeUS);
    void AppendStartRegisters(int chipIndex, CPtrCtrl* list);
};
