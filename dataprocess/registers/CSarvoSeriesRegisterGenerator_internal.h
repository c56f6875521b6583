#pragma once
// Register lists of the Sarvo system-on-chip radar (chip type 4): 32-bit values at 0x6000xxxx.
// The synthesizer runs at the radio frequency itself.
#include "common/base/CPtrCtrl.h"
#include "dataprocess/parameter/RadarParameterSections.h"
#include "dataprocess/registers/CSocRegisterGenerator_internal.h"

class CSarvoSeriesRegisterGenerator : public CSocRegisterGenerator {
public:
    CSarvoSeriesRegisterGenerator() { mCalibrationTime1US = 100000.0; }

    void GenerateModCalibrationRegisters(int chipIndex, int chipType, CPtrCtrl* list, int* delayMS);
    void AppendStopRegisters(CPtrCtrl* list);
    void AppendDataPathRegisters(CPtrCtrl* list);
    void AppendWavePlan(int chipIndex, int chipType, int stepWidth, tagRADAR_EXTRA_WAVE_INFO* extra,
                        CPtrCtrl* list, int* phaseCalibrationTimeUS);
    void AppendStartRegisters(int chipIndex, CPtrCtrl* list);
};
