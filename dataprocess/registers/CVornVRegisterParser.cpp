/*
 * Turns a list of 32-bit register items into radar settings, then prints them or stores them in a
 * parameter record. The constructor fills the settings and the item table with defaults, and
 * loading overlays the list's items by address. Decoding has to follow loading, because it alone
 * copies register values into the settings that the report and the record are built from. Chirp,
 * gain and link values are not decoded, so they keep their initial values.
 */
#include "dataprocess/registers/CVornVRegisterParser_internal.h"

#include <bitset>

#include "dataprocess/parameter/RadarParameterEnums.h"
#include "dataprocess/parameter/RadarRegisterItem.h"

namespace {

struct tagVORNV_DEFAULT_ITEM {
    uint32_t address;
    uint32_t value;
};

// Each address that Decode reads has an entry here, so a list setting only some registers still
// decodes completely. An address added to Decode without an entry would read as 0, and a size
// field would then come out as 1.
const tagVORNV_DEFAULT_ITEM kVornVDefaultItems[] = {
    {0x60001000, 0x00000000}, {0x60001004, 0x00000073}, {0x60005040, 0x00000100}, {0x60005054, 0x000E00FF},
    {0x60005058, 0x00000003}, {0x60005060, 0x0000000E}, {0x60005064, 0x00000003}, {0x60005094, 0x00000102},
    {0x600050E0, 0x00000000}, {0x600050E4, 0x0000003F}, {0x600050E8, 0x0000005F}, {0x600050C4, 0x00010001},
    {0x600050C8, 0x003F001F}, {0x600050F0, 0x00000000}, {0x600050F4, 0x0000001F}, {0x600050F8, 0x0000001F},
};

uint32_t Bit(uint32_t word, int bit) { return (word >> bit) & 1; }

// The chip's chirp, frame and link settings, which its data-path registers do not hold.
tagREGISTER_PARSED_SETTINGS VornVDefaults() {
    tagREGISTER_PARSED_SETTINGS s;
    // Decode leaves these three unchanged when the mode word does not have exactly one bit set, so
    // they also decide which rate, offset and size registers apply in that case.
    s.dataType = RADAR_DATA_RAW;
    s.iirEnable = 1;
    s.bistData = 0;
    tagREGISTER_PARSED_CHIRP& c = s.chirp;
    c.frequencyWord = 0x09800000;
    c.upStep = 1864;
    c.lowPower = 0;
    c.chirpsPerFrame = 32;
    c.preTicks = 2720000;
    c.nopTicks = 2720000;
    c.powerDownCount = 0;
    // The four phases below add up to this total: 51200 + 10000 + 10000 + 8800 = 80000. Change
    // them together.
    c.totalTicks = 80000;
    c.startTicks = 51200;
    c.upTicks = 10000;
    c.downTicks = 10000;
    c.stopTicks = 8800;
    return s;
}

}  // namespace

CVornVRegisterParser::CVornVRegisterParser(int chipType) : mChipType(chipType) {
    mSettings = VornVDefaults();
    // Seeding goes through SetItem so that mIndex knows the defaults and a loaded item replaces
    // its default instead of being added beside it.
    for (const auto& item : kVornVDefaultItems) SetItem(item.address, item.value);
}

void CVornVRegisterParser::SetItem(uint32_t address, uint32_t value) {
    const void* slot = RadarRegister_ItemToSlot(RadarRegister_MakeItem(address, value));
    const auto found = mIndex.find(address);
    if (found != mIndex.end()) {
        // A repeated address keeps its first position and takes the latest value.
        mItems.Set(found->second, slot);
    } else {
        // The index has to be taken before AddData, while the count still equals the position the
        // new item will get.
        mIndex.emplace(address, mItems.GetCount());
        mItems.AddData(slot, -1);
    }
}

uint32_t CVornVRegisterParser::Value(uint32_t address) const {
    const auto found = mIndex.find(address);
    if (found == mIndex.end()) return 0;
    const void* const* items = mItems.GetDataPtr();
    return RadarRegister_GetItemValue(RadarRegister_SlotToItem(items[found->second]));
}

