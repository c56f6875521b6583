#pragma once
// What the device classes share behind IRadarDevice: the three bodies that stand in for slots a
// device does not implement, and the block-size rule of the serial, Ethernet and network-client
// devices.

// The shared bodies: does nothing, returns 1, returns 0. Arguments are ignored.
template <typename... Args>
inline void RadarDeviceSlot_Nothing(Args&&...) {}
template <typename... Args>
inline int RadarDeviceSlot_One(Args&&...) {
    return 1;
}
template <typename... Args>
inline int RadarDeviceSlot_Zero(Args&&...) {
    return 0;
}

// The block size for one frame of bytesPerFrame bytes: at most 102400, at least 4096, otherwise
// rounded up to the next multiple of 1024.
int RadarDevice_ReadBlockSizeOf(int bytesPerFrame);
// The same for gRadarParameter's bytesPerFrame, read at every call so that it follows the loaded
// configuration.
int RadarDevice_GetReadBlockSize();
