/*
 * Runs the per-frame detection and reports to two separate listener lists. Init copies the
 * settings, sizes the maps and prepares mask, tracker and gesture window; until it has run, and
 * again after Free, Process does nothing. Process builds energy and angle maps, scales the angles
 * and projects the cells into the XY map, each step using what the earlier ones left in the
 * members. Then either the line tracker or the strongest-cell search supplies the objects, and
 * both paths feed the gesture recogniser. Object records live only for the duration of one report.
 */
#include "dataprocess/processing/CObjectDetect_internal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "common/base/CPtrListCtrl.h"
#include "common/imaging/HotImage.h"
#include "dataprocess/algorithms/RadarEnergyMaps_internal.h"
#include "dataprocess/algorithms/RadarObjectRecords.h"
#include "dataprocess/parameter/RadarChannelCount.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr int kMaxChannels = 16;
constexpr double kHistoryUS = 500000.0;     // the tracker remembers half a second of points
constexpr double kLifetimeUS = 10000000.0;  // and drops a silent line after ten seconds
constexpr int kMinHistoryFrames = 8;
constexpr int kTrackerAverageCount = 4;
constexpr int kObjectDetectRVA = 0;
constexpr int kObjectDetectMOD = 1;

// Takes 64 bits so that a large product is limited before it is narrowed to int.
int ClampChannels(int64_t count) { return static_cast<int>(std::clamp<int64_t>(count, 1, kMaxChannels)); }

// round() of a frame count that may be huge or NaN (a frame time of 0 or NaN), kept in range.
int64_t RoundedFrames(double frames) {
    // The negated test sends NaN to 0 along with negative counts. A frame time of 0 gives
    // infinity, which the limit below turns into INT32_MAX, so the cast stays in range.
    if (!(frames >= 0.0)) return 0;
    return static_cast<int64_t>(std::round(std::min(frames, static_cast<double>(INT32_MAX))));
}

bool SameShape(const CComplexMat& a, const CComplexMat& b) { return a.nRows == b.nRows && a.nCols == b.nCols; }

// The list holds untyped pointers, so the cast back to the record type is what makes delete valid.
// Every entry must be such a record made with new.
void FreeObjectList(CPtrListCtrl* list) {
    for (int i = 0; i < list->GetCount(); ++i)
        delete static_cast<tagRADAR_OBJECT_DISPLAY_INFO*>(const_cast<void*>(list->GetAt(i)));
    list->DeleteAll();
}
}  // namespace

CObjectDetect::CObjectDetect()
    : mTxCount(1),
      mRxCount(1),
      mChannelMask(0),
      mRangeResolution(0.0),
      mVelocityResolution(0.0),
      mPhaseFactor(0.0),
      mLineColorTable(),
      mLeadingLineId(-1),
      mNextDisplayId(0),
      mSettings(),
      mInitialised(0) {
    InitHotImageColorTable(mLineColorTable);
}

CObjectDetect::~CObjectDetect() { Free(); }

// Neither Init nor Free touches the two listener lists, so registrations last across restarts.
void CObjectDetect::AddObjectDetectListener(IRadarObjectDetectListener* listener, uint64_t user) {
    mObjectListeners.AddListener(listener, user);
}
void CObjectDetect::DelObjectDetectListener(IRadarObjectDetectListener* listener) {
    mObjectListeners.DelListener(listener);
}
void CObjectDetect::DelAllObjectDetectListener() { mObjectListeners.DelAllListener(); }
int CObjectDetect::GetObjectDetectListenerCount() { return mObjectListeners.GetCount(); }
void CObjectDetect::AddDataProcessListener(IRadarDataProcessListener* listener, uint64_t user) {
    mDataListeners.AddListener(listener, user);
}
void CObjectDetect::DelDataProcessListener(IRadarDataProcessListener* listener) {
    mDataListeners.DelListener(listener);
}
void CObjectDetect::DelAllDataProcessListener() { mDataListeners.DelAllListener(); }
int CObjectDetect::GetDataProcessListenerCount() { return mDataListeners.GetCount(); }

