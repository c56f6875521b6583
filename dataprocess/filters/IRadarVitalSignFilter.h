#pragma once
// A filter that reports vital signs: the result decoders of boards that compute them and the
// host-side vital-sign process filters. The exported listener functions reach whichever one the
// configuration selects through these three operations.
#include <cstdint>

#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/filters/CRadarDataFilter.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API IRadarVitalSignFilter : public CRadarDataFilter {
public:
    IRadarVitalSignFilter();
    ~IRadarVitalSignFilter() override;

    // Adding a listener twice only replaces its user value.
    virtual void AddVitalSignListener(IRadarVitalSignListener* listener, uint64_t user) = 0;
    virtual void DelVitalSignListener(IRadarVitalSignListener* listener) = 0;
    virtual void DelAllVitalSignListener() = 0;
};
