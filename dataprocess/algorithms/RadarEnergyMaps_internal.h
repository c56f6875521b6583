#pragma once
// Energy report steps shared by the object detector and the MPT filter: per-channel dB maps, a
// two-channel arrival-angle map, the top-view (XY) projection of strong cells, and the detect
// masks that a bound polygon makes.
#include <cstdint>
#include <vector>

#include "common/platform/win_types.h"
#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/parameter/RadarParameter.h"

// Bit (Tx index x rxCount + Rx index) mod 32 set for every receiver that RxChannelBit enables.
uint32_t RadarEnabledChannelMask(const tagRADARPARAMETER& parameter, int txCount, int rxCount);
// The mask wraps every 32 channels: an index past the channels would pass it.
bool RadarChannelEnabled(uint32_t mask, int channel, int channelCount);

// For every enabled channel: dB map (10 log10 of the power above 1, else 0), the cell-wise
// maximum and the mean over the enabled channels. Every matrix has channel 0's shape.
void RadarEnergyMaps(const CComplexMat* channels, int count, uint32_t mask, CComplexMat* dbMaps, CComplexMat& maxMap,
                     CComplexMat& meanMap);

// Energy = the mean dB of two channels where it exceeds minEnergy, angle = the phase of
// xA conj(xB) there (0 for tiny parts); both 0 elsewhere. horzAngleRx picks the channels.
void RadarAngleMap(const CComplexMat* channels, int count, uint32_t mask, const CComplexMat* dbMaps, double minEnergy,
                   const int horzAngleRx[2], CComplexMat& energyMap, CComplexMat& angleMap);

// Cells of range columns gateMin..gateMax (clamped) with at least minEnergy land at
// (round(l cos a), C + round(l sin a)) of the C x 2C map xy, keeping the largest energy with its
// Doppler row. mask: C x 2C bytes, 0 closes a cell; empty leaves every cell open.
void RadarProjectXY(const CComplexMat& energyMap, const CComplexMat& angleMap, int gateMin, int gateMax,
                    double minEnergy, const std::vector<uint8_t>& mask, CComplexMat& xy);

// The accumulator's smoothing size: (int)(radius / (2 x cell size)) kept to 3..10.
int RadarEnergySmoothSize(double radius, double cellSize);

// rows x columns bytes, 1 inside or on the polygon of (forward, lateral) points, 0 outside;
// each point becomes (clamp(forward, 0, rows), clamp(lateral + lateralOffset, 0, columns)).
// Fewer than 3 points (or none) leave mask empty.
void BuildDetectBoundMask(const POINT* points, int count, int rows, int columns, int lateralOffset,
                          std::vector<uint8_t>& mask);
