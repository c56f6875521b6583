/*
 * Gives the listener interfaces their constructors, destructors and default callbacks. One macro
 * produces the four basic members for an interface, and the bodies of its non-pure callbacks
 * follow. Two defaults do more than return: the frame-ready callback clears the drop flag, and the
 * file-start callback returns 1. An interface whose callbacks are all pure has just its macro line
 * here.
 */
#include "dataprocess/acquisition/RadarListeners.h"

// Copy and assignment ignore their argument because the interfaces have no data members; a derived
// listener still copies its own. The last definition ends with its own semicolon, so the uses take
// none.
#define ZOLT_LISTENER_BASICS_BODY(Name)                  \
    Name::Name() = default;                              \
    Name::Name(const Name&) {}                           \
    Name& Name::operator=(const Name&) { return *this; } \
    Name::~Name() = default;

ZOLT_LISTENER_BASICS_BODY(IRadarDeviceListener)
void IRadarDeviceListener::OnRadarDeviceDisconnect(uint64_t) {}
void IRadarDeviceListener::OnRadarDeviceReConnect(uint64_t) {}
void IRadarDeviceListener::OnRadarDeviceUpdateTransferSpeed(int, uint64_t) {}

ZOLT_LISTENER_BASICS_BODY(IRadarSourceDataListener)
void IRadarSourceDataListener::OnRadarSourceDataAvailble(const unsigned char*, int, uint64_t) {}
void IRadarSourceDataListener::OnRadarExtraDataAvailble(int, int, const unsigned char*, int, uint64_t) {}

ZOLT_LISTENER_BASICS_BODY(IRadarDataParseResultListener)
void IRadarDataParseResultListener::OnRadarFrameDataParseReady(uint64_t, int* drop, uint64_t) {
    // The listeners are asked in turn with one shared flag, so this default also wipes a 1 written
    // by a listener asked earlier: if one writes 1 and the next runs this body, the frame passes.
    if (drop != nullptr) *drop = 0;
}
void IRadarDataParseResultListener::OnRadarRawDataParseResult(const unsigned char*, int, int, uint64_t) {}

ZOLT_LISTENER_BASICS_BODY(IRadarDataProcessListener)
void IRadarDataProcessListener::OnRadarDataRawInfo(uint64_t, int, int, const CComplexMat*, uint64_t) {}
void IRadarDataProcessListener::OnRadarDataFFTInfo(uint64_t, int, int, const CComplexMat*, const CComplexMat*,
                                                   const CComplexMat*, const CComplexMat*, uint64_t) {}
void IRadarDataProcessListener::OnRadarDataEnergyInfo(uint64_t, int, int, const CComplexMat*,
                                                      const CComplexMat&, const CComplexMat&,
                                                      const CComplexMat&, uint64_t) {}

ZOLT_LISTENER_BASICS_BODY(IRadarObjectDetectListener)
void IRadarObjectDetectListener::OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl*, uint64_t) {}

// The callbacks of these three are pure virtual, so a derived class that leaves one out cannot be
// instantiated.
ZOLT_LISTENER_BASICS_BODY(IRadarPointCloudListener)
ZOLT_LISTENER_BASICS_BODY(IRadarGestureRecognizeListener)
ZOLT_LISTENER_BASICS_BODY(IRadarVitalSignListener)

ZOLT_LISTENER_BASICS_BODY(IRadarABDResultListener)
void IRadarABDResultListener::OnRadarABDResultHumanState(int, int, unsigned char, uint64_t) {}
void IRadarABDResultListener::OnRadarABDResultUpdateWave(unsigned short*, unsigned short*, unsigned short*,
                                                         unsigned short*, int, uint64_t) {}
void IRadarABDResultListener::OnRadarABDProcessResult_250M(uint64_t, unsigned int* const, unsigned int* const,
                                                           eDETECTSTATUS_250M, int, int, int, int, uint64_t) {
}

ZOLT_LISTENER_BASICS_BODY(IRadarChannelDataListener)

ZOLT_LISTENER_BASICS_BODY(IFileRadarDataSource)
void IFileRadarDataSource::OnFileRadarReadStart(uint64_t) {}
void IFileRadarDataSource::OnFileRadarReadLoopStart(uint64_t) {}
void IFileRadarDataSource::OnFileRadarReadEnd(uint64_t) {}
void IFileRadarDataSource::OnFileRadarGetFileList(CPtrCtrl*) {}
// The 1 makes the device take the path from the buffer; since neither path nor offset is touched
// here, both keep the values the device passed in.
int IFileRadarDataSource::OnFileRadarReadFileStart(char*, int*, uint64_t) { return 1; }
void IFileRadarDataSource::OnFileRadarReadFileEnd(char*, uint64_t) {}
void IFileRadarDataSource::OnFileRadarReadProcess(double, double) {}
