#!/bin/sh
# The parameter record's exports of the shared library: C names unmangled, C++ names with
# their signatures, the data objects, and none of the internal word tables.
set -eu
lib=$1
plain=$(nm -D --defined-only "$lib" | awk '{print $NF}')
demangled=$(nm -DC --defined-only "$lib" | cut -d' ' -f3-)
status=0
for name in ZOLT_Interface_RadarParameter_Init ZOLT_Interface_RadarParameter_Copy gRadarParameter \
    g_QuilletD_Default_2DFFTPeakThreshold_Value gEnableRegisterIndex gGainRegisterIndex gPhaseRegisterIndex; do
    printf '%s\n' "$plain" | grep -qx "$name" || { echo "missing $name"; status=1; }
done
for name in 'OstrelTable_GetGainValueTable(int&)' 'OstrelTable_GetPhaseValueTable(int&)' \
    'OstrelTable_GetGainIndex(double const*, int, double)' 'OstrelTable_GetPhaseIndex(double const*, int, double)' \
    'OstrelTable_GetGainRegisterInfo(int, unsigned short*)' 'OstrelTable_GetPhaseRegisterInfo(int, unsigned short*)' \
    'OstrelTable_GetGainIndexByRegisterInfo(unsigned short const*)' \
    'OstrelTable_GetPhaseIndexByRegisterInfo(unsigned short const*)' \
    'OstrelTable_GetEnableRegisterInfo(int, unsigned short*)' 'OstrelTable_IsChannelEnable(unsigned short const*)' \
    'OstrelTable_GetChannelRegisterInfo(int, int, double, double, unsigned short*)' \
    'OstrelTable_GetRegisterInfo(int, int const*, double const*, double const*, unsigned short (*) [18], unsigned short*)' \
    'RadarParameter_GetDataTypeName(int)'; do
    printf '%s\n' "$demangled" | grep -qxF "$name" || { echo "missing $name"; status=1; }
done
if printf '%s\n' "$demangled" | grep -q 'RadarEnum_\|gRadar.*Words'; then
    echo "internal word tables are exported"
    status=1
fi
exit $status