void CObjectDetect::ComputeChannels() {
    const tagRADARPARAMETER& p = gRadarParameter;
    mTxCount = ClampChannels(RadarParameter_GetTxChannelCount(&p));
    // One factor is widened first, so the multiplication is done in 64 bits. Two chips with 4
    // receivers each give 8.
    mRxCount = ClampChannels(static_cast<int64_t>(p.chipConfigInfo.chipCount) *
                             RadarParameter_GetRxChannelCountPerChip(&p));
    // Needs the limited counts from above, so it comes last.
    mChannelMask = RadarEnabledChannelMask(p, mTxCount, mRxCount);
}

// The order matters: Free drops the previous run's state, ComputeChannels supplies the counts that
// size mChannelMaps, and mSettings must be filled before the maps and the mask take their
// dimensions from it. mInitialised is set last, once everything Process relies on is in place.
void CObjectDetect::Init(double rangeResolution, double velocityResolution, double phaseFactor, const POINT* points,
                         int count) {
    Free();
    const tagRADARPARAMETER& p = gRadarParameter;
    const tagRADAR_CHIPCONFIG_INFO& chip = p.chipConfigInfo;
    const tagRADAR_OBJECTDETECT_INFO& od = p.objectDetectInfo;
    mRangeResolution = rangeResolution;
    mVelocityResolution = velocityResolution;
    mPhaseFactor = phaseFactor;
    ComputeChannels();
    mSettings.rangeGateMin = od.rangeGateMin;
    mSettings.rangeGateMax = od.rangeGateMax;
    mSettings.objectMinEnergy = od.objectMinEnergy;
    mSettings.objectDetectType = od.objectDetectType;
    mSettings.multiObjectTrack = od.multiObjectTrack;
    mSettings.horzAngleRx[0] = od.horzAngleRxIndex[0];
    mSettings.horzAngleRx[1] = od.horzAngleRxIndex[1];
    mSettings.objectAreaRadius = od.MOD_ObjectAreaRadius;
    mSettings.outputStartCol = chip._1DFFTOutputStartCol;
    // A negative size from the record becomes 0, which gives empty maps; Process then returns
    // early.
    mSettings.outputCols = std::max(chip._1DFFTOutputCols, 0);
    mSettings.dopplerSize = std::max(chip._2DFFTCalcSize, 0);

    const int rows = mSettings.dopplerSize;
    const int cols = mSettings.outputCols;
    // resize, not assign: copies of one matrix would share its cells.
    mChannelMaps.resize(static_cast<size_t>(mTxCount * mRxCount));
    for (CComplexMat& m : mChannelMaps) m.Init(rows, cols, 1);
    mMaxMap.Init(rows, cols, 1);
    mMeanMap.Init(rows, cols, 1);
    mEnergyMap.Init(rows, cols, 1);
    mAngleMap.Init(rows, cols, 1);
    // Twice as many columns as rows, the same shape as the detect mask, so that one cell index
    // fits both.
    mXYMap.Init(cols, 2 * cols, 1);

    mAccumulator.mWidth = cols;
    // At least 1, so a record value of 0 or less never reaches the accumulator.
    mAccumulator.mAverageCount = std::max(p.bgRemoveInfo.BGAccAvgCount, 1);
    mAccumulator.Reset();

    BuildDetectMask(points, count);
    ConfigureTracker();
    // Free has just cut the gesture window to its minimum; this gives it the configured length.
    mGesture.Reset(p.gestureInfo.moveWinLen);
    mInitialised = 1;
}

void CObjectDetect::BuildDetectMask(const POINT* points, int count) {
    const int w = mSettings.outputCols;
    BuildDetectBoundMask(points, count, w, 2 * w, w, mDetectMask);
}

