/*
 * Pairs a printable name with a call that applies one default profile to a record the caller
 * supplies. The setters take different arguments, so each entry wraps its setter in a lambda that
 * fixes them and leaves one signature taking only the record pointer. A test can loop over the
 * list or use it as parameter values, and the name tells which entry failed. Building the list
 * runs no setter; that happens when apply is called.
 */
#pragma once
// Every default profile once, chip-count profiles at a few counts: for tests that walk them all.
#include <functional>
#include <ostream>
#include <vector>

#include "dataprocess/parameter/RadarDefaultProfile.h"

struct RadarProfileCase {
    // Points at a string literal in AllProfiles, so copies of a case can share it and nothing has
    // to free it.
    const char* name;
    std::function<void(tagRADARPARAMETER*)> apply;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// RadarProfileCase.
inline void PrintTo(const RadarProfileCase& profile, std::ostream* out) { *out << profile.name; }

// Builds a new vector on each call and keeps no static state, so it can be used while tests are
// being registered. A new setter is covered only once it has an entry here.
inline std::vector<RadarProfileCase> AllProfiles() {
    return {
        {"DEVKX_1",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVKX(p, 0, 0, 1); }},
        {"DEVKX_2",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVKX(p, 0, 0, 2); }},
        {"DPK2204_Ref",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_DPK2204_Ref(p, 0, 0); }},
        {"ZYPHD_TR05",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHD_TR05(p); }},
        {"ZYPHD_340Pro",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHD_340Pro(p); }},
        {"AD_Soc_Uart",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_AD_Soc_Uart(p, 0, 0); }},
        {"ZYPHQ318S",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHQ318S(p); }},
        {"EVBRT8", [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_EVBRT8(p); }},
        {"EVBLM04_Series",
         [](tagRADARPARAMETER* p) {
             ZOLT_Interface_RadarParameter_SetDefaultProfile_EVBLM04_Series(p, 0, 0);
         }},
        {"DEVQR_2Chip_MPT",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVQR_2Chip_MPT(p); }},
        {"DEVQR_4",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVQR(p, 0, 0, 4); }},
        {"QuilletE_DEVKX",
         [](tagRADARPARAMETER* p) {
             ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_DEVKX(p, 1, 0, 0, 2);
         }},
        {"QuilletE_DEVQR",
         [](tagRADARPARAMETER* p) {
             ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_DEVQR(p, 2, 0, 0, 1);
         }},
        {"QuilletE_EVBRT8",
         [](tagRADARPARAMETER* p) {
             ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_EVBRT8(p, 3, 0, 0);
         }},
        {"VORNIV_DEVKX_Raw",
         [](tagRADARPARAMETER* p) {
             ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNIV_DEVKX_Raw(p, 0, 0);
         }},
        {"VORNIV_HASFFT",
         [](tagRADARPARAMETER* p) {
             ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNIV_HASFFT(p, 0, 0);
         }},
        {"VORNV_Test",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNV_Test(p, 0, 0); }},
        {"Sarvo_Raw",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_Raw(p, 0, 0, 1); }},
        {"Sarvo_FFT",
         [](tagRADARPARAMETER* p) { ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_FFT(p, 0, 0, 2); }},
        {"Sarvo_Ostrel",
         [](tagRADARPARAMETER* p) {
             // The Sarvo entries pass 1, 2 and 4 as the last argument, which spreads the counts
             // over the family instead of running each setter at each count.
             ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_Ostrel(p, 0, 0, 4);
         }},
        {"Trevis_DEVKX_Raw",
         [](tagRADARPARAMETER* p) {
             ZOLT_Interface_RadarParameter_SetDefaultProfile_Trevis_DEVKX_Raw(p, 0, 0);
         }},
        {"QuilletD_VO7020",
         [](tagRADARPARAMETER* p) {
             ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletD_VO7020(p, 0, 0);
         }},
    };
}
