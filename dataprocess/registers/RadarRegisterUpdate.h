#pragma once
// Rebuilds the register lists of a parameter record from its chirp, frame and data-path
// settings. Nothing in the library runs it: a host that edits settings runs it (after
// ZOLT_Interface_RadarParameter_UpdateSampleSpeedInfo) before it opens the device.
#include "common/base/CPtrCtrl.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/parameter/RadarParameterEnums.h"
#include "dataprocess/zolt_dataprocess_export.h"

// Fills each enabled chip's four lists and the FPGA list by chipType. startFreq and stopFreq
// (either may be null) receive the frequencies in Hz the chips really reach: those of the last
// chip generated, else the configured ones. Chip type 7 writes fixed lists and no frequencies;
// an unknown chip type changes nothing. A null record is ignored.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_UpdateRegister(tagRADARPARAMETER* parameter,
                                                                        double* startFreq,
                                                                        double* stopFreq);

// The Quillet boards' FPGA list: empty. The source type makes no difference.
ZOLT_DATAPROCESS_API void GenerateFPGARegister_Quillet_Series(eRADAR_SOURCE_TYPE sourceType,
                                                              CPtrCtrl* list);
// The Sarvo boards' FPGA list: 0x6000A008 = 1, whatever the source type.
ZOLT_DATAPROCESS_API void GenerateFPGARegister_Sarvo_Series(CPtrCtrl* list);
