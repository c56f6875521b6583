/*
 * Lists Ethernet interfaces by walking the getifaddrs list twice. The first pass takes the
 * link-level entries, which carry the hardware type and MAC, and creates one adapter per name; the
 * second attaches IPv4 addresses to the adapters found by then. The passes cannot be merged
 * simply, since an address has nowhere to go until its adapter exists.
 */
#include "common/platform/net_adapters.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fstream>
#include <ifaddrs.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/stat.h>

static bool PathExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Gives -1 when the file is missing or holds no number, which matches no hardware type, so the
// interface is left out.
static int HardwareType(const std::string& name) {
    std::ifstream in("/sys/class/net/" + name + "/type");
    int type = -1;
    in >> type;
    return in ? type : -1;
}

std::vector<PlatformNetAdapter> PlatformListNetAdapters() {
    std::vector<PlatformNetAdapter> adapters;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return adapters;
    auto find = [&adapters](const char* name) {
        return std::find_if(adapters.begin(), adapters.end(), [name](const PlatformNetAdapter& a) { return a.name == name; });
    };
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        // Entries without an address have a null ifa_addr, so this test must come before the
        // family is read.
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_PACKET) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        if (link->sll_hatype != ARPHRD_ETHER || HardwareType(a->ifa_name) != ARPHRD_ETHER) continue;
        if (find(a->ifa_name) != adapters.end()) continue;
        PlatformNetAdapter adapter{a->ifa_name, false, {}, std::string()};
        const std::string sys = "/sys/class/net/" + adapter.name;
        adapter.wireless = PathExists(sys + "/wireless") || PathExists(sys + "/phy80211");
        // Copies at most the six bytes mac can hold; a shorter address leaves the rest zero from
        // the initializer.
        std::copy(link->sll_addr, link->sll_addr + std::min<int>(link->sll_halen, 6), adapter.mac);
        adapters.push_back(adapter);
    }
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        const auto it = find(a->ifa_name);
        // Skips addresses of interfaces the first pass left out, and keeps the first address when
        // an interface has several.
        if (it == adapters.end() || !it->ipv4.empty()) continue;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof(text));
        it->ipv4 = text;
    }
    ::freeifaddrs(list);
    return adapters;
}
