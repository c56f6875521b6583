#pragma once
// The channel sets of the VornV chirp and map decoders, taken from chip 1's masks: Tx rows T'
// (set bits of TxChannelBit[1]), receive channels R' and the channels a frame waits for.
#include <cstdint>

#include "dataprocess/parameter/RadarParameter.h"
#include "dataprocess/zolt_dataprocess_export.h"

struct tagRADAR_VORNV_CHANNELS {
    int txRows = 0;     // T': set bits among the low 3 (chip type 6) or 1 bits of TxChannelBit[1]
    int rxCount = 0;    // R'
    int rxPerChip = 2;
    int chipCount = 1;  // limited to 1..4
    uint32_t countedRxMask = 0;  // r < R' with bit (r mod Rx per chip) of RxChannelBit[1] set
    // Per-receive-channel streams (MCU wrapper or a board that deals the bytes) and the streams
    // parsed; one stream 0 otherwise.
    int streamCount = 1;
    int chirpStreamMask = 1;  // stream i: bit (i mod Rx per chip) of RxChannelBit[1]
    int mapStreamMask = 1;    // stream i: bit (i mod Rx per chip) of RxChannelBit[i / Rx per chip]
};

ZOLT_DATAPROCESS_API void RadarDecoder_ReadVornVChannels(const tagRADARPARAMETER* parameter,
                                                        tagRADAR_VORNV_CHANNELS* channels);
