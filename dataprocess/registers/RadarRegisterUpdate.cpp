/*
 * Rebuilds the register lists of a parameter record from its settings. The update call fills a
 * wave part, lets the run for the chip type generate the chip lists, then reports the frequencies
 * left in the wave part and rebuilds the FPGA list. FPGA items follow only for Sarvo and Vorn IV
 * with one of two source types. Trevis takes fixed tables instead and skips these last steps, and
 * an unknown chip type changes nothing.
 */
#include "dataprocess/registers/RadarRegisterUpdate.h"

#include <cstdint>

#include "dataprocess/parameter/RadarNumberBounds_internal.h"
#include "dataprocess/registers/RadarRegisterDriver_internal.h"

namespace {

bool IsDevkitSource(int sourceType) {
    return sourceType == RADAR_SOURCE_DEVKX2 || sourceType == RADAR_SOURCE_DEVKX4;
}

// The Vorn IV board's FPGA takes the raw window itself when the chip sends plain ADC data.
void AppendVornIVFPGARegisters(const tagRADAR_CHIPCONFIG_INFO& config, CPtrCtrl* list) {
    if (config.dspOutputType == RADAR_DSP_OUTPUT_ADC_IO) {
        // A rate below 1 divides as 1; the rate item keeps what was configured.
        const int rate = RadarParameter_PositiveDivisor(config.rawSampleRate);
        const int rx = config.RxChannelBit[0];
        // The number, counted from 1, of chip 0's lowest enabled Rx channel: 0x6 gives 2. A mask
        // with none of the lower three bits set gives 4, even when it is 0.
        const uint32_t n = (rx & 1) ? 1 : (rx & 2) ? 2 : (rx & 4) ? 3 : 4;
        // The offset is counted in steps of the rate, rounded down: 41 at rate 4 gives 10.
        RadarRegister_AppendItem(list, 0x60006000, static_cast<uint32_t>(config.rawSampleOffset / rate));
        RadarRegister_AppendItem(list, 0x60006004, static_cast<uint32_t>(config.rawSampleSize));
        RadarRegister_AppendItem(list, 0x60006008, static_cast<uint32_t>(config.rawSampleRate));
        RadarRegister_AppendItem(list, 0x6000600C, 0);
        // The shift binds before the or, so channel 2 gives 0x210.
        RadarRegister_AppendItem(list, 0x60006020, 0x10 | n << 8);
    }
    // Written for every output type, after the window items if there are any.
    RadarRegister_AppendItem(list, 0x6000A008, config.dspOutputType == RADAR_DSP_OUTPUT_DSP_SPI ? 1 : 0);
}

void GenerateTrevisRegisters(tagRADARPARAMETER& record) {
    // Only chip 0's lists are emptied and filled, and its address is not checked as
    // RadarRegister_ForEachChip would do.
    const tagRADAR_CHIP_LISTS lists = RadarRegister_GetChipLists(record, 0);
    lists.modCalibration->DeleteAll();
    lists.chipStop->DeleteAll();
    lists.chipConfig->DeleteAll();
    lists.chipStart->DeleteAll();
    static const uint32_t kConfig[][2] = {{0x000084D8, 0x0306}, {0x00008460, 0x2345},
                                          {0x00008404, 0x0160}, {0x00000044, 0x0305},
                                          {0x00004044, 0x0305}};
    for (const auto& item : kConfig) RadarRegister_AppendItem(lists.chipConfig, item[0], item[1]);
    CPtrListCtrl& fpga = record.registerInfo.fpgaConfigRegister;
    fpga.DeleteAll();
    static const uint32_t kFPGA[][2] = {{0x60006000, 0x0000000C}, {0x60006008, 0x0000000A},
                                        {0x6000600C, 0x00000010}, {0x60006020, 0x00000310},
                                        {0x6000A008, 0x00000000}};
    for (const auto& item : kFPGA) RadarRegister_AppendItem(&fpga, item[0], item[1]);
}

}  // namespace

void ZOLT_Interface_RadarParameter_UpdateRegister(tagRADARPARAMETER* parameter, double* startFreq,
                                                  double* stopFreq) {
    // A null record returns before the frequency outputs are touched.
    if (!parameter) return;
    tagRADARPARAMETER& record = *parameter;
    const tagRADAR_CHIPCONFIG_INFO& config = record.chipConfigInfo;
    CRadarWaveInfo wave;
    RadarRegister_FillWaveInfo(record, wave);

    switch (config.chipType) {
        case RADAR_CHIP_SENSOR_GEN1: RadarRegister_RunQuilletD(record, wave); break;
        case RADAR_CHIP_SENSOR_GEN2:
        case RADAR_CHIP_SENSOR_GEN21:
        case RADAR_CHIP_SENSOR_GEN22: RadarRegister_RunQuilletE(record, wave); break;
        case RADAR_CHIP_SENSOR_SARVO: RadarRegister_RunSarvo(record, wave); break;
        case RADAR_CHIP_SENSOR_VORNIV: RadarRegister_RunVornIV(record, wave); break;
        case RADAR_CHIP_SENSOR_VORNV: {
            // The reported frequencies are the Vorn V chips', not the front chip's.
            CRadarWaveInfo front = wave;
            // The front run hands back its own raw data settings in the wave part. The copy keeps
            // them from becoming the starting point of the Vorn V run.
            RadarRegister_RunVornVFrontChip(record, front);
            RadarRegister_RunVornV(record, wave);
            break;
        }
        // Returns at once because the FPGA list was just filled and would be emptied below. The
        // frequency outputs are not written.
        case RADAR_CHIP_SENSOR_TREVIS: GenerateTrevisRegisters(record); return;
        default: return;
    }

    // The wave part holds MHz and callers get Hz. Either pointer may be null.
    if (startFreq) *startFreq = wave.mActualStartFreqMHz * 1e6;
    if (stopFreq) *stopFreq = wave.mActualStopFreqMHz * 1e6;

    CPtrListCtrl& fpga = record.registerInfo.fpgaConfigRegister;
    // Emptied before the source check, so items of an earlier setup do not remain when the source
    // type changes.
    fpga.DeleteAll();
    if (!IsDevkitSource(config.sourceType)) return;
    if (config.chipType == RADAR_CHIP_SENSOR_SARVO) GenerateFPGARegister_Sarvo_Series(&fpga);
    if (config.chipType == RADAR_CHIP_SENSOR_VORNIV) AppendVornIVFPGARegisters(config, &fpga);
}

// Quillet chips get no FPGA items, so the list is only emptied.
void GenerateFPGARegister_Quillet_Series(eRADAR_SOURCE_TYPE /*sourceType*/, CPtrCtrl* list) {
    if (list) list->DeleteAll();
}

// Replaces the list's content, so calling it again still leaves one item.
void GenerateFPGARegister_Sarvo_Series(CPtrCtrl* list) {
    if (!list) return;
    list->DeleteAll();
    RadarRegister_AppendItem(list, 0x6000A008, 0x00000001);
}
