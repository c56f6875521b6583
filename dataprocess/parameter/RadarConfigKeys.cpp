/*
 * Ties the text keys of the radar configuration to fields of the parameter record, in constant
 * tables without mutable state. Each row pairs a key's spelling with a kind, a field accessor and,
 * for written keys, a print format; a section groups rows under a bracketed header. A loader picks
 * the section by header, scans its rows for the name before the '=', and stores the value as the
 * row's kind dictates. Names are looked up within one section, so the same spelling may stand in
 * two of them, as COMPort does.
 */
#include "dataprocess/parameter/RadarConfigKeyRows_internal.h"
#include "dataprocess/parameter/RadarConfigKeys_internal.h"

namespace {
using namespace RadarConfigRow;

// A row stores a function that finds the field in whatever record it is given, not an address, so
// one constant table serves all records. The argument may be a nested or indexed path, such as
// ostrelConfigInfo.channelRegister[2].
#define FIELD(member) RADAR_CONFIG_FIELD(member)

// Decimal rows store an int from an optional sign and the leading digits, so "12abc" gives 12 and
// an empty value gives 0. A key that the text leaves out is not touched, and its field keeps what
// the initialisation of the record put there.
const tagRADAR_CONFIG_KEY kProtocolKeys[] = {
    Dec("SupportVersion", FIELD(protocolInfo.SupportVersion)),
    Dec("UpdateHWInfo", FIELD(protocolInfo.UpdateHWInfo)),
    Dec("SetDriverType", FIELD(protocolInfo.SetDriverType)),
    Dec("WriteRegister", FIELD(protocolInfo.WriteRegister)),
    Dec("WriteFPGARegister", FIELD(protocolInfo.WriteFPGARegister)),
    Dec("ConfigSysParam", FIELD(protocolInfo.ConfigSysParam)),
};

// The text row is bounded by its capacity: the reader zeroes the field and copies at most capacity
// minus one bytes, so a long address is cut but stays terminated. The port numbers are held only
// to the int range while being read.
const tagRADAR_CONFIG_KEY kNetDataKeys[] = {
    Dec("EnableOutput", FIELD(netDataInfo.EnableOutput)),
    Text("ServerAddr", FIELD(netDataInfo.ServerAddr)),
    Dec("DataPort", FIELD(netDataInfo.DataPort)),
    Dec("CmdPort", FIELD(netDataInfo.CmdPort)),
};

// The two USB identifiers are read as hexadecimal even without a prefix, so "10" means 16 there
// but 10 in the decimal rows around them. QTB_BaudRate differs in case from its field; matching
// ignores case, so the spelling here decides only what is written. COMPort and Baudrate can also
// be set from the chip section, and then the line that comes later in the text wins.
const tagRADAR_CONFIG_KEY kPeripheralKeys[] = {
    Dec("COMPort", FIELD(peripheralDeviceInfo.COMPort)),
    Dec("Baudrate", FIELD(peripheralDeviceInfo.Baudrate)),
    Dec("USBBus", FIELD(peripheralDeviceInfo.USBBus)),
    Dec("USBPort", FIELD(peripheralDeviceInfo.USBPort)),
    Hex("USBVID", FIELD(peripheralDeviceInfo.USBVID)),
    Hex("USBPID", FIELD(peripheralDeviceInfo.USBPID)),
    Dec("QTB_COMPort", FIELD(peripheralDeviceInfo.QTB_COMPort)),
    Dec("QTB_BaudRate", FIELD(peripheralDeviceInfo.QTB_Baudrate)),
};

// The switches are plain ints, so a value other than 0 or 1 is stored as given. The reader splits
// a line at its first '=', which lets dataPath itself contain that character.
const tagRADAR_CONFIG_KEY kDataSaveKeys[] = {
    Dec("saveData", FIELD(dataSaveInfo.saveData)),
    Dec("useOverrideMode", FIELD(dataSaveInfo.useOverrideMode)),
    Dec("compressData", FIELD(dataSaveInfo.compressData)),
    Dec("fileNameUseSystemTime", FIELD(dataSaveInfo.fileNameUseSystemTime)),
    Dec("dataSizeLimitMB", FIELD(dataSaveInfo.dataSizeLimitMB)),
    Dec("dataCountLimit", FIELD(dataSaveInfo.dataCountLimit)),
    Text("dataPath", FIELD(dataSaveInfo.dataPath)),
};

// Three decimals limit what a save keeps: 0.12345 is written as 0.123 and reloads as that.
// BGAccAvgCount has a floor that its row does not show: once all sections are read, a value below
// 32 is raised, so 10 ends as 32.
const tagRADAR_CONFIG_KEY kBgRemoveKeys[] = {
    Dec("BGRemoveEnable", FIELD(bgRemoveInfo.BGRemoveEnable)),
    Dec("BGUpdateEnable", FIELD(bgRemoveInfo.BGUpdateEnable)),
    Dec("BGStaticTimeMS", FIELD(bgRemoveInfo.BGStaticTimeMS)),
    Float("BGMixCoef", FIELD(bgRemoveInfo.BGMixCoef), "%.3f"),
    Dec("BGClusterRemoveEnable", FIELD(bgRemoveInfo.BGClusterRemoveEnable)),
    Float("BGClusterAlpha", FIELD(bgRemoveInfo.BGClusterAlpha), "%.3f"),
    Float("BGClusterBeta", FIELD(bgRemoveInfo.BGClusterBeta), "%.3f"),
    Dec("BGChirpAccAvgEnable", FIELD(bgRemoveInfo.BGChirpAccAvgEnable)),
    Dec("BGAccAvgCount", FIELD(bgRemoveInfo.BGAccAvgCount)),
};

// rangeGateCount and rangeGateMax are adjusted after the load against the 1D FFT output columns of
// the chip section: with 32 columns, a count of 64 becomes 32 and a maximum of 40 becomes 31. Both
// Rx index arrays accept up to 256 entries, but only Tx x Rx x chipCount of them are written: 2 x
// 4 x 2 gives 16. A line with fewer entries replaces just the leading ones.
const tagRADAR_CONFIG_KEY kObjectDetectKeys[] = {
    Dec("rangeGateCount", FIELD(objectDetectInfo.rangeGateCount)),
    Dec("rangeGateMin", FIELD(objectDetectInfo.rangeGateMin)),
    Dec("rangeGateMax", FIELD(objectDetectInfo.rangeGateMax)),
    Dec("multiObjectTrack", FIELD(objectDetectInfo.multiObjectTrack)),
    Float("objectMinEnergy", FIELD(objectDetectInfo.objectMinEnergy), "%.1f"),
    Word("objectDetectType", FIELD(objectDetectInfo.objectDetectType), gRadarObjectDetectTypeWords),
    Array<DIGITAL_TYPE_INT, 256>("horzAngleRxIndex", FIELD(objectDetectInfo.horzAngleRxIndex), "%d",
                                 RADAR_CONFIG_WRITE_K),
    Array<DIGITAL_TYPE_INT, 256>("vertAngleRxIndex", FIELD(objectDetectInfo.vertAngleRxIndex), "%d",
                                 RADAR_CONFIG_WRITE_K),
    Float("MOD_ObjectAreaRadius", FIELD(objectDetectInfo.MOD_ObjectAreaRadius), "%.2f"),
    Float("MOD_TrackMaxDistance", FIELD(objectDetectInfo.MOD_TrackMaxDistance), "%.2f"),
    Dec("MPT_InterpolationRate", FIELD(objectDetectInfo.MPT_InterpolationRate)),
    Dec("MPT_MTIFuncType", FIELD(objectDetectInfo.MPT_MTIFuncType)),
    Float("MPT_Threshold", FIELD(objectDetectInfo.MPT_Threshold), "%.4f"),
    Dec("MPT_DetectFrameRate", FIELD(objectDetectInfo.MPT_DetectFrameRate)),
    Dec("MPT_DisappearCount", FIELD(objectDetectInfo.MPT_DisappearCount)),
    Dec("MTT_Version", FIELD(objectDetectInfo.MTT_Version)),
    Dec("MTT_UsbOutputMode", FIELD(objectDetectInfo.MTT_UsbOutputMode)),
    Dec("MTT_RdmRoiRidxMin", FIELD(objectDetectInfo.MTT_RdmRoiRidxMin)),
    Dec("MTT_RdmRoiRidxMax", FIELD(objectDetectInfo.MTT_RdmRoiRidxMax)),
    Dec("MTT_TrackEnergyThd", FIELD(objectDetectInfo.MTT_TrackEnergyThd)),
    Dec("MTT_PhaseCalcRe", FIELD(objectDetectInfo.MTT_PhaseCalcRe)),
    Dec("MTT_PhaseCalcIm", FIELD(objectDetectInfo.MTT_PhaseCalcIm)),
    Dec("MTT_RangeResolution", FIELD(objectDetectInfo.MTT_RangeResolution)),
    Dec("MTT_RoiAngleMax", FIELD(objectDetectInfo.MTT_RoiAngleMax)),
};

// The last argument of moveWinLen is its minimum, after an empty comment slot: "0", "1" or text
// without digits is stored as 2. The floor acts only when the line is read, so it does not correct
// a value put in the record by other means.
const tagRADAR_CONFIG_KEY kGestureKeys[] = {
    Dec("moveWinLen", FIELD(gestureInfo.moveWinLen), nullptr, 2),
    Float("UD_SpeedMin", FIELD(gestureInfo.UD_SpeedMin), "%.3f"),
};

// version is a number in the record but a word in the text, so a new word must be in the table
// named here before the reader can map it.
const tagRADAR_CONFIG_KEY kVitalSignKeys[] = {
    Word("version", FIELD(vitalSignInfo.version), gRadarVitalSignVersionWords),
    Dec("drawPhaseLine", FIELD(vitalSignInfo.drawPhaseLine)),
};

// Nine decimals keep small coefficients that fewer would wipe out: 0.000001234 would print as
// 0.000 with three. remapRxIndex holds 16 entries, so its channel-based write count is capped: 2
// Tx x 4 Rx x 4 chips would be 32, and 16 are written. IVCMOffset ignores the channel count and is
// written whole. A non-finite element of the phase result array is stored as 0.0 when read.
const tagRADAR_CONFIG_KEY kCalibrationKeys[] = {
    Dec("SaturateThreshold", FIELD(calibrationInfo.SaturateThreshold)),
    Dec("IsIVCMCalibration", FIELD(calibrationInfo.IsIVCMCalibration)),
    Array<DIGITAL_TYPE_INT, 16>("IVCMOffset", FIELD(calibrationInfo.IVCMOffset), "%d",
                                RADAR_CONFIG_WRITE_ALL),
    Float("antennaSpace", FIELD(calibrationInfo.antennaSpace), "%.3f"),
    Float("horzAngleScale", FIELD(calibrationInfo.horzAngleScale), "%.3f"),
    Float("vertAngleScale", FIELD(calibrationInfo.vertAngleScale), "%.3f"),
    Float("horzAngleCompensation", FIELD(calibrationInfo.horzAngleCompensation), "%.3f"),
    Float("vertAngleCompensation", FIELD(calibrationInfo.vertAngleCompensation), "%.3f"),
    Dec("IsPhaseCalibration", FIELD(calibrationInfo.IsPhaseCalibration)),
    Array<DIGITAL_TYPE_INT, 256>("phaseCalibration_RxBase", FIELD(calibrationInfo.phaseCalibration_RxBase),
                                 "%d", RADAR_CONFIG_WRITE_K),
    Array<DIGITAL_TYPE_DOUBLE, 256>("phaseCalibration_Result", FIELD(calibrationInfo.phaseCalibration_Result),
                                    "%.4f", RADAR_CONFIG_WRITE_K),
    Float("PDCodeOffset", FIELD(calibrationInfo.PDCodeOffset), "%.9f"),
    Float("PDCodeCoefA0", FIELD(calibrationInfo.PDCodeCoefA0), "%.9f"),
    Float("PDCodeCoefA1", FIELD(calibrationInfo.PDCodeCoefA1), "%.9f"),
    Float("PDCodeCoefA2", FIELD(calibrationInfo.PDCodeCoefA2), "%.9f"),
    Dec("PDTempCompensate", FIELD(calibrationInfo.PDTempCompensate)),
    Float("PDTempOffset", FIELD(calibrationInfo.PDTempOffset), "%.9f"),
    Float("PDTempCoefA0", FIELD(calibrationInfo.PDTempCoefA0), "%.9f"),
    Float("PDTempCoefA1", FIELD(calibrationInfo.PDTempCoefA1), "%.9f"),
    Float("PDTempCoefA2", FIELD(calibrationInfo.PDTempCoefA2), "%.9f"),
    Dec("RxNeedRemap", FIELD(calibrationInfo.RxNeedRemap)),
    Array<DIGITAL_TYPE_INT, 16>("remapRxIndex", FIELD(calibrationInfo.remapRxIndex), "%d",
                                RADAR_CONFIG_WRITE_K),
};

// Each channel register row covers one line of the two-dimensional channelRegister array, so a
// larger capacity than 18 would run into the next channel. Registers are written padded to four
// hex digits, 161 as 0x00a1. channelPhase is a list and not a fixed field: each occurrence of the
// key appends four phases, so repeating it adds entries where a repeated ordinary key overwrites.
const tagRADAR_CONFIG_KEY kOstrelKeys[] = {
    Dec("useOstrel", FIELD(ostrelConfigInfo.useOstrel)),
    Dec("txRotation", FIELD(ostrelConfigInfo.txRotation)),
    Array<DIGITAL_TYPE_LONG, 4>("channelEnable", FIELD(ostrelConfigInfo.channelEnable), "%d",
                                RADAR_CONFIG_WRITE_ALL),
    Array<DIGITAL_TYPE_DOUBLE, 4>("txGain", FIELD(ostrelConfigInfo.txGain), "%.2f", RADAR_CONFIG_WRITE_ALL),
    Array<DIGITAL_TYPE_DOUBLE, 4>("phase", FIELD(ostrelConfigInfo.phase), "%.2f", RADAR_CONFIG_WRITE_ALL),
    Array<DIGITAL_TYPE_UINT16, 18>("channel0Register", FIELD(ostrelConfigInfo.channelRegister[0]), "0x%04x",
                                   RADAR_CONFIG_WRITE_ALL),
    Array<DIGITAL_TYPE_UINT16, 18>("channel1Register", FIELD(ostrelConfigInfo.channelRegister[1]), "0x%04x",
                                   RADAR_CONFIG_WRITE_ALL),
    Array<DIGITAL_TYPE_UINT16, 18>("channel2Register", FIELD(ostrelConfigInfo.channelRegister[2]), "0x%04x",
                                   RADAR_CONFIG_WRITE_ALL),
    Array<DIGITAL_TYPE_UINT16, 18>("channel3Register", FIELD(ostrelConfigInfo.channelRegister[3]), "0x%04x",
                                   RADAR_CONFIG_WRITE_ALL),
    Array<DIGITAL_TYPE_UINT16, 4>("globalRegister", FIELD(ostrelConfigInfo.globalRegister), "0x%04x",
                                  RADAR_CONFIG_WRITE_ALL),
    Dec("phaseShiftEnable", FIELD(ostrelConfigInfo.phaseShiftEnable)),
    ChannelPhase("channelPhase", FIELD(ostrelConfigInfo.channelPhase), "%.2f"),
};

// The two frequency arrays are written with five significant digits: 24123450000 comes out as
// 2.4123e+10 and reloads as 24123000000. All four elements are written whatever extraWaveCount
// says.
const tagRADAR_CONFIG_KEY kExtraWaveKeys[] = {
    Dec("frameAlternate", FIELD(extraWaveInfo.frameAlternate)),
    Dec("chirpCombineMode", FIELD(extraWaveInfo.chirpCombineMode)),
    Dec("extraWaveCount", FIELD(extraWaveInfo.extraWaveCount)),
    Dec("dataProcessWaveIndex", FIELD(extraWaveInfo.dataProcessWaveIndex)),
    Array<DIGITAL_TYPE_DOUBLE, 4>("extraIdleFreq", FIELD(extraWaveInfo.extraIdleFreq), "%.4e",
                                  RADAR_CONFIG_WRITE_ALL),
    Array<DIGITAL_TYPE_DOUBLE, 4>("extraTopFreq", FIELD(extraWaveInfo.extraTopFreq), "%.4e",
                                  RADAR_CONFIG_WRITE_ALL),
    Array<DIGITAL_TYPE_INT, 4>("phaseCalibrationTimeUS", FIELD(extraWaveInfo.phaseCalibrationTimeUS), "%d",
                               RADAR_CONFIG_WRITE_ALL),
};

// Shortens the rows that lie in chipConfigInfo; rows for another part of the record must use
// FIELD. Keys that begin with a digit map to members with a leading underscore, since a C++
// identifier cannot start with a digit.
#define CHIP(member) FIELD(chipConfigInfo.member)

// The comment strings precede their key in the written text, so each line in them must start with
// '#' for the reader to skip it, and none may hold an empty line, which would end the section.
// Alias rows share a field with a written row: "DSInterval=4" sets DSRate, and if both keys occur
// the later line wins. The special rows name no field; their kind selects a routine. Some of those
// routines use chipCount or chipType as read so far, so such lines depend on what stands above
// them in the text.
const tagRADAR_CONFIG_KEY kChipConfigKeys[] = {
    Dec("chipAddrSupport", CHIP(chipAddrSupport)),
    Array<DIGITAL_TYPE_UINT16, 4>("chipAddr", CHIP(chipAddr), "0x%x", RADAR_CONFIG_WRITE_JOINED),
    Dec("registerAutoBootupEnable", CHIP(registerAutoBootupEnable)),
    Word("registerBitType", CHIP(registerBitType), gRadarRegisterBitTypeWords),
    Word("fpgaRegisterBitType", CHIP(fpgaRegisterBitType), gRadarRegisterBitTypeWords),
    Word("sourceType", CHIP(sourceType), gRadarSourceTypeWords,
         "#sourceType = radar_tty, radar_libusb, radar_devkx2, radar_devkx4, radar_usb_adapter"),
    Word("chipType", CHIP(chipType), gRadarChipTypeWords,
         "#chipType = Sensor_Gen1, Sensor_Gen2, Sensor_Gen21, Sensor_Sarvo, Sensor_VornIV, Sensor_VornV"),
    Word("driverType", CHIP(driverType), gRadarDriverTypeWords,
         "#driverType = transfer, factory, algorithm_mtt, algorithm_vs, algorithm_abd, algorithm_gr"),
    Word("waveType", CHIP(waveType), gRadarWaveTypeWords, "#waveType = CW, SAW_CW, TRI_CW"),
    Word("dataType", CHIP(dataType), gRadarDataTypeWords,
         "#dataType =\r\n# quillet = raw, 1dfft, 1dfft_padzero, 2dfft, 2dfft_peak\r\n"
         "# vorn/sarvo = has_raw, has_rdm, has_fft"),
    Word("dspOutputType", CHIP(dspOutputType), gRadarDspOutputTypeWords,
         "#dspOutputType = adc_io, dsp_spi, dsp_uart"),
    Word("configInterface", CHIP(configInterface), gRadarConfigInterfaceWords,
         "#configInterface = config_iic, config_spi, config_uart"),
    Dec("chipCount", CHIP(chipCount)),
    Dec("TxUseTDM", CHIP(TxUseTDM)),
    Dec("newDataFormat", CHIP(newDataFormat)),
    Dec("MCUDataWrapper", CHIP(MCUDataWrapper)),
    Dec("bistData", CHIP(bistData)),
    Dec("enableLowPower", CHIP(enableLowPower)),
    Dec("SPIMerged", CHIP(SPIMerged)),
    Dec("SPIClockDiv", CHIP(SPIClockDiv), "#SPIClockDiv = 3~31, clock=50/SPIClockDiv MHz"),
    Dec("UARTBaudrate", CHIP(UARTBaudrate)),
    Float("idleFreq", CHIP(idleFreq), "%.4e"),
    Float("topFreq", CHIP(topFreq), "%.4e"),
    Array<DIGITAL_TYPE_INT, 4>("TxChannelBit", CHIP(TxChannelBit), "%d", RADAR_CONFIG_WRITE_CHIPS),
    Array<DIGITAL_TYPE_INT, 4>("RxChannelBit", CHIP(RxChannelBit), "%d", RADAR_CONFIG_WRITE_CHIPS),
    Array<DIGITAL_TYPE_DOUBLE, 4>("TxPOutdBm", CHIP(TxPOutdBm), "%.2f", RADAR_CONFIG_WRITE_CHIPS,
                                  "#TxPOutdBm = fPOut_dBm, ..."),
    Array<DIGITAL_TYPE_DOUBLE, 4>("RxGaindB", CHIP(RxGaindB), "%.2f", RADAR_CONFIG_WRITE_CHIPS,
                                  "#RxGaindB = fGain_dB, ..."),
    Dec("samplesPerSecond", CHIP(samplesPerSecond)),
    Dec("samplesPerChirp", CHIP(samplesPerChirp)),
    Dec("bytesPerFrame", CHIP(bytesPerFrame)),
    Dec("chirpsPerSecond", CHIP(chirpsPerSecond)),
    Dec("chirpsPerFrame", CHIP(chirpsPerFrame)),
    Float("chirpStartTimeUS", CHIP(chirpStartTimeUS), "%.2f"),
    Float("chirpUpTimeUS", CHIP(chirpUpTimeUS), "%.2f"),
    Float("chirpDownTimeUS", CHIP(chirpDownTimeUS), "%.2f"),
    Float("chirpStopTimeUS", CHIP(chirpStopTimeUS), "%.2f"),
    Float("framePreTimeUS", CHIP(framePreTimeUS), "%.2f"),
    Float("frameNOPTimeUS", CHIP(frameNOPTimeUS), "%.2f"),
    Float("frame2PDTimeUS", CHIP(frame2PDTimeUS), "%.2f"),
    Float("frameTimeUS", CHIP(frameTimeUS), "%.2f"),
    Dec("DSRate", CHIP(DSRate)),
    Dec("rawSampleOffset", CHIP(rawSampleOffset)),
    Dec("rawSampleRate", CHIP(rawSampleRate),
        "#rawSampleRate = 1, 2, 3, 4 (fft output);1, 2, 4, 8 (raw output)"),
    Dec("rawSampleSize", CHIP(rawSampleSize), "#rawSampleSize = 64, 128, 256, 512, 1024"),
    Dec("1DFFTScaleEnable", CHIP(_1DFFTScaleEnable)),
    Dec("1DFFTWindowType", CHIP(_1DFFTWindowType),
        "#1DFFTWindowType = 0-no-window, 1-hamming, 2-hanning, 3-blackman"),
    Dec("1DFFTInputMagnification", CHIP(_1DFFTInputMagnification),
        "#1DFFTInputMagnification = input Magnification"),
    Dec("1DFFTCalcSize", CHIP(_1DFFTCalcSize), "#1DFFTCalcSize = 64, 128, 256"),
    Dec("1DFFTOutputStartCol", CHIP(_1DFFTOutputStartCol)),
    Dec("1DFFTOutputCols", CHIP(_1DFFTOutputCols)),
    Dec("1DFFTOutputStartRow", CHIP(_1DFFTOutputStartRow)),
    Dec("1DFFTOutputRows", CHIP(_1DFFTOutputRows)),
    Dec("2DFFTScaleEnable", CHIP(_2DFFTScaleEnable)),
    Dec("2DFFTWindowType", CHIP(_2DFFTWindowType),
        "#2DFFTWindowType = 0-no-window, 1-hamming, 2-hanning, 3-blackman"),
    Dec("2DFFTCalcSize", CHIP(_2DFFTCalcSize), "#2DFFTCalcSize = 8, 16, 32, 64, 128"),
    Dec("2DFFTOutputStartCol", CHIP(_2DFFTOutputStartCol)),
    Dec("2DFFTOutputCols", CHIP(_2DFFTOutputCols)),
    Dec("2DFFTOutputStartRow", CHIP(_2DFFTOutputStartRow)),
    Dec("2DFFTOutputRows", CHIP(_2DFFTOutputRows)),
    Dec("2DFFTPeakDetectGateMin", CHIP(_2DFFTPeakDetectGateMin)),
    Dec("2DFFTPeakDetectGateMax", CHIP(_2DFFTPeakDetectGateMax)),
    Dec("2DFFTPeakDetectVelocityMin", CHIP(_2DFFTPeakDetectVelocityMin)),
    Dec("2DFFTPeakDetectVelocityMax", CHIP(_2DFFTPeakDetectVelocityMax)),
    Dec("2DFFTPeakActiveFrameCount", CHIP(_2DFFTPeakActiveFrameCount)),
    Dec("2DFFTPeakInactiveFrameCount", CHIP(_2DFFTPeakInactiveFrameCount)),
    Array<DIGITAL_TYPE_INT, 16>("2DFFTPeakThreshold", CHIP(_2DFFTPeakThreshold), "%d",
                                RADAR_CONFIG_WRITE_ALL),
    Dec("IIREnable", CHIP(IIREnable)),
    Dec("IIRCoef", CHIP(IIRCoef)),
    Dec("AdcOvfDetectEnable", CHIP(AdcOvfDetectEnable)),
    Dec("AdcOvfDetectThreshold", CHIP(AdcOvfDetectThreshold)),
    Dec("1DFFTWinCoefEnable", CHIP(_1DFFTWinCoefEnable)),
    Dec("1DFFTWinCoefStart", CHIP(_1DFFTWinCoefStart)),
    Dec("1DFFTWinCoefSize", CHIP(_1DFFTWinCoefSize)),
    Dec("CFarCoef1Index", CHIP(CFarCoef1Index)),
    Dec("CFarCoef2Index", CHIP(CFarCoef2Index)),
    Dec("CFarCoef1Value", CHIP(CFarCoef1Value)),
    Dec("CFarCoef2Value", CHIP(CFarCoef2Value)),
    Dec("CFarCoef3Value", CHIP(CFarCoef3Value)),
    Dec("chirpUpDownStepWidth", CHIP(chirpUpDownStepWidth)),
    Dec("enableHWAdcReset", CHIP(enableHWAdcReset)),
    Dec("ModCalibrationDelayTimeMS", CHIP(ModCalibrationDelayTimeMS)),
    Dec("PhaseCalibrationTimeUS", CHIP(PhaseCalibrationTimeUS)),
    // Older spellings, read but never written.
    DecAlias("DSInterval", CHIP(DSRate)),
    DecAlias("rawSampleStep", CHIP(rawSampleRate)),
    DecAlias("1DFFTOutputSize", CHIP(_1DFFTOutputCols)),
    DecAlias("2DFFTOutputSize", CHIP(_2DFFTOutputCols)),
    DecAlias("COMPort", FIELD(peripheralDeviceInfo.COMPort)),
    DecAlias("Baudrate", FIELD(peripheralDeviceInfo.Baudrate)),
    Special("cascadingMode", RADAR_CONFIG_CASCADING_MODE),
    Special("txOff", RADAR_CONFIG_TX_OFF),
    Special("TxType", RADAR_CONFIG_TX_TYPE),
    Special("RxType", RADAR_CONFIG_RX_TYPE),
    Special("TxGainLevel", RADAR_CONFIG_TX_GAIN_LEVEL),
    Special("TxGainCode", RADAR_CONFIG_TX_GAIN_CODE),
    Special("RxGainCode", RADAR_CONFIG_RX_GAIN_CODE),
};

#undef CHIP
#undef FIELD

// Taking the array by reference lets the compiler deduce its length and reject a plain pointer, so
// a section's key count cannot drift from its table.
template <size_t N>
constexpr int Count(const tagRADAR_CONFIG_KEY (&)[N]) {
    return static_cast<int>(N);
}
}  // namespace

