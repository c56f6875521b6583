#pragma once
// The plain sections of the radar parameter record, one per section of the configuration
// text, in file order. Field names are the configuration keys; a key that begins with a digit
// becomes the field '_' + key. Order and widths are binding: other modules read the fields
// directly. Every field starts at zero; ZOLT_Interface_RadarParameter_Init sets the defaults.
#include <cstdint>

// [PROTOCOL]: the steps run when a device is opened through the command protocol.
struct tagRADAR_PROTOCOL_INFO {
    int SupportVersion = 0;
    int UpdateHWInfo = 0;
    int SetDriverType = 0;
    int WriteRegister = 0;
    int WriteFPGARegister = 0;
    int ConfigSysParam = 0;
};

// [NETDATA]: network data output and the network board link.
struct tagRADAR_NETDATA_INFO {
    int EnableOutput = 0;
    char ServerAddr[32] = {};
    int DataPort = 0;
    int CmdPort = 0;
};

// [PERIPHERALDEVICE]: serial and USB attachment.
struct tagRADAR_PERIPHERALDEVICE_INFO {
    int COMPort = 0;
    int Baudrate = 0;
    int USBBus = 0;
    int USBPort = 0;
    int USBVID = 0;
    int USBPID = 0;
    int QTB_COMPort = 0;
    int QTB_Baudrate = 0;
};

// [DATASAVE]: recording of the raw stream.
struct tagRADAR_DATASAVE_INFO {
    int saveData = 0;
    int useOverrideMode = 0;
    int compressData = 0;
    int fileNameUseSystemTime = 0;
    int dataSizeLimitMB = 0;
    int dataCountLimit = 0;
    char dataPath[260] = {};
};

// [BGREMOVE]: background removal.
struct tagRADAR_BGREMOVE_INFO {
    int BGRemoveEnable = 0;
    int BGUpdateEnable = 0;
    int BGStaticTimeMS = 0;
    double BGMixCoef = 0.0;
    int BGClusterRemoveEnable = 0;
    double BGClusterAlpha = 0.0;
    double BGClusterBeta = 0.0;
    int BGChirpAccAvgEnable = 0;
    int BGAccAvgCount = 0;
};

// [OBJECTDETECT]: object detection and the host algorithms' tuning.
struct tagRADAR_OBJECTDETECT_INFO {
    int rangeGateCount = 0;
    int rangeGateMin = 0;
    int rangeGateMax = 0;
    int multiObjectTrack = 0;
    double objectMinEnergy = 0.0;
    int objectDetectType = 0;  // eRADAR_OBJECT_DETECT_TYPE
    int horzAngleRxIndex[256] = {};
    int vertAngleRxIndex[256] = {};
    double MOD_ObjectAreaRadius = 0.0;
    double MOD_TrackMaxDistance = 0.0;
    int MPT_InterpolationRate = 0;
    int MPT_MTIFuncType = 0;
    double MPT_Threshold = 0.0;
    int MPT_DetectFrameRate = 0;
    int MPT_DisappearCount = 0;
    int MTT_Version = 0;
    int MTT_UsbOutputMode = 0;
    int MTT_RdmRoiRidxMin = 0;
    int MTT_RdmRoiRidxMax = 0;
    int MTT_TrackEnergyThd = 0;
    int MTT_PhaseCalcRe = 0;
    int MTT_PhaseCalcIm = 0;
    int MTT_RangeResolution = 0;
    int MTT_RoiAngleMax = 0;
};

// [GESTURE]
struct tagRADAR_GESTURE_INFO {
    int moveWinLen = 0;
    double UD_SpeedMin = 0.0;
};

// [VITALSIGN]
struct tagRADAR_VITALSIGN_INFO {
    int version = 0;  // eRADAR_VITALSIGN_VERSION
    int drawPhaseLine = 0;
};

// [CALIBRATIONINFO]
struct tagRADAR_CALIBRATION_INFO {
    int SaturateThreshold = 0;
    int IsIVCMCalibration = 0;
    int IVCMOffset[16] = {};
    double antennaSpace = 0.0;
    double horzAngleScale = 0.0;
    double vertAngleScale = 0.0;
    double horzAngleCompensation = 0.0;
    double vertAngleCompensation = 0.0;
    int IsPhaseCalibration = 0;
    int phaseCalibration_RxBase[256] = {};
    double phaseCalibration_Result[256] = {};
    double PDCodeOffset = 0.0;
    double PDCodeCoefA0 = 0.0;
    double PDCodeCoefA1 = 0.0;
    double PDCodeCoefA2 = 0.0;
    int PDTempCompensate = 0;
    double PDTempOffset = 0.0;
    double PDTempCoefA0 = 0.0;
    double PDTempCoefA1 = 0.0;
    double PDTempCoefA2 = 0.0;
    int RxNeedRemap = 0;
    int remapRxIndex[16] = {};
};

