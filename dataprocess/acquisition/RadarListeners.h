#pragma once
// The listener interfaces a host implements to receive what the library produces. Every
// callback ends with the 64-bit user value given at registration. Callbacks run on a pipeline
// thread with the producer's dispatcher lock held; what they are handed is valid only during
// the call. Operations with a body may be left alone; pure ones must be overridden.
//
// Lifetime: the library keeps the pointer given at registration, and calls it while the tree
// runs, until the listener is removed (its Del_ or DelAll_ call, or a null Set), so a listener
// must outlive its registration. On leaving the process, the exit handler that the first
// ZOLT_Interface_RadarCtrl_Start registers stops the tree before the destructors of static
// objects built before that Start, but after those of objects built later (a function-local
// static first reached from a callback, say): stop the control (ZOLT_Interface_RadarCtrl_Stop) or
// remove such a listener before leaving main.
#include <cstdint>

#include "common/base/CPtrCtrl.h"
#include "dataprocess/algorithms/DetectStatus250M.h"
#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/zolt_dataprocess_export.h"

// Copying an interface copies nothing; the bodies live in the library with its type information.
#define ZOLT_LISTENER_BASICS(Name) \
    Name();                        \
    Name(const Name&);             \
    Name& operator=(const Name&);  \
    virtual ~Name()

class ZOLT_DATAPROCESS_API IRadarDeviceListener {
public:
    ZOLT_LISTENER_BASICS(IRadarDeviceListener);
    virtual void OnRadarDeviceDisconnect(uint64_t user);
    virtual void OnRadarDeviceReConnect(uint64_t user);
    virtual void OnRadarDeviceUpdateTransferSpeed(int bytesPerSecond, uint64_t user);
};

class ZOLT_DATAPROCESS_API IRadarSourceDataListener {
public:
    ZOLT_LISTENER_BASICS(IRadarSourceDataListener);
    // One block as read, or one channel-0 MCU payload.
    virtual void OnRadarSourceDataAvailble(const unsigned char* data, int length, uint64_t user);
    // One MCU payload of a channel other than 0.
    virtual void OnRadarExtraDataAvailble(int channel, int subIndex, const unsigned char* data, int length,
                                          uint64_t user);
};

class ZOLT_DATAPROCESS_API IRadarDataParseResultListener {
public:
    ZOLT_LISTENER_BASICS(IRadarDataParseResultListener);
    // Every listener is asked with the same flag (0 before the first); the frame is dropped when
    // it is non-zero after the last. The default lets the frame pass (a null flag is ignored).
    virtual void OnRadarFrameDataParseReady(uint64_t frameIndex, int* drop, uint64_t user);
    virtual void OnRadarRawDataParseResult(const unsigned char* data, int consumed, int frames,
                                           uint64_t user);
};

class ZOLT_DATAPROCESS_API IRadarDataProcessListener {
public:
    ZOLT_LISTENER_BASICS(IRadarDataProcessListener);
    virtual void OnRadarDataRawInfo(uint64_t frameIndex, int, int, const CComplexMat* raw, uint64_t user);
    virtual void OnRadarDataFFTInfo(uint64_t frameIndex, int, int, const CComplexMat*, const CComplexMat*,
                                    const CComplexMat*, const CComplexMat*, uint64_t user);
    virtual void OnRadarDataEnergyInfo(uint64_t frameIndex, int, int, const CComplexMat*, const CComplexMat&,
                                       const CComplexMat&, const CComplexMat&, uint64_t user);
};

class ZOLT_DATAPROCESS_API IRadarObjectDetectListener {
public:
    ZOLT_LISTENER_BASICS(IRadarObjectDetectListener);
    // objects: tagRADAR_OBJECT_DISPLAY_INFO records, borrowed for the call.
    virtual void OnRadarObjectDisplayInfoList(uint64_t frameIndex, CPtrCtrl* objects, uint64_t user);
};

class ZOLT_DATAPROCESS_API IRadarPointCloudListener {
public:
    ZOLT_LISTENER_BASICS(IRadarPointCloudListener);
    // points: tagRADAR_POINT_CLOUD_INFO records, borrowed for the call.
    virtual void OnRadarPointCloudInfoList(uint64_t frameIndex, CPtrCtrl* points, uint64_t user) = 0;
};

class ZOLT_DATAPROCESS_API IRadarGestureRecognizeListener {
public:
    ZOLT_LISTENER_BASICS(IRadarGestureRecognizeListener);
    virtual void OnRadarGestureRecognizeResult(int gesture, int state, double, double, double, double,
                                               uint64_t user) = 0;
};

class ZOLT_DATAPROCESS_API IRadarVitalSignListener {
public:
    ZOLT_LISTENER_BASICS(IRadarVitalSignListener);
    virtual void OnRadarVitalSignResultPhase(double rangeGate, double distance, double phase,
                                             uint64_t user) = 0;
    virtual void OnRadarVitalSignResultRate(double distance, double breathRate, double heartRate, int value,
                                            int progress, uint64_t user) = 0;
    virtual void OnRadarVitalSignResultUpdateWave(int count, double* breathWave, double* heartWave,
                                                  uint64_t user) = 0;
};

class ZOLT_DATAPROCESS_API IRadarABDResultListener {
public:
    ZOLT_LISTENER_BASICS(IRadarABDResultListener);
    virtual void OnRadarABDResultHumanState(int, int, unsigned char, uint64_t user);
    virtual void OnRadarABDResultUpdateWave(unsigned short*, unsigned short*, unsigned short*,
                                            unsigned short*, int count, uint64_t user);
    virtual void OnRadarABDProcessResult_250M(uint64_t, unsigned int* const, unsigned int* const,
                                              eDETECTSTATUS_250M, int, int, int, int, uint64_t user);
};

class ZOLT_DATAPROCESS_API IRadarChannelDataListener {
public:
    ZOLT_LISTENER_BASICS(IRadarChannelDataListener);
    // One channel row of 16-bit values.
    virtual void OnRadarChannelDataInfo(uint64_t frameIndex, int txIndex, int rxIndex, const void* samples,
                                        int sampleCount, uint64_t user) = 0;
};

// Registered on the file replay device, which calls it around each recorded file.
class ZOLT_DATAPROCESS_API IFileRadarDataSource {
public:
    ZOLT_LISTENER_BASICS(IFileRadarDataSource);
    virtual void OnFileRadarReadStart(uint64_t user);
    // The file list starts again at its first file.
    virtual void OnFileRadarReadLoopStart(uint64_t user);
    // No further file could be opened.
    virtual void OnFileRadarReadEnd(uint64_t user);
    // Appends the paths to replay (char*, in order). Each path added becomes the device's, which
    // frees it with delete[] when its list is replaced (at the next Start, or the next source's
    // list) or cleared: allocate each with new char[], e.g.
    //   char* path = new char[text.size() + 1];
    //   std::memcpy(path, text.c_str(), text.size() + 1);
    //   files->AddData(path, -1);
    // never c_str() of a string the host keeps, a literal, or memory from malloc or strdup.
    virtual void OnFileRadarGetFileList(CPtrCtrl* files);
    // Before each file opens: path (260 characters) and start offset may be changed; non-zero
    // makes the device use the changed path. The default returns 1.
    virtual int OnFileRadarReadFileStart(char* path, int* startOffset, uint64_t user);
    virtual void OnFileRadarReadFileEnd(char* path, uint64_t user);
    // After every read: megabytes of the whole list and megabytes reached.
    virtual void OnFileRadarReadProcess(double totalMB, double readMB);
};

#undef ZOLT_LISTENER_BASICS