void CVornVRegisterParser::Load(CPtrCtrl* list) {
    // Reserves for the case that every loaded address is new, which avoids rehashing during the
    // loop.
    mIndex.reserve(mIndex.size() + static_cast<size_t>(list->GetCount()));
    RegisterParser_ForEachItem(list, [this](uint64_t item) {
        SetItem(RadarRegister_GetItemAddress(item), RadarRegister_GetItemValue(item));
    });
}

// The order matters: data type and filter flag come first because they choose the register set,
// and the range FFT size comes before the raw size that may copy it.
void CVornVRegisterParser::Decode() {
    tagREGISTER_PARSED_SETTINGS& s = mSettings;
    const uint32_t mode = Value(0x60001000);
    // Exactly one bit must be set: 0x1 is raw without the filter, 0x2 raw through it, 0x4 the 1D
    // FFT and 0x8 the 2D FFT. Any other single bit is reported and the data type stays as it was.
    if (std::bitset<32>(mode).count() == 1) {
        s.bistData = static_cast<int>(Bit(mode, 4));
        s.iirEnable = 1;
        if (Bit(mode, 0) != 0) {
            s.dataType = RADAR_DATA_RAW;
            s.iirEnable = 0;
        } else if (Bit(mode, 1) != 0) {
            s.dataType = RADAR_DATA_RAW;
        } else if (Bit(mode, 2) != 0) {
            s.dataType = RADAR_DATA_1DFFT;
        } else if (Bit(mode, 3) != 0) {
            s.dataType = RADAR_DATA_2DFFT;
        } else {
            mMessage.AppendFormat("no valid data type, 0x60001000=0x%08x!!\r\n", mode);
        }
    } else {
        // Reached for no bits as well as for several. The default mode word 0 comes here and stays
        // raw with the filter on, which selects the FFT path.
        mMessage.AppendFormat("Multi-Data format, 0x60001000=0x%08x!!\r\n", mode);
    }
    // The FFT path (any data type but raw, or raw through the IIR filter) has its own rate,
    // offset and size registers.
    const bool fftPath = s.dataType != RADAR_DATA_RAW || s.iirEnable != 0;
    // Bit 8 selects a plain rate of 1 to 16 from a separate register: a field of 3 gives 4.
    // Without it the rate is a power of two from 2 to 256: a word of 2 gives 1 << 3 = 8.
    const uint32_t rateWord = Value(0x60005040);
    if (Bit(rateWord, 8) != 0)
        s.rawSampleRate = static_cast<int>((Value(fftPath ? 0x60005064 : 0x60005058) & 0xF) + 1);
    else
        s.rawSampleRate = 1 << ((rateWord & 7) + 1);
    // The default 0x102 gives 64 << 2 = 256 points and, from bits 8 and 9, window code 1.
    const uint32_t range = Value(0x60005094);
    s.rangeFFTSize = 64 << (range & 7);
    if (fftPath) {
        s.rawOffsetUnit = static_cast<int>(Value(0x60005060) & 0xFFF);
        s.rawSampleSize = s.rangeFFTSize;
    } else {
        // The default 0x000E00FF gives offset unit 14 and 255 + 1 = 256 samples. RawOffset
        // multiplies the unit by the sample rate, so rate 4 makes it 56.
        const uint32_t raw = Value(0x60005054);
        s.rawOffsetUnit = static_cast<int>((raw >> 16) & 0xFFF);
        s.rawSampleSize = static_cast<int>(raw & 0xFFF) + 1;
    }
    s.rangeWindowCode = static_cast<int>((range >> 8) & 3);
    s.rangeRoiFlag = static_cast<int>(Value(0x600050E0));
    // Counts are held less one, so a field of 0 means one column and 0x3F means 64; start
    // positions are held as they are.
    const uint32_t rangeCols = Value(0x600050E4);
    s.rangeOutputStartCol = static_cast<int>((rangeCols >> 16) & 0x3FF);
    s.rangeOutputCols = static_cast<int>(rangeCols & 0x3FF) + 1;
    const uint32_t rangeRows = Value(0x600050E8);
    s.rangeOutputStartRow = static_cast<int>((rangeRows >> 16) & 0x3FF);
    s.rangeOutputRows = static_cast<int>(rangeRows & 0x3FF) + 1;
    s.dopplerWindowCode = static_cast<int>(Value(0x600050C4) & 3);
    s.dopplerRoiFlag = static_cast<int>(Value(0x600050F0));
    // The Doppler fields are 8 bits wide, giving counts of 1 to 256. The default 0x003F001F means
    // 64 input columns and an FFT size of 32.
    const uint32_t dopplerIn = Value(0x600050C8);
    s.dopplerInputCols = static_cast<int>((dopplerIn >> 16) & 0xFF) + 1;
    s.dopplerFFTSize = static_cast<int>(dopplerIn & 0xFF) + 1;
    const uint32_t dopplerCols = Value(0x600050F4);
    s.dopplerOutputStartCol = static_cast<int>((dopplerCols >> 16) & 0xFF);
    s.dopplerOutputCols = static_cast<int>(dopplerCols & 0xFF) + 1;
    const uint32_t dopplerRows = Value(0x600050F8);
    s.dopplerOutputStartRow = static_cast<int>((dopplerRows >> 16) & 0xFF);
    s.dopplerOutputRows = static_cast<int>(dopplerRows & 0xFF) + 1;
    // The default 0x73 gives receive bits 3 and transmit bits 7.
    const uint32_t channels = Value(0x60001004);
    s.rxChannelBit = static_cast<int>(channels & 3);
    s.txChannelBit = static_cast<int>((channels >> 4) & 7);
}

