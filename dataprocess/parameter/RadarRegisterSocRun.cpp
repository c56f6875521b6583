// The system-on-chip families' part of the register update. Their generators are not built
// yet: until then these runs generate nothing, and chip lists of those families stay as they are.
#include "dataprocess/parameter/RadarRegisterDriver_internal.h"

void RadarRegister_RunSarvo(tagRADARPARAMETER& /*record*/, CRadarWaveInfo& /*wave*/) {}

void RadarRegister_RunVornIV(tagRADARPARAMETER& /*record*/, CRadarWaveInfo& /*wave*/) {}

void RadarRegister_RunVornV(tagRADARPARAMETER& /*record*/, CRadarWaveInfo& /*wave*/) {}
