#include "dataprocess/acquisition/devices/IRadarDevice.h"

// Out of line so that the class's vtable and typeinfo live in the library, for hosts that
// derive their own devices and for dynamic_cast across the boundary.
IRadarDevice::IRadarDevice() = default;
IRadarDevice::IRadarDevice(const IRadarDevice&) = default;
IRadarDevice& IRadarDevice::operator=(const IRadarDevice&) = default;
IRadarDevice::~IRadarDevice() = default;