// Headers are compared with their brackets, ignoring case, and either name leads to the same rows:
// "[CHIPINFO]" is loaded exactly as "[CHIPCONFIGINFO]". The reader recognises the chip section by
// the exact header text in this table and then runs extra checks, so renaming it here means
// changing the reader too. Apart from [VERSION], a header found in no row is handed to the
// register section parser.
const tagRADAR_CONFIG_SECTION gRadarConfigSections[] = {
    {"[PROTOCOL]", "[PROTOCAL]", kProtocolKeys, Count(kProtocolKeys)},
    {"[NETDATA]", nullptr, kNetDataKeys, Count(kNetDataKeys)},
    {"[PERIPHERALDEVICE]", nullptr, kPeripheralKeys, Count(kPeripheralKeys)},
    {"[DATASAVE]", nullptr, kDataSaveKeys, Count(kDataSaveKeys)},
    {"[BGREMOVE]", nullptr, kBgRemoveKeys, Count(kBgRemoveKeys)},
    {"[OBJECTDETECT]", nullptr, kObjectDetectKeys, Count(kObjectDetectKeys)},
    {"[GESTURE]", nullptr, kGestureKeys, Count(kGestureKeys)},
    {"[VITALSIGN]", nullptr, kVitalSignKeys, Count(kVitalSignKeys)},
    {"[CALIBRATIONINFO]", nullptr, kCalibrationKeys, Count(kCalibrationKeys)},
    {"[OSTREL_CONFIG_INFO]", nullptr, kOstrelKeys, Count(kOstrelKeys)},
    {"[EXTRA_WAVE_INFO]", nullptr, kExtraWaveKeys, Count(kExtraWaveKeys)},
    {"[CHIPCONFIGINFO]", "[CHIPINFO]", kChipConfigKeys, Count(kChipConfigKeys)},
};

// Computed here because the header declares the array without a length, which rules out sizeof
// elsewhere. Adding a section above updates the count, now 12, by itself.
const int gRadarConfigSectionCount =
    static_cast<int>(sizeof gRadarConfigSections / sizeof gRadarConfigSections[0]);
