/*
 * Supplies named functions that fill a radar parameter with a default profile, for tests that loop
 * over profiles. AllProfiles lists its calls by hand with fixed arguments, while
 * EveryProfileVariant generates them from tables of function pointers grouped by signature.
 * Building either list runs no profile function; that happens when a test calls apply with its own
 * parameter. The PrintTo overloads make a failing test show the profile's name.
 */
#pragma once
// Every default profile once, chip-count profiles at a few counts: for tests that walk them all.
// EveryProfileVariant: every profile at every chip count (1 to 4) and chip type (1 to 3) it takes.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "dataprocess/parameter/RadarDefaultProfile.h"

// The name points at a string literal, which lives as long as the program, so copies of a case
// need no storage of their own.
struct RadarProfileCase {
    const char* name;
    std::function<void(tagRADARPARAMETER*)> apply;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the struct. Without it, a failure message would show the raw bytes of the case.
inline void PrintTo(const RadarProfileCase& profile, std::ostream* out) { *out << profile.name; }

// Returns a new list on each call. The names hold only letters, digits and underscores, so they
// can also serve as GoogleTest parameter names; the variant names further down contain spaces and
// cannot. Where a profile takes a chip count, it is the last argument.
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
             // The chip type comes right after the parameter and the chip count last: type 1 with
             // two chips. The three QuilletE entries use types 1, 2 and 3, so each type appears
             // once in this list.
             ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_DEVKX(p, 1, 0, 0, 2);
         }},
        {"QuilletE_DEVQR",
         [](tagRADARPARAMETER* p) {
             ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_DEVQR(p, 2, 0, 0, 1);
         }},
        {"QuilletE_EVBRT8",
         [](tagRADARPARAMETER* p) {
             // This function takes a chip type but no chip count, so the 3 is the type.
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

// The name is a std::string because most variant names are put together at run time; a plain
// pointer would dangle once the temporary text is gone.
struct RadarProfileVariant {
    std::string name;
    std::function<void(tagRADARPARAMETER*)> apply;
};

inline void PrintTo(const RadarProfileVariant& variant, std::ostream* out) { *out << variant.name; }

// Gives 60 variants: 5 fixed, 8 with two zero arguments, 4 x (5 + 3 x 2) = 44 over the chip
// counts, and 3 for the last profile's types. A new profile goes into the table that matches its
// signature, and the loops do the rest.
inline std::vector<RadarProfileVariant> EveryProfileVariant() {
    using Fixed = void (*)(tagRADARPARAMETER*);
    using IdleTop = void (*)(tagRADARPARAMETER*, int, int);
    using Chips = void (*)(tagRADARPARAMETER*, int, int, int);
    using TypeChips = void (*)(tagRADARPARAMETER*, int, int, int, int);
    using Type = void (*)(tagRADARPARAMETER*, int, int, int);
    const struct { const char* name; Fixed apply; } fixed[] = {
        {"ZYPHD_TR05", &ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHD_TR05},
        {"ZYPHD_340Pro", &ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHD_340Pro},
        {"ZYPHQ318S", &ZOLT_Interface_RadarParameter_SetDefaultProfile_ZYPHQ318S},
        {"EVBRT8", &ZOLT_Interface_RadarParameter_SetDefaultProfile_EVBRT8},
        {"DEVQR_2Chip_MPT", &ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVQR_2Chip_MPT},
    };
    const struct { const char* name; IdleTop apply; } idleTop[] = {
        {"DPK2204_Ref", &ZOLT_Interface_RadarParameter_SetDefaultProfile_DPK2204_Ref},
        {"AD_Soc_Uart", &ZOLT_Interface_RadarParameter_SetDefaultProfile_AD_Soc_Uart},
        {"EVBLM04_Series", &ZOLT_Interface_RadarParameter_SetDefaultProfile_EVBLM04_Series},
        {"VORNIV_DEVKX_Raw", &ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNIV_DEVKX_Raw},
        {"VORNIV_HASFFT", &ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNIV_HASFFT},
        {"VORNV_Test", &ZOLT_Interface_RadarParameter_SetDefaultProfile_VORNV_Test},
        {"Trevis_DEVKX_Raw", &ZOLT_Interface_RadarParameter_SetDefaultProfile_Trevis_DEVKX_Raw},
        {"QuilletD_VO7020", &ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletD_VO7020},
    };
    // The compiler rejects a function put into a table with another signature, with one exception:
    // Chips and Type are the same pointer type. A profile whose first int is a chip type would
    // compile here, but would receive type 0 and the chip count in its last argument.
    const struct { const char* name; Chips apply; } chips[] = {
        {"DEVKX", &ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVKX},
        {"DEVQR", &ZOLT_Interface_RadarParameter_SetDefaultProfile_DEVQR},
        {"Sarvo_Raw", &ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_Raw},
        {"Sarvo_FFT", &ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_FFT},
        {"Sarvo_Ostrel", &ZOLT_Interface_RadarParameter_SetDefaultProfile_Sarvo_Ostrel},
    };
    const struct { const char* name; TypeChips apply; } typeChips[] = {
        {"QuilletE_DEVKX", &ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_DEVKX},
        {"QuilletE_DEVQR", &ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_DEVQR},
    };
    // Kept apart from the chips table because its first int is the chip type, which the last loop
    // varies.
    const Type evbrt8 = &ZOLT_Interface_RadarParameter_SetDefaultProfile_QuilletE_EVBRT8;
    std::vector<RadarProfileVariant> variants;
    // The function pointer is copied into the lambda. The tables are local and the lambdas are
    // returned, so capturing p by reference would leave them dangling.
    for (const auto& p : fixed) variants.push_back({p.name, [f = p.apply](tagRADARPARAMETER* r) { f(r); }});
    for (const auto& p : idleTop) variants.push_back({p.name, [f = p.apply](tagRADARPARAMETER* r) { f(r, 0, 0); }});
    // Variants are grouped by chip count, not by profile: all profiles with one chip come first,
    // then all with two.
    for (int count = 1; count <= 4; ++count) {
        const std::string suffix = " chips " + std::to_string(count);
        for (const auto& p : chips)
            variants.push_back({p.name + suffix, [f = p.apply, count](tagRADARPARAMETER* r) { f(r, 0, 0, count); }});
        // Gives names such as "QuilletE_DEVKX type 2 chips 3". The explicit std::string is needed,
        // since two character pointers cannot be added.
        for (int type = 1; type <= 3; ++type) {
            for (const auto& p : typeChips)
                variants.push_back({p.name + std::string(" type ") + std::to_string(type) + suffix,
                                    [f = p.apply, type, count](tagRADARPARAMETER* r) { f(r, type, 0, 0, count); }});
        }
    }
    for (int type = 1; type <= 3; ++type)
        variants.push_back({"QuilletE_EVBRT8 type " + std::to_string(type),
                            [f = evbrt8, type](tagRADARPARAMETER* r) { f(r, type, 0, 0); }});
    return variants;
}
