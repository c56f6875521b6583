#pragma once
// The machine's network adapters: MAC addresses and names of Ethernet and wireless adapters.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

class CBaseStringA;

constexpr uint32_t kAdapterTypeEthernet = 6;
constexpr uint32_t kAdapterTypeWireless = 71;

// One adapter of the list MyGetAdaptersInfo returns.
struct tagNETADAPTERINFO {
    tagNETADAPTERINFO* next;
    char name[260];  // the interface name
    uint32_t type;  // kAdapterTypeEthernet or kAdapterTypeWireless
    unsigned char mac[8];
    uint32_t macLength;
    char ip[16];  // first IPv4 address, "0.0.0.0" when it has none
};

ZOLT_COMMON_CAPI tagNETADAPTERINFO* MyGetAdaptersInfo();
ZOLT_COMMON_CAPI void MyFreeAdaptersInfo(tagNETADAPTERINFO* list);
// MAC as twelve upper-case hex digits of the first Ethernet adapter (with requireAddress, the
// first that has an address); out is left unchanged when there is none.
ZOLT_COMMON_CAPI void GetEthMacAddress(CBaseStringA* out, int requireAddress);
ZOLT_COMMON_CAPI void GetWlanMacAddress(CBaseStringA* out);
ZOLT_COMMON_CAPI void GetAvailbalEthNetworkInterface(CBaseStringA* out);
ZOLT_COMMON_CAPI void GetAvailbalWlanNetworkInterface(CBaseStringA* out);
// 1 when the adapter of that name (any case) has an address.
ZOLT_COMMON_CAPI int IsNetworkAvailable(const char* adapterName);