// [EXTRA_WAVE_INFO]: additional chirp waves.
struct tagRADAR_EXTRA_WAVE_INFO {
    int frameAlternate = 0;
    int chirpCombineMode = 0;
    int extraWaveCount = 0;
    double extraIdleFreq[4] = {};
    double extraTopFreq[4] = {};
    int phaseCalibrationTimeUS[4] = {};
    int dataProcessWaveIndex = 0;  // -1: none chosen
};

// [CHIPCONFIGINFO]: the chips, their link, timing and on-chip processing. samplesPerSecond,
// samplesPerChirp, bytesPerFrame, chirpsPerSecond and frameTimeUS are derived values.
struct tagRADAR_CHIPCONFIG_INFO {
    int chipAddrSupport = 0;
    uint16_t chipAddr[4] = {};
    int registerAutoBootupEnable = 0;
    int registerBitType = 0;      // eRADAR_REGISTER_BIT_TYPE
    int fpgaRegisterBitType = 0;  // eRADAR_REGISTER_BIT_TYPE
    int samplesPerSecond = 0;
    int sourceType = 0;       // eRADAR_SOURCE_TYPE
    int chipType = 0;         // eRADAR_CHIP_TYPE
    int driverType = 0;       // eRADAR_DRIVER_TYPE
    int waveType = 0;         // eRADAR_WAVE_TYPE
    int dataType = 0;         // eRADAR_DATA_TYPE
    int dspOutputType = 0;    // eRADAR_DSP_OUTPUT_TYPE
    int configInterface = 0;  // eRADAR_CONFIG_INTERFACE
    int chipCount = 0;        // per-chip arrays hold 4
    int TxUseTDM = 0;
    int newDataFormat = 0;
    int MCUDataWrapper = 0;
    int bistData = 0;
    int enableLowPower = 0;
    int SPIMerged = 0;
    int SPIClockDiv = 0;
    int UARTBaudrate = 0;
    double idleFreq = 0.0;
    double topFreq = 0.0;
    int TxChannelBit[4] = {};
    int RxChannelBit[4] = {};
    double TxPOutdBm[4] = {};
    double RxGaindB[4] = {};
    int samplesPerChirp = 0;
    int bytesPerFrame = 0;
    int chirpsPerSecond = 0;
    int chirpsPerFrame = 0;
    double chirpStartTimeUS = 0.0;
    double chirpUpTimeUS = 0.0;
    double chirpDownTimeUS = 0.0;
    double chirpStopTimeUS = 0.0;
    double framePreTimeUS = 0.0;
    double frameNOPTimeUS = 0.0;
    double frame2PDTimeUS = 0.0;
    double frameTimeUS = 0.0;
    int DSRate = 0;
    int rawSampleOffset = 0;
    int rawSampleRate = 0;
    int rawSampleSize = 0;
    int _1DFFTScaleEnable = 0;
    int _1DFFTWindowType = 0;
    int _1DFFTInputMagnification = 0;
    int _1DFFTCalcSize = 0;
    int _1DFFTOutputStartCol = 0;
    int _1DFFTOutputCols = 0;
    int _1DFFTOutputStartRow = 0;
    int _1DFFTOutputRows = 0;
    int _2DFFTScaleEnable = 0;
    int _2DFFTWindowType = 0;
    int _2DFFTCalcSize = 0;
    int _2DFFTOutputStartCol = 0;
    int _2DFFTOutputCols = 0;
    int _2DFFTOutputStartRow = 0;
    int _2DFFTOutputRows = 0;
    int _2DFFTPeakDetectGateMin = 0;
    int _2DFFTPeakDetectGateMax = 0;
    int _2DFFTPeakDetectVelocityMin = 0;
    int _2DFFTPeakDetectVelocityMax = 0;
    int _2DFFTPeakActiveFrameCount = 0;
    int _2DFFTPeakInactiveFrameCount = 0;
    int _2DFFTPeakThreshold[16] = {};
    int IIREnable = 0;
    int IIRCoef = 0;
    int AdcOvfDetectEnable = 0;
    int AdcOvfDetectThreshold = 0;
    int _1DFFTWinCoefEnable = 0;
    int _1DFFTWinCoefStart = 0;
    int _1DFFTWinCoefSize = 0;
    int CFarCoef1Index = 0;
    int CFarCoef2Index = 0;
    int CFarCoef1Value = 0;
    int CFarCoef2Value = 0;
    int CFarCoef3Value = 0;
    int chirpUpDownStepWidth = 0;
    int enableHWAdcReset = 0;
    int ModCalibrationDelayTimeMS = 0;
    int PhaseCalibrationTimeUS = 0;
};
