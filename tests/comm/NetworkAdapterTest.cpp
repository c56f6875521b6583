/*
 * Checks the adapter list and the lookups that go with it against the running machine, so the
 * expected values are computed and not fixed. The first test rebuilds names, MAC addresses and
 * types from /sys/class/net. The second walks the list, remembers the first adapter of each kind
 * and expects the lookups to agree with it. Entries are read in place, so the list is freed at the
 * end of each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>

#include "common/base/CBaseStringA.h"
#include "common/comm/NetworkAdapter.h"

namespace {

std::string ReadSys(const std::string& name, const char* file) {
    // A missing file gives an empty string, which callers take as "attribute not there"; getline
    // drops the newline, so values compare directly.
    std::ifstream in("/sys/class/net/" + name + "/" + file);
    std::string text;
    std::getline(in, text);
    return text;
}

// The Ethernet-type interfaces as /sys/class/net shows them.
std::set<std::string> SysEthernetNames() {
    std::set<std::string> names;
    DIR* dir = ::opendir("/sys/class/net");
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Link type 1 is Ethernet, which wireless interfaces commonly report as well; loopback has
        // another type and drops out.
        if (name[0] != '.' && ReadSys(name, "type") == "1") names.insert(name);
    }
    ::closedir(dir);
    return names;
}

std::string MacText(const tagNETADAPTERINFO* a) {
    // Twelve hex digits and the terminating zero.
    char text[13];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X%02X%02X", a->mac[0], a->mac[1], a->mac[2], a->mac[3], a->mac[4],
                  a->mac[5]);
    return text;
}

std::string SysMacText(const std::string& name) {
    std::string mac = ReadSys(name, "address");
    // Brings 00:1a:2b:3c:4d:5e to 001A2B3C4D5E, the form MacText prints.
    mac.erase(std::remove(mac.begin(), mac.end(), ':'), mac.end());
    std::transform(mac.begin(), mac.end(), mac.begin(), ::toupper);
    return mac;
}

TEST(NetworkAdapterTest, ListAgreesWithSysClassNet) {
    tagNETADAPTERINFO* list = MyGetAdaptersInfo();
    std::set<std::string> listed;
    for (const tagNETADAPTERINFO* a = list; a != nullptr; a = a->next) {
        listed.insert(a->name);
        EXPECT_EQ(MacText(a), SysMacText(a->name)) << a->name;
        // Either entry in the interface's folder is enough to expect the wireless type.
        const bool wireless = !ReadSys(a->name, "phy80211/name").empty() || std::ifstream("/sys/class/net/" + std::string(a->name) + "/wireless").good();
        EXPECT_EQ(a->type, wireless ? kAdapterTypeWireless : kAdapterTypeEthernet) << a->name;
    }
    EXPECT_EQ(listed, SysEthernetNames());
    EXPECT_EQ(listed.count("lo"), 0u);
    MyFreeAdaptersInfo(list);
    MyFreeAdaptersInfo(nullptr);
}

TEST(NetworkAdapterTest, LookupsFollowTheList) {
    tagNETADAPTERINFO* list = MyGetAdaptersInfo();
    const tagNETADAPTERINFO* firstEth = nullptr;
    const tagNETADAPTERINFO* firstEthWithIp = nullptr;
    const tagNETADAPTERINFO* firstWlanWithIp = nullptr;
    for (const tagNETADAPTERINFO* a = list; a != nullptr; a = a->next) {
        const bool hasIp = std::string(a->ip) != "0.0.0.0";
        if (a->type == kAdapterTypeEthernet && firstEth == nullptr) firstEth = a;
        if (a->type == kAdapterTypeEthernet && hasIp && firstEthWithIp == nullptr) firstEthWithIp = a;
        if (a->type == kAdapterTypeWireless && hasIp && firstWlanWithIp == nullptr) firstWlanWithIp = a;
        EXPECT_EQ(IsNetworkAvailable(a->name), hasIp ? 1 : 0) << a->name;
    }
    // A lookup that finds no adapter must leave its output alone, so each string starts with a
    // marker that has to survive.
    const std::string keep = "unchanged";
    CBaseStringA mac(keep.c_str());
    // With 0 the first Ethernet adapter counts, address or not; with 1 it must also have an IP
    // address, so the two results may differ.
    GetEthMacAddress(&mac, 0);
    EXPECT_EQ(mac.GetString(), firstEth != nullptr ? MacText(firstEth) : keep);
    CBaseStringA macWithIp(keep.c_str());
    GetEthMacAddress(&macWithIp, 1);
    EXPECT_EQ(macWithIp.GetString(), firstEthWithIp != nullptr ? MacText(firstEthWithIp) : keep);
    CBaseStringA ethName(keep.c_str());
    GetAvailbalEthNetworkInterface(&ethName);
    EXPECT_EQ(ethName.GetString(), firstEthWithIp != nullptr ? std::string(firstEthWithIp->name) : keep);
    CBaseStringA wlanName(keep.c_str());
    GetAvailbalWlanNetworkInterface(&wlanName);
    EXPECT_EQ(wlanName.GetString(), firstWlanWithIp != nullptr ? std::string(firstWlanWithIp->name) : keep);
    CBaseStringA wlanMac(keep.c_str());
    GetWlanMacAddress(&wlanMac);
    EXPECT_EQ(wlanMac.GetString(), firstWlanWithIp != nullptr ? MacText(firstWlanWithIp) : keep);
    if (firstEthWithIp != nullptr) {
        // Adapter names are matched without regard to case: eth0 must be found as ETH0.
        std::string upper = firstEthWithIp->name;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        EXPECT_EQ(IsNetworkAvailable(upper.c_str()), 1);
    }
    EXPECT_EQ(IsNetworkAvailable("lo"), 0);
    EXPECT_EQ(IsNetworkAvailable("no-such-adapter"), 0);
    EXPECT_EQ(IsNetworkAvailable(nullptr), 0);
    MyFreeAdaptersInfo(list);
}

}  // namespace
