#include "common/comm/NetworkAdapter.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "common/base/CBaseStringA.h"
#include "common/platform/net_adapters.h"

tagNETADAPTERINFO* MyGetAdaptersInfo() {
    const std::vector<PlatformNetAdapter> adapters = PlatformListNetAdapters();
    tagNETADAPTERINFO* head = nullptr;
    // tail points at the link to fill next, first head and then the last node's next, so the
    // platform's order is kept and the first node needs no special case.
    tagNETADAPTERINFO** tail = &head;
    for (const PlatformNetAdapter& a : adapters) {
        auto* info = new (std::nothrow) tagNETADAPTERINFO{};
        // Out of memory ends the list early; it is still well formed, because {} has set the last
        // node's next to null.
        if (info == nullptr) break;
        std::snprintf(info->name, sizeof(info->name), "%s", a.name.c_str());
        info->type = a.wireless ? kAdapterTypeWireless : kAdapterTypeEthernet;
        std::memcpy(info->mac, a.mac, 6);
        info->macLength = 6;
        std::snprintf(info->ip, sizeof(info->ip), "%s", a.ipv4.empty() ? "0.0.0.0" : a.ipv4.c_str());
        *tail = info;
        tail = &info->next;
    }
    return head;
}

void MyFreeAdaptersInfo(tagNETADAPTERINFO* list) {
    while (list != nullptr) {
        // Read before the delete, since the node is gone afterwards.
        tagNETADAPTERINFO* next = list->next;
        delete list;
        list = next;
    }
}

static bool HasAddress(const tagNETADAPTERINFO* a) { return std::strcmp(a->ip, "0.0.0.0") != 0; }

// The first adapter of the type (with an address when asked), or null; the list stays owned.
static const tagNETADAPTERINFO* FindAdapter(const tagNETADAPTERINFO* list, uint32_t type, bool requireAddress) {
    for (const tagNETADAPTERINFO* a = list; a != nullptr; a = a->next) {
        if (a->type == type && (!requireAddress || HasAddress(a))) return a;
    }
    return nullptr;
}

static void MacOf(uint32_t type, bool requireAddress, CBaseStringA* out) {
    tagNETADAPTERINFO* list = MyGetAdaptersInfo();
    const tagNETADAPTERINFO* a = FindAdapter(list, type, requireAddress);
    // a points into list, so the text has to be made before the list is freed.
    if (a != nullptr && out != nullptr) {
        out->Format("%02X%02X%02X%02X%02X%02X", a->mac[0], a->mac[1], a->mac[2], a->mac[3], a->mac[4], a->mac[5]);
    }
    MyFreeAdaptersInfo(list);
}

static void NameOf(uint32_t type, CBaseStringA* out) {
    tagNETADAPTERINFO* list = MyGetAdaptersInfo();
    const tagNETADAPTERINFO* a = FindAdapter(list, type, true);
    if (a != nullptr && out != nullptr) out->Set(a->name);
    MyFreeAdaptersInfo(list);
}

void GetEthMacAddress(CBaseStringA* out, int requireAddress) { MacOf(kAdapterTypeEthernet, requireAddress != 0, out); }

void GetWlanMacAddress(CBaseStringA* out) { MacOf(kAdapterTypeWireless, true, out); }

void GetAvailbalEthNetworkInterface(CBaseStringA* out) { NameOf(kAdapterTypeEthernet, out); }

void GetAvailbalWlanNetworkInterface(CBaseStringA* out) { NameOf(kAdapterTypeWireless, out); }

int IsNetworkAvailable(const char* adapterName) {
    if (adapterName == nullptr) return 0;
    tagNETADAPTERINFO* list = MyGetAdaptersInfo();
    int result = 0;
    for (const tagNETADAPTERINFO* a = list; a != nullptr; a = a->next) {
        if (strcasecmp(a->name, adapterName) == 0) {
            // The first adapter of that name decides, even if a later one with the same name has
            // an address.
            result = HasAddress(a) ? 1 : 0;
            break;
        }
    }
    MyFreeAdaptersInfo(list);
    return result;
}
