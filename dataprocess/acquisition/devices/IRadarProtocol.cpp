#include "dataprocess/acquisition/devices/IRadarProtocol.h"

// Out of line so that the vtable and typeinfo live in the library.
IRadarProtocol::IRadarProtocol() = default;
IRadarProtocol::IRadarProtocol(const IRadarProtocol&) = default;
IRadarProtocol& IRadarProtocol::operator=(const IRadarProtocol&) = default;
IRadarProtocol::~IRadarProtocol() = default;