// Cells outside the mask count as open. The mask is stored row by row with 2 * w cells each: for w
// = 64, row 2 and column 70 is entry 2 * 128 + 70 = 326.
int CObjectDetect::DetectMaskAt(int row, int column) const {
    const int w = mSettings.outputCols;
    if (mDetectMask.empty() || row < 0 || row >= w || column < 0 || column >= 2 * w) return 1;
    return mDetectMask[static_cast<size_t>(row) * static_cast<size_t>(2 * w) + static_cast<size_t>(column)];
}

// Turns the fixed times into frame counts. At 50000 us per frame the history is 10 frames and the
// lifetime 200; at 100000 us the history would be 5 and is raised to 8.
void CObjectDetect::ConfigureTracker() {
    const tagRADARPARAMETER& p = gRadarParameter;
    const double frameTimeUS = p.chipConfigInfo.frameTimeUS;
    mLines.Clear();
    mLines.mHistoryFrames =
        static_cast<int>(std::max<int64_t>(kMinHistoryFrames, RoundedFrames(kHistoryUS / frameTimeUS)));
    mLines.mCellSize = mRangeResolution;
    mLines.mFrameTimeMs = frameTimeUS / 1000.0;
    mLines.mMultiOutput = p.objectDetectInfo.multiObjectTrack;
    mLines.mMaxDistance = p.objectDetectInfo.MOD_TrackMaxDistance;
    mLines.mLifetimeFrames = RoundedFrames(kLifetimeUS / frameTimeUS);
    mLines.mAverageCount = kTrackerAverageCount;
    mLines.mNextLineId = 0;
    // Line ids start at 0 again, so a leader id kept from the last run could match a new line. -1
    // matches none of the ids counted up from 0.
    mLeadingLineId = -1;
}

// Display numbering starts at 0 again after this. It can be called repeatedly, and Init calls it
// first on every start.
void CObjectDetect::Free() {
    mDisplayIds.clear();
    mNextDisplayId = 0;
    mDetectMask.clear();
    mChannelMaps.clear();
    mMaxMap.Free();
    mMeanMap.Free();
    mEnergyMap.Free();
    mAngleMap.Free();
    mXYMap.Free();
    mAccumulator.Free();
    mLines.Clear();
    mGesture.Reset(0);
    mInitialised = 0;
}

void CObjectDetect::Process(uint64_t frame, const CComplexMat* channels, int channelCount) {
    // A frame that does not fit the configured channel count is dropped whole, with no report to
    // any listener.
    if (!mInitialised || channels == nullptr || channelCount <= 0 || channelCount != mTxCount * mRxCount) return;
    // Every channel must fit the maps: cells are read by the maps' shape.
    for (int k = 0; k < channelCount; ++k)
        if (!SameShape(channels[k], mMaxMap) || channels[k].buffer.GetArray() == nullptr) return;
    if (mMaxMap.Size() == 0) return;
    EnergyMaps(channels, channelCount);
    AngleMap(channels, channelCount);
    // Must come before the projection and the reports, which take the scaled values as angles in
    // radians.
    mAngleMap.MulValue(mPhaseFactor, 0.0);
    ProjectXY();
    // A type other than these two still updates the maps but reports nothing.
    if (mSettings.objectDetectType == kObjectDetectMOD) {
        double maximum = 0.0;
        double minimum = DBL_MAX;
        // Update comes before the report because listeners and tracker both get mCurrent, and the
        // tracker also needs this maximum and minimum.
        mAccumulator.Update(mXYMap, RadarEnergySmoothSize(mSettings.objectAreaRadius, mRangeResolution), &maximum, &minimum);
        ReportEnergy(frame, mAccumulator.mCurrent);
        ReportLineTargets(frame, maximum, minimum);
    } else if (mSettings.objectDetectType == kObjectDetectRVA) {
        ReportEnergy(frame, mXYMap);
        SearchSingleObject(frame);
    }
}

