#pragma once
// The exported functions of the control object's file replay device: its handle, the host's data
// source, loop, forced file switch and seek. They act on the device the control object owns.
#include <cstdint>

#include "dataprocess/acquisition/RadarListeners.h"
#include "dataprocess/acquisition/devices/IRadarDevice.h"
#include "dataprocess/zolt_dataprocess_export.h"

ZOLT_DATAPROCESS_CAPI IRadarDevice* ZOLT_Interface_RadarDevice_File_GetDefault();
// Stores the source and its user value; with a source, its file list (when it gives one)
// replaces the device's and the total in MiB is computed again. The paths the source adds become
// the device's and are freed with delete[] (IFileRadarDataSource::OnFileRadarGetFileList says
// how to allocate them). The source is called until another (or null) is set: it must outlive
// that, and one built after the first Start is replaced by null before main returns.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource(IFileRadarDataSource* source,
                                                                                 uint64_t user);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_File_SetLoopReadFile(int loop);
// The device moves on to the next file at its next read; the source's queued data is dropped.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_File_ForceSwitchFile();
// Seek targets, limited to [0, total]: total x percent / 100, or megabytes.
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_File_SeekToPercent(int percent);
ZOLT_DATAPROCESS_CAPI void ZOLT_Interface_RadarDevice_File_SeekToPos(double megabytes);
