#include "dataprocess/filters/IRadarVitalSignFilter.h"

// Defined here so the type information is emitted once, by the library.
IRadarVitalSignFilter::IRadarVitalSignFilter() = default;

IRadarVitalSignFilter::~IRadarVitalSignFilter() = default;
