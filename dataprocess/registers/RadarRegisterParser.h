#pragma once
// Reading register lists back: what a chip is configured with, as a text report and, when a
// record is given, as the record's settings. The host application calls these to show or import
// a chip's registers; nothing in the library does.
#include "common/base/CBaseStringA.h"
#include "common/base/CPtrCtrl.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/parameter/RadarParameterEnums.h"
#include "dataprocess/zolt_dataprocess_export.h"

// The Quillet D, Quillet E and Vorn V data-path registers. The report is emptied, then filled;
// `chip` (0..3) is the slot whose TxPOutdBm and RxGaindB receive the gains (another chip stores
// no gains). A null or empty list changes nothing; a null report loads the list and stops.
// Registers outside the chip's table and fields that do not decode keep their defaults; the
// parser collects a message about them, which goes nowhere.
//
// Behaviour callers rely on, kept as it is:
// - a gain no row matches shows as 8.5 dBm and 29.52 dB in the report, while the record gets
//   the values of row 0;
// - Quillet E and Vorn V store the gains of the chip types 1-3 tables whatever chip type the
//   match used (Quillet E with chip type 0: the same row index of the 3-row Rx table, so row 3
//   stores row 0);
// - Vorn V decodes the data path only: with a record it stores the default chirp, frame, link
//   and gain settings whatever the list holds (idleFreq 2.85e9, chirpsPerFrame 32,
//   chirpUpTimeUS 400, ...).
ZOLT_DATAPROCESS_API void ParserRegister_QuilletD(CPtrCtrl* list, CBaseStringA* report,
                                                  tagRADARPARAMETER* record, int chip);
// chipType selects the gain tables the registers are matched against; a type without tables
// matches nothing.
ZOLT_DATAPROCESS_API void ParserRegister_QuilletE(eRADAR_CHIP_TYPE chipType, CPtrCtrl* list,
                                                  CBaseStringA* report, tagRADARPARAMETER* record,
                                                  int chip);
// chipType is kept but selects nothing. Later writes of an address replace earlier ones.
ZOLT_DATAPROCESS_API void ParserRegister_VornV(eRADAR_CHIP_TYPE chipType, CPtrCtrl* list,
                                               CBaseStringA* report, tagRADARPARAMETER* record,
                                               int chip);

// The chirp pattern that the chirp-pattern descriptors of a register list program (V1: Sarvo
// and Vorn IV, V2: Vorn V), appended to `text` (never cleared) as one line per item and per
// content. With a record, the chirp and frame contents write their times and frequencies back
// (Hz; chip types 5 and 6 multiply the frequencies by 3). A reference clock that is not a
// positive finite number gives the header line only. `option` is not used.
ZOLT_DATAPROCESS_API void ParserRegister_SocPatGen_V1(eRADAR_CHIP_TYPE chipType, CPtrCtrl* registers,
                                                      CBaseStringA* text, double refClockMHz,
                                                      tagRADARPARAMETER* record, int option);
ZOLT_DATAPROCESS_API void ParserRegister_SocPatGen_V2(eRADAR_CHIP_TYPE chipType, CPtrCtrl* registers,
                                                      CBaseStringA* text, double refClockMHz,
                                                      tagRADARPARAMETER* record, int option);