void CObjectDetect::EnergyMaps(const CComplexMat* channels, int count) {
    RadarEnergyMaps(channels, count, mChannelMask, mChannelMaps.data(), mMaxMap, mMeanMap);
}

void CObjectDetect::AngleMap(const CComplexMat* channels, int count) {
    RadarAngleMap(channels, count, mChannelMask, mChannelMaps.data(), mSettings.objectMinEnergy,
                  mSettings.horzAngleRx, mEnergyMap, mAngleMap);
}

void CObjectDetect::ProjectXY() {
    RadarProjectXY(mEnergyMap, mAngleMap, mSettings.rangeGateMin, mSettings.rangeGateMax, mSettings.objectMinEnergy,
                   mDetectMask, mXYMap);
}

// The channel maps go out as a pointer to the engine's own storage, mTxCount * mRxCount matrices.
// Init and Free replace that storage, so a listener that needs the data later has to copy it.
void CObjectDetect::ReportEnergy(uint64_t frame, const CComplexMat& xy) {
    if (mDataListeners.GetCount() == 0) return;
    mDataListeners.Dispatch<IRadarDataProcessListener>([&](IRadarDataProcessListener* l, uint64_t user) {
        l->OnRadarDataEnergyInfo(frame, mTxCount, mRxCount, mChannelMaps.data(), mMaxMap, mMeanMap, xy, user);
    });
}

// The caller keeps ownership and deletes the records right after this returns, so listeners must
// not hold on to the pointers.
void CObjectDetect::ReportObjects(uint64_t frame, CPtrCtrl* objects) {
    if (mObjectListeners.GetCount() == 0) return;
    mObjectListeners.Dispatch<IRadarObjectDetectListener>(
        [&](IRadarObjectDetectListener* l, uint64_t user) { l->OnRadarObjectDisplayInfoList(frame, objects, user); });
}

int64_t CObjectDetect::DisplayIdOf(int64_t lineId) {
    for (const DisplayId& d : mDisplayIds)
        if (d.lineId == lineId) return d.displayId;
    mDisplayIds.push_back(DisplayId{lineId, mNextDisplayId});
    return mNextDisplayId++;
}

// An entry stays as long as the tracker still holds its line, even in frames where that line gives
// no target, so an object that comes back on the same line keeps its number.
void CObjectDetect::DropStaleDisplayIds() {
    mDisplayIds.erase(std::remove_if(mDisplayIds.begin(), mDisplayIds.end(),
                                     [&](const DisplayId& d) {
                                         for (int i = 0; i < mLines.GetLineCount(); ++i) {
                                             const CObjectLine* line = mLines.GetLine(i);
                                             if (line != nullptr && line->mID == d.lineId) return false;
                                         }
                                         return true;
                                     }),
                      mDisplayIds.end());
}

