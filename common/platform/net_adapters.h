#pragma once
// The machine's Ethernet-like network interfaces (getifaddrs and /sys/class/net).
#include <cstdint>
#include <string>
#include <vector>

struct PlatformNetAdapter {
    std::string name;
    bool wireless;
    uint8_t mac[6];
    std::string ipv4;  // the first IPv4 address as dotted text, empty when it has none
};

// Interfaces whose hardware type is Ethernet (loopback and tunnels are left out), in interface-index order.
std::vector<PlatformNetAdapter> PlatformListNetAdapters();
