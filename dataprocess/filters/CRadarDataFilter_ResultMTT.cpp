/*
 * Decodes tracking records of two formats into lists of object records for the object-detect
 * listeners. ProcessData picks the format from the global parameters before mRecords scans the
 * block, and MeasureResultRecord and DecodeResultRecord both follow that choice through mVersion.
 * DecodeVersion0 and DecodeVersion1 only fill the list; DecodeResultRecord dispatches it and then
 * frees the objects. The last frame number is kept between records to log gaps and is forgotten on
 * a start or reset.
 */
#include "dataprocess/filters/CRadarDataFilter_ResultMTT.h"

#include <cmath>

#include "common/base/CPtrListCtrl.h"
#include "common/base/DbgOutput.h"
#include "dataprocess/algorithms/RadarObjectRecords.h"
#include "dataprocess/filters/RadarRecordFields.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
const unsigned char kHead[2] = {0xAA, 0xFF};
const unsigned char kTail[2] = {0x55, 0xCC};
constexpr double kPi = 3.141592653589793;
constexpr uint32_t kVersion1Overhead = 6;
constexpr uint32_t kTargetBytes = 8;

// Bit 15 set: positive; the low 15 bits are the magnitude.
int SignMagnitude(uint16_t word) {
    // 0x8005 gives 5 and 0x0005 gives -5, the reverse of the usual sign bit; both forms of zero
    // give 0.
    const int magnitude = word & 0x7FFF;
    return (word & 0x8000) != 0 ? magnitude : -magnitude;
}

// The caller owns the new object; DecodeResultRecord deletes it after the dispatch.
tagRADAR_OBJECT_DISPLAY_INFO* NewObject(int64_t id, double rangeIndex, double range, double velocity, double angle) {
    tagRADAR_OBJECT_DISPLAY_INFO* o = new tagRADAR_OBJECT_DISPLAY_INFO();
    o->id = id;
    o->rangeIndex = rangeIndex;
    o->range = range;
    o->velocity = velocity;
    o->angle = angle;
    o->reserved = 0;
    o->energy = 0;
    return o;
}
}  // namespace

CRadarDataFilter_ResultMTT::CRadarDataFilter_ResultMTT()
    : mVersion0BinSize(0.16), mLastFrameNumber(-1), mVersion(0) {
    SetName("RadarDataFilter_ResultMTT");
}

CRadarDataFilter_ResultMTT::~CRadarDataFilter_ResultMTT() {
    if (GetState() != 0) {
        PrepareStop();
        FinishStop();
    }
}

int CRadarDataFilter_ResultMTT::HasUnprocessedData() { return mRecords.IsBusy(); }

void CRadarDataFilter_ResultMTT::OnStart() {
    mRecords.Restart();
    // -1 means no frame seen yet, so the first record after a start logs no gap.
    mLastFrameNumber = -1;
}

void CRadarDataFilter_ResultMTT::OnResetData() {
    mReplaySpeedCtrl.ResetReplaySpeedCtrl();
    mRecords.RequestReset();
}

void CRadarDataFilter_ResultMTT::ResetResultRecordState() { mLastFrameNumber = -1; }

void CRadarDataFilter_ResultMTT::ProcessData(tagDATAFOLLOWBUFFER* item) {
    // Read once per block, so measuring and decoding within one scan agree on the format even if
    // the parameter changes meanwhile.
    mVersion = gRadarParameter.objectDetectInfo.MTT_Version;
    if (mVersion != 0 && mVersion != 1) {
        // A format this decoder does not know goes on as it came.
        OutputData(item);
        return;
    }
    mRecords.ProcessBlock(this, this, item);
}

void CRadarDataFilter_ResultMTT::Add_ObjectDetectListener(IRadarObjectDetectListener* listener, uint64_t user) {
    mListeners.AddListener(listener, user);
}

void CRadarDataFilter_ResultMTT::Del_ObjectDetectListener(IRadarObjectDetectListener* listener) {
    mListeners.DelListener(listener);
}

void CRadarDataFilter_ResultMTT::DelAll_ObjectDetectListener() { mListeners.DelAllListener(); }

