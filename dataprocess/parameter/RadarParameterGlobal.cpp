// gRadarParameter lives alone here: the library's control object calls Init on it from its own
// static constructor, so the record must be built before, and destroyed after, every other
// static object of the library.
#include "dataprocess/parameter/RadarParameter.h"

tagRADARPARAMETER gRadarParameter __attribute__((init_priority(101)));
