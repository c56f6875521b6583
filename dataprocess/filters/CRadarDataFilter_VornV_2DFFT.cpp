/*
 * Adapts the shared map decoder CRadarMapDecoder to packets that each carry a window of one
 * receive channel's range-Doppler map. StartDecoding checks the channels and geometry, then has
 * the base prepare window, channel remap and planes before the streams are set up. ParsePacket
 * only describes the header word to look for and leaves the scan to ScanMaps. HandlePacket reads
 * the channel from a packet's header and passes the map on to ReceiveMap.
 */
#include "dataprocess/filters/CRadarDataFilter_VornV_2DFFT.h"

#include "common/base/DbgOutput.h"
#include "dataprocess/filters/RadarMapGeometry.h"
#include "dataprocess/filters/RadarStreamBytes.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr unsigned char kHeaderTag = 0xAA;
constexpr uint32_t kCacheLimit = 20520;
// The header's receive-channel field names four channels.
constexpr int kChannelFields = 4;
}  // namespace

CRadarDataFilter_VornV_2DFFT::CRadarDataFilter_VornV_2DFFT() : CRadarMapDecoder(DBG_LEVEL_ERROR) {
    SetName("RadarDataFilter_VornV_2DFFT");
}

// Stops here rather than in the base, while virtual calls still reach this class's overrides.
CRadarDataFilter_VornV_2DFFT::~CRadarDataFilter_VornV_2DFFT() { StopForDestruction(); }

int CRadarDataFilter_VornV_2DFFT::HasUnprocessedData() { return CRadarMapDecoder::HasUnprocessedData(); }
// Runs the same geometry check as StartDecoding, so a refused geometry counts as 0 bytes. The Tx
// count does not enter the size, because planes exist per receive channel only.
uint64_t CRadarDataFilter_VornV_2DFFT::StartBytes(const tagRADARPARAMETER& parameter) {
    const tagRADAR_CHIPCONFIG_INFO& chip = parameter.chipConfigInfo;
    tagRADAR_VORNV_CHANNELS channels;
    RadarDecoder_ReadVornVChannels(&parameter, &channels);
    if (RadarDecoder_CheckMapGeometry(nullptr, chip._2DFFTCalcSize, chip.samplesPerChirp, chip._2DFFTOutputRows,
                                      chip._2DFFTOutputCols) == 0)
        return 0;
    return CRadarRangeDopplerPlanes::AllocationBytes(channels.rxCount, chip._2DFFTCalcSize, chip.samplesPerChirp,
                                                     RadarDecoder_BackgroundAverageCount(&parameter));
}

void CRadarDataFilter_VornV_2DFFT::OnStart() { CRadarMapDecoder::OnStart(); }
void CRadarDataFilter_VornV_2DFFT::OnStop() { CRadarMapDecoder::OnStop(); }
void CRadarDataFilter_VornV_2DFFT::OnResetData() { CRadarMapDecoder::OnResetData(); }
void CRadarDataFilter_VornV_2DFFT::ProcessData(tagDATAFOLLOWBUFFER* item) { CRadarMapDecoder::ProcessData(item); }
void CRadarDataFilter_VornV_2DFFT::ResetLastIndexes() { CRadarMapDecoder::ResetLastIndexes(); }

bool CRadarDataFilter_VornV_2DFFT::StartDecoding() {
    const tagRADAR_CHIPCONFIG_INFO& chip = gRadarParameter.chipConfigInfo;
    RadarDecoder_ReadVornVChannels(&gRadarParameter, &mChannels);
    if (mChannels.txRows < 1 || mChannels.rxCount < 1) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: invalid channel sets, tx=%d, rx=%d\r\n", GetName(), mChannels.txRows,
                   mChannels.rxCount);
        return false;
    }
    if (RadarDecoder_CheckMapGeometry(GetName(), chip._2DFFTCalcSize, chip.samplesPerChirp, chip._2DFFTOutputRows,
                                      chip._2DFFTOutputCols) == 0)
        return false;
    ReadWindow(chip);
    // Needs the receive count read above. The remap covers all four values of the 2-bit channel
    // field, so HandlePacket can index it without a range check.
    ReadRemap(kChannelFields, mChannels.rxCount);
    if (!AllocatePlanes(mChannels.rxCount, chip._2DFFTCalcSize, chip.samplesPerChirp)) {
        DbgOutputA(DBG_LEVEL_WARNING, "%s: no memory for %d planes of %d x %d values\r\n", GetName(),
                   2 * mChannels.rxCount, chip._2DFFTCalcSize, chip.samplesPerChirp);
        return false;
    }
    // Stays behind the base's set-up calls because it passes mPacketBytes, which this method does
    // not set itself.
    mStreams.Init(mChannels.streamCount, mChannels.streamCount > 1 ? mChannels.mapStreamMask : 1, kCacheLimit,
                  GetName(), mPacketBytes);
    return true;
}

int CRadarDataFilter_VornV_2DFFT::ParsePacket(int streamIndex, const unsigned char* data, uint32_t length,
                                              uint32_t* readPos, int* more) {
    // The tag and the count field: the words a packet can start with.
    const bool fieldFits = mWindowValues >= 1 && mWindowValues - 1 <= 0x7FF;
    // The field holds the value count less one: a window of 1024 gives 0xAA0003FF. A window of
    // 2049 would be cut to field 0 and look like a single value, which is why fieldFits goes
    // along. The mask leaves bits 11 to 23 open, so any channel matches.
    const uint32_t value = static_cast<uint32_t>(kHeaderTag) << 24 | ((mWindowValues - 1) & 0x7FF);
    return ScanMaps(streamIndex, data, length, readPos, more, fieldFits, 0xFF0007FFu, value);
}

int CRadarDataFilter_VornV_2DFFT::HandlePacket(const unsigned char* packet) {
    const uint32_t header = RadarStream_ReadBE32(packet);
    // A header of 0xAA4053FF has channel field 1, and the field at bit 12 passed on below is 5.
    const int column = mRxRemap[(header >> 22) & 3];
    // The remap may give a column beyond the configured channels; such a packet is dropped without
    // a trace, as no planes were allocated for it.
    if (column >= mChannels.rxCount) return 0;
    return ReceiveMap(column, static_cast<int>((header >> 12) & 0xFF), packet, 0, mChannels.countedRxMask,
                      mChannels.txRows);
}