int CRadarDataFilter_ResultMTT::MeasureResultRecord(const unsigned char* data, uint32_t available) {
    if (mVersion == 0) return RadarResultRecord_MeasureFixed(data, available, kVersion0Bytes, kHead, 2, kTail, 2);
    // Six bytes are head, count and tail of a record without targets; with fewer, the count might
    // not be readable yet.
    if (available < kVersion1Overhead) return RADAR_RECORD_NEED_MORE;
    if (data[0] != kHead[0] || data[1] != kHead[1]) return 0;
    const uint32_t targets = RadarRecord_ReadLE16(data + 2);
    // A larger count is no header: waiting for its tail would hold every later record back.
    if (targets > static_cast<uint32_t>(kMaxTargets)) return 0;
    // Two targets make 6 + 8 * 2 = 22 bytes, with the tail at 20 and 21; the largest accepted
    // count, 525, makes 4206.
    const uint32_t bytes = kVersion1Overhead + kTargetBytes * targets;
    if (bytes > available) return RADAR_RECORD_NEED_MORE;
    if (data[bytes - 2] != kTail[0] || data[bytes - 1] != kTail[1]) return 0;
    return static_cast<int>(bytes);
}

void CRadarDataFilter_ResultMTT::DecodeResultRecord(const unsigned char* record, uint32_t) {
    CPtrListCtrl objects;
    if (mVersion == 0)
        DecodeVersion0(record, &objects);
    else
        DecodeVersion1(record, &objects);
    // The listeners see the counter before this record is counted.
    const uint64_t frame = mRecords.GetRecordCounter();
    mListeners.Dispatch<IRadarObjectDetectListener>([&](IRadarObjectDetectListener* listener, uint64_t user) {
        listener->OnRadarObjectDisplayInfoList(frame, &objects, user);
    });
    // The objects live only for the dispatch, so a listener must copy what it wants to keep. They
    // are deleted through their real type before the list is emptied.
    for (int i = 0; i < objects.GetCount(); ++i)
        delete static_cast<const tagRADAR_OBJECT_DISPLAY_INFO*>(objects.GetAt(i));
    objects.DeleteAll();
}

void CRadarDataFilter_ResultMTT::DecodeVersion0(const unsigned char* record, CPtrListCtrl* objects) {
    const int frameNumber = RadarRecord_ReadLE16(record + 4);
    // After frame 5, frame 9 logs 6~8 as lost. Frame 0 is never reported, which covers the 16-bit
    // counter wrapping from 65535.
    if (mLastFrameNumber != -1 && frameNumber != 0 && frameNumber != mLastFrameNumber + 1)
        DbgOutputA(2, "MTT Result lost frame(%d~%d)\r\n", mLastFrameNumber + 1, frameNumber - 1);
    mLastFrameNumber = frameNumber;

    const int64_t x = RadarRecord_ReadLE16Signed(record + 8);
    const int64_t y = RadarRecord_ReadLE16Signed(record + 10);
    // Without a positive y no object is added, but the listeners still get the empty list and the
    // frame number above is already stored.
    if (y <= 0) return;
    const int64_t numerator = RadarRecord_ReadLE16(record + 12);
    const double denominator = RadarRecord_ReadLE16(record + 14);
    // The record carries its own scale as a fraction. With x = 300, y = 400 and 1/1000 this gives
    // 0.3 and 0.4, hence range 0.5, range index 0.5 / 0.16 = 3.125 and an angle of about 36.9
    // degrees.
    const double gx = static_cast<double>(x * numerator) / denominator;
    const double gy = static_cast<double>(y * numerator) / denominator;
    const double range = std::sqrt(gx * gx + gy * gy);
    objects->AddData(NewObject(0, range / mVersion0BinSize, range, 0, std::atan(gx / gy) * 180 / kPi));
}

void CRadarDataFilter_ResultMTT::DecodeVersion1(const unsigned char* record, CPtrListCtrl* objects) {
    const int targets = RadarRecord_ReadLE16(record + 2);
    for (int i = 0; i < targets; ++i) {
        const unsigned char* t = record + 4 + kTargetBytes * i;
        const int x = SignMagnitude(RadarRecord_ReadLE16(t));
        const int y = SignMagnitude(RadarRecord_ReadLE16(t + 2));
        const int v = SignMagnitude(RadarRecord_ReadLE16(t + 4));
        const double rangeScale = RadarRecord_ReadLE16(t + 6);
        DbgOutputA(2, "ID[%d]: nXPos = %dmm, nYPos = %dmm, nVelocity = %dcm/s\r\n", i, x, y, v);
        const double xm = x / 1e3;
        const double ym = y / 1e3;
        double range = std::sqrt(xm * xm + ym * ym);
        const double angle = std::atan(xm / ym) * 180 / kPi;
        // Range is in metres here, so it goes back to millimetres before the division: x = 600 and
        // y = 800 give range 1.0, and a scale of 50 gives index 20.
        double rangeIndex = range * 1000 / rangeScale;
        // A target with y below 1 mm stays in the list with -1 as range and index, so the object
        // count still matches the record; its velocity is kept.
        if (y < 1) {
            range = -1;
            rangeIndex = -1;
        }
        objects->AddData(NewObject(i, rangeIndex, range, v / 1e2, angle));
    }
}