void CVornVRegisterParser::AppendReport(CBaseStringA* report) const {
    const tagREGISTER_PARSED_SETTINGS& s = mSettings;
    const tagREGISTER_PARSED_CHIRP& c = s.chirp;
    RegisterParser_AppendGainLines(s, report);
    report->AppendFormat("SPIMerged = %d\r\nSPISpeed = %.3fM\r\nUARTBaudrate = %d\r\n", s.spiMerged,
                         RegisterParser_SpiSpeedMHz(s.spiClockDiv),
                         RegisterParser_UartBaud(s.uartDivider, s.uartFraction));
    report->AppendFormat("dspOutputType = %s\r\ndataType = %s\r\nIIREnable = %d\r\n",
                         RegisterParser_DspOutputWord(s.dspOutputType), RegisterParser_DataTypeWord(s.dataType),
                         s.iirEnable);
    RegisterParser_AppendChirpLines(c, CLOCKS, report);
    RegisterParser_AppendRawLines(RawOffset(), s, report);
    RegisterParser_AppendRangeWindowLines(s, false, report);
    // The input row count printed here is the Doppler FFT size; no register of its own is read for
    // it.
    report->AppendFormat(
        "2DFFTWinType = %s\r\n2DFFTROIEnable = %s\r\nm2DFFTInputRows = %d\r\nm2DFFTInputCols = %d\r\n"
        "2DFFTOutputStartCol = %d\r\n2DFFTOutputCols = %d\r\n2DFFTOutputStartRow = %d\r\n2DFFTOutputRows = %d\r\n",
        RegisterParser_WindowWord(s.dopplerWindowCode), RegisterParser_RoiWord(s.dopplerRoiFlag), s.dopplerFFTSize,
        s.dopplerInputCols, s.dopplerOutputStartCol, s.dopplerOutputCols, s.dopplerOutputStartRow,
        s.dopplerOutputRows);
    report->Append("\r\n\r\n");
}

void CVornVRegisterParser::Store(tagRADARPARAMETER* record, int chip) const {
    const tagREGISTER_PARSED_SETTINGS& s = mSettings;
    RegisterParser_StoreCommon(s, CLOCKS, RawOffset(), record);
    RegisterParser_StoreWindows(s, record);
    // Only this step takes the chip index; the two calls above are the same for any chip.
    RegisterParser_StoreGains(RADAR_CHIP_SENSOR_GEN2, s.txRow, s.rxRow, chip, record);
}
