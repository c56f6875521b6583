#pragma once
// The reply checks of the protocol's own operations: each reads a reply payload (the bytes after
// the reply id) into the record passed as the user value and gives the exchange's result. A
// failed check leaves its record's outputs as they were.
#include <cstdint>

#include "common/base/CBaseStringA.h"
#include "dataprocess/acquisition/devices/RadarProtocol.h"

// Open command mode: 2 bytes are a version-0 acknowledgement (version 0, buffer 64); 6 bytes are
// return code, version, buffer size. A version above 3 has no reply layout: 0xA004.
struct tagRADAR_OPEN_CMD_REPLY {
    int version;
    int bufferSize;
};
uint16_t ParseOpenCmdModeReply(eRADAR_PROTOCOL_VERSION version, const uint8_t* payload, int length,
                               uint64_t user);

// Read version, by the negotiated version (layouts shorter than they need give 0xA004).
struct tagRADAR_VERSION_REPLY {
    int hardwareNumber1;
    int hardwareNumber2;
    CBaseStringA text;
};
uint16_t ParseVersionReply(eRADAR_PROTOCOL_VERSION version, const uint8_t* payload, int length,
                           uint64_t user);

// n values of width bytes, after a return code on versions 1 to 3; exactly that size or 0xA004.
struct tagRADAR_VALUES_REPLY {
    int n;
    int width;
    uint32_t* values;
};
uint16_t ParseRegisterReadReply(eRADAR_PROTOCOL_VERSION version, const uint8_t* payload, int length,
                                uint64_t user);
// The same with 4-byte values.
uint16_t ParseGetParameterReply(eRADAR_PROTOCOL_VERSION version, const uint8_t* payload, int length,
                                uint64_t user);

// Factory configuration: after a return code on versions 1 to 3, exactly seven uint16 w0..w6.
struct tagRADAR_FACTORY_CONFIG_REPLY {
    uint16_t words[7];
};
uint16_t ParseFactoryConfigReply(eRADAR_PROTOCOL_VERSION version, const uint8_t* payload, int length,
                                 uint64_t user);

// Long-chain Ostrel read of n chips: 2 leading bytes (not a return code), then per chip its 72
// channel and 4 global registers, each big-endian; exactly that size or 0xA005.
struct tagRADAR_LONG_CHAIN_REPLY {
    int n;
    uint16_t* channelRegs;  // n x 72
    uint16_t* globalRegs;   // n x 4
};
uint16_t ParseLongChainReadReply(eRADAR_PROTOCOL_VERSION version, const uint8_t* payload, int length,
                                 uint64_t user);
