#pragma once
// Host names to IPv4 addresses through the system resolver (getaddrinfo).

// Calls accept(address, protocolIsTcpOrAny) for each IPv4 stream-or-any result in the resolver's
// order until it returns true. False when the name does not resolve.
bool PlatformResolveHostV4(const char* host, bool (*accept)(const unsigned char address[4], void* context),
                           void* context);