void CObjectDetect::ReportLineTargets(uint64_t frame, double maximum, double minimum) {
    CPtrListCtrl clusters;
    CPtrListCtrl targets;
    mLines.Update(frame, mAccumulator.mCurrent, maximum, minimum, mSettings.objectMinEnergy, &clusters, &targets);
    // Only the targets are used here, so the clusters are released at once.
    CLineManager::FreeClusterList(&clusters);

    // A range of -1 tells the gesture recogniser that this frame has no object and counts as a
    // miss.
    double range = -1.0;
    double angle = 0.0;
    if (targets.GetCount() > 0) {
        const auto* first = static_cast<const tagLINE_TARGET_INFO*>(targets.GetAt(0));
        range = mRangeResolution * first->distance;
        angle = first->angle;
        // Zeroing the counts is enough: old entries are pushed out before the window is full
        // again. With no target the leader id is kept, so a short dropout of the same line does
        // not restart the gesture.
        if (first->lineId != mLeadingLineId) {
            // A new leader starts a new gesture.
            mGesture.mSampleCount = 0;
            mGesture.mMissCount = 0;
            mLeadingLineId = first->lineId;
        }
    }
    mGesture.Add(frame, range, angle);

    CPtrListCtrl objects;
    for (int i = 0; i < targets.GetCount(); ++i) {
        const auto* target = static_cast<const tagLINE_TARGET_INFO*>(targets.GetAt(i));
        // Still in cells, now counted from range cell 0. With a start column of 4, a target at
        // 10.5 and cells of 0.05 m, this is 14.5 cells or 0.725 m.
        const double distance = target->distance + mSettings.outputStartCol;
        const int64_t displayId = DisplayIdOf(target->lineId);
        // The values fill the record by position, so they must follow its field order. Without
        // multi-object tracking the id is reported as 0.
        auto* info = new tagRADAR_OBJECT_DISPLAY_INFO{mSettings.multiObjectTrack != 0 ? displayId : 0,
                                                      distance,
                                                      mRangeResolution * distance,
                                                      target->speed,
                                                      target->angle * 180.0 / M_PI,
                                                      0.0,
                                                      target->energy};
        objects.AddData(info);
    }
    // The loop above reads the targets, so they are freed only now; the records hold their own
    // copies of the numbers.
    CLineManager::FreeTargetList(&targets);
    ReportObjects(frame, &objects);
    FreeObjectList(&objects);
    // Runs after the report, when the tracker's lines for this frame are settled and the ids have
    // been used.
    DropStaleDisplayIds();
}

void CObjectDetect::SearchSingleObject(uint64_t frame) {
    if (mObjectListeners.GetCount() == 0) return;
    const int columns = mMaxMap.nCols;
    const int rows = mMaxMap.nRows;
    // The gate clamped as the XY projection clamps it; nothing when it is empty.
    const int g0 = std::max(mSettings.rangeGateMin, 0);
    // Both gate ends are included, hence columns - 1. A gate outside the map leaves the loop
    // without a pass, and an empty list is still reported.
    const int g1 = std::min(mSettings.rangeGateMax, columns - 1);
    const tagComplex* maxMap = mMaxMap.buffer.GetArray();
    // Only a cell above the minimum energy is an object: an empty room's noise (a few dB once
    // the clutter filter has taken the still reflectors) is no one to report or to feed the
    // gesture recogniser, which would read its jumps as swipes.
    double best = std::max(0.0, mSettings.objectMinEnergy);
    int bestRow = -1;
    int bestCol = -1;
    for (int d = g0; d <= g1; ++d)
        for (int c = 0; c < rows; ++c) {
            const double v = maxMap[static_cast<size_t>(c) * static_cast<size_t>(columns) + static_cast<size_t>(d)].re;
            // Strictly greater, so among equal cells the first one met wins. Range is the outer
            // loop, so that is the nearest one, and within one range the lowest Doppler row.
            if (v > best) {
                best = v;
                bestRow = c;
                bestCol = d;
            }
        }
    CPtrListCtrl objects;
    if (bestRow >= 0) {
        const double rangeIndex = static_cast<double>(bestCol) + mSettings.outputStartCol;
        const double range = rangeIndex * mRangeResolution;
        // Zero Doppler lies at row dopplerSize / 2. With 64 rows and 0.1 m/s per row, row 40 gives
        // 0.8 m/s and row 30 gives -0.2 m/s.
        const double velocity = (bestRow - mSettings.dopplerSize / 2) * mVelocityResolution;
        // Already scaled by the phase factor in Process, so this is in radians; only the record
        // gets degrees.
        const double a =
            mAngleMap.buffer.GetArray()[static_cast<size_t>(bestRow) * static_cast<size_t>(columns) + bestCol].re;
        mGesture.Add(frame, range, a);
        objects.AddData(new tagRADAR_OBJECT_DISPLAY_INFO{0, rangeIndex, range, velocity, a * 180.0 / M_PI, 0.0, best});
    }
    // Sent even when the list is empty, which is how listeners learn that no object was found.
    ReportObjects(frame, &objects);
    FreeObjectList(&objects);
}
