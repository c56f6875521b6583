/*
 * Declares one entry point per board or sensor preset, each filling the caller's tagRADARPARAMETER
 * in place. Because the record is reset first, the call belongs before any setting of the caller's
 * own; what was stored earlier is lost. Nothing is returned, so a null record leaves no sign of
 * having been ignored. The functions differ in the extra numbers they accept, and those taking the
 * record alone leave the profile's values to be changed afterwards, field by field.
 */
#pragma once
// Default profiles: each resets the record and turns it into a working configuration for one
// board or sensor model, then recomputes the derived timing (all but Trevis_DEVKX_Raw). The
// register lists are left empty. idle and top are in MHz and apply only when above 0; chipCount
// and chipType are stored as given. A null record is ignored.
#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/zolt_dataprocess_export.h"

// All three numbers are plain int, so a swapped pair still compiles; the order is idle, top,
// chipCount. Passing 0 for idle and top keeps the profile's own values, but chipCount has no such
// escape: a 0 is stored as 0.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVKX(tagRADARPARAMETER* parameter,
                                                                                 int idle, int top,
                                                                                 int chipCount);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_DPK2204_Ref(
    tagRADARPARAMETER* parameter, int idle, int top);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHD_TR05(
    tagRADARPARAMETER* parameter);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHD_340Pro(
    tagRADARPARAMETER* parameter);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_AD_Soc_Uart(
    tagRADARPARAMETER* parameter, int idle, int top);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHQ318S(
    tagRADARPARAMETER* parameter);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_EVBRT8(
    tagRADARPARAMETER* parameter);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_EVBLM04_Series(
    tagRADARPARAMETER* parameter, int idle, int top);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVQR_2Chip_MPT(
    tagRADARPARAMETER* parameter);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVQR(tagRADARPARAMETER* parameter,
                                                                                 int idle, int top,
                                                                                 int chipCount);
// chipType sits ahead of idle here, unlike in the DEVKX profile above, so a call moved from one to
// the other must shift its numbers by one place.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_DEVKX(
    tagRADARPARAMETER* parameter, int chipType, int idle, int top, int chipCount);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_DEVQR(
    tagRADARPARAMETER* parameter, int chipType, int idle, int top, int chipCount);
// Takes a chipType but no chipCount, so its argument list is not interchangeable with the two
// QuilletE profiles above.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_EVBRT8(
    tagRADARPARAMETER* parameter, int chipType, int idle, int top);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNIV_DEVKX_Raw(
    tagRADARPARAMETER* parameter, int idle, int top);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNIV_HASFFT(
    tagRADARPARAMETER* parameter, int idle, int top);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNV_Test(
    tagRADARPARAMETER* parameter, int idle, int top);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_Raw(
    tagRADARPARAMETER* parameter, int idle, int top, int chipCount);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_FFT(
    tagRADARPARAMETER* parameter, int idle, int top, int chipCount);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_Ostrel(
    tagRADARPARAMETER* parameter, int idle, int top, int chipCount);
// Derived timing is not recomputed by this one, so a caller that reads those fields has to have
// them computed after the call.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_Trevis_DEVKX_Raw(
    tagRADARPARAMETER* parameter, int idle, int top);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletD_VO7020(
    tagRADARPARAMETER* parameter, int idle, int top);
