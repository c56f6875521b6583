"""Writes, to standard output, the configuration text of a record holding the defaults, made
from the writer's format strings and the default values alone. Arguments: dataPath, ServerAddr."""
import sys

data_path, server_addr = sys.argv[1], sys.argv[2]
out = []
a = out.append

def values(fmt, seq):
    return "".join(fmt % v + ", " for v in seq)

K = 1 * 2 * 1  # Tx x Rx x chipCount of the defaults
a("[VERSION]\r\nver=1.1.4\r\n\r\n")
a("[PROTOCOL]\r\nSupportVersion = %d\r\nUpdateHWInfo = %d\r\nSetDriverType = %d\r\nWriteRegister = %d\r\n"
  "WriteFPGARegister = %d\r\nConfigSysParam = %d\r\n\r\n" % (2, 1, 1, 1, 1, 1))
a("[NETDATA]\r\nEnableOutput = %d\r\nServerAddr = %s\r\nDataPort = %d\r\nCmdPort = %d\r\n\r\n" % (0, server_addr, 7, 9))
a("[PERIPHERALDEVICE]\r\nCOMPort = %d\r\nBaudrate = %d\r\nUSBBus = %d\r\nUSBPort = %d\r\nUSBVID = 0x%04x\r\n"
  "USBPID = 0x%04x\r\nQTB_COMPort = %d\r\nQTB_BaudRate = %d\r\n\r\n" % (0, 256000, -1, -1, 0x0483, 0x5740, 0, 9600))
a("[DATASAVE]\r\nsaveData = %d\r\nuseOverrideMode = %d\r\ncompressData = %d\r\nfileNameUseSystemTime = %d\r\n"
  "dataSizeLimitMB = %d\r\ndataCountLimit = %d\r\ndataPath = %s\r\n\r\n" % (0, 0, 0, 0, 500, 0, data_path))
a("[BGREMOVE]\r\nBGRemoveEnable = %d\r\nBGUpdateEnable = %d\r\nBGStaticTimeMS = %d\r\nBGMixCoef = %.3f\r\n"
  "BGClusterRemoveEnable = %d\r\nBGClusterAlpha = %.3f\r\nBGClusterBeta = %.3f\r\nBGChirpAccAvgEnable = %d\r\n"
  "BGAccAvgCount = %d\r\n\r\n" % (0, 0, 2000, 0.005, 0, 0.95, 0.9, 0, 32))
a("[OBJECTDETECT]\r\nrangeGateCount = %d\r\nrangeGateMin = %d\r\nrangeGateMax = %d\r\nmultiObjectTrack = %d\r\n"
  "objectMinEnergy = %.1f\r\nobjectDetectType = %s\r\n" % (64, 5, 63, 0, 25.0, "RVA"))
a("horzAngleRxIndex = " + values("%d", [-1] * K) + "\r\n")
a("vertAngleRxIndex = " + values("%d", [-1] * K) + "\r\n")
a("MOD_ObjectAreaRadius = %.2f\r\nMOD_TrackMaxDistance = %.2f\r\nMPT_InterpolationRate = %d\r\nMPT_MTIFuncType = %d\r\n"
  "MPT_Threshold = %.4f\r\nMPT_DetectFrameRate = %d\r\nMPT_DisappearCount = %d\r\nMTT_Version = %d\r\n"
  "MTT_UsbOutputMode = %d\r\nMTT_RdmRoiRidxMin = %d\r\nMTT_RdmRoiRidxMax = %d\r\nMTT_TrackEnergyThd = %d\r\n"
  "MTT_PhaseCalcRe = %d\r\nMTT_PhaseCalcIm = %d\r\nMTT_RangeResolution = %d\r\nMTT_RoiAngleMax = %d\r\n\r\n"
  % (0.5, 0.5, 1, 0, 0.02, 4, 15, 1, 1, 2, 31, 15, 246, -66, 125, 960))
a("[GESTURE]\r\nmoveWinLen = %d\r\nUD_SpeedMin = %.3f\r\n\r\n" % (12, 0.4))
a("[VITALSIGN]\r\nversion = %s\r\ndrawPhaseLine = %d\r\n\r\n" % ("0.A", 0))
a("[CALIBRATIONINFO]\r\n")
a("SaturateThreshold = %d\r\nIsIVCMCalibration = %d\r\n" % (23000, 0))
a("IVCMOffset = " + values("%d", [0] * 16) + "\r\n")
a("antennaSpace = %.3f\r\nhorzAngleScale = %.3f\r\nvertAngleScale = %.3f\r\nhorzAngleCompensation = %.3f\r\n"
  "vertAngleCompensation = %.3f\r\nIsPhaseCalibration = %d\r\n" % (6.25, 1.0, 1.0, 0.0, 0.0, 0))
a("phaseCalibration_RxBase = " + values("%d", [0] * K) + "\r\n")
a("phaseCalibration_Result = " + values("%.4f", [0.0] * K) + "\r\n")
a("PDCodeOffset = %.9f\r\nPDCodeCoefA0 = %.9f\r\nPDCodeCoefA1 = %.9f\r\nPDCodeCoefA2 = %.9f\r\nPDTempCompensate = %d\r\n"
  "PDTempOffset = %.9f\r\nPDTempCoefA0 = %.9f\r\nPDTempCoefA1 = %.9f\r\nPDTempCoefA2 = %.9f\r\n"
  % (849.800335758, 11.613174602, 0.227337469, 0.001417109, 1, 44.942, -0.24681068, -2.226300035, 0.001318509))
a("RxNeedRemap = %d\r\n" % 0)
a("remapRxIndex = " + values("%d", [-1] * K) + "\r\n")
a("\r\n")
a("[OSTREL_CONFIG_INFO]\r\nuseOstrel = %d\r\ntxRotation = %d\r\n" % (0, 0))
a("channelEnable = " + values("%d", [1] * 4) + "\r\n")
a("txGain = " + values("%.2f", [0.0] * 4) + "\r\n")
a("phase = " + values("%.2f", [0.0] * 4) + "\r\n")
block = [0x8007, 0x8008, 0xA00C, 0x0049, 0x000F, 0xB4B6, 0x0280, 0x0000, 0x0090, 0x3000, 0x0E40, 0x8096, 0x0001,
         0x0100, 0x0000, 0x0000, 0x0000, 0x0000]
for n in range(4):
    a("channel%dRegister = " % n + values("0x%04x", block) + "\r\n")
a("globalRegister = " + values("0x%04x", [0x0000, 0x8B08, 0xFFFF, 0xFFFF]) + "\r\n")
a("phaseShiftEnable = %d\r\n" % 0)
a("\r\n")
a("[EXTRA_WAVE_INFO]\r\nframeAlternate = %d\r\nchirpCombineMode = %d\r\nextraWaveCount = %d\r\n"
  "dataProcessWaveIndex = %d\r\n" % (1, 0, 0, -1))
a("extraIdleFreq = " + values("%.4e", [23.5e9] * 4) + "\r\n")
a("extraTopFreq = " + values("%.4e", [27.5e9] * 4) + "\r\n")
a("phaseCalibrationTimeUS = " + values("%d", [0] * 4) + "\r\n")
a("\r\n")
a("[CHIPCONFIGINFO]\r\nchipAddrSupport = %d\r\nchipAddr = 0x%x, 0x%x, 0x%x, 0x%x\r\nregisterAutoBootupEnable = %d\r\n"
  "registerBitType = %s\r\nfpgaRegisterBitType = %s\r\n"
  "#sourceType = radar_tty, radar_libusb, radar_devkx2, radar_devkx4, radar_usb_adapter\r\nsourceType = %s\r\n"
  "#chipType = Sensor_Gen1, Sensor_Gen2, Sensor_Gen21, Sensor_Sarvo, Sensor_VornIV, Sensor_VornV\r\nchipType = %s\r\n"
  "#driverType = transfer, factory, algorithm_mtt, algorithm_vs, algorithm_abd, algorithm_gr\r\ndriverType = %s\r\n"
  "#waveType = CW, SAW_CW, TRI_CW\r\nwaveType = %s\r\n#dataType =\r\n"
  "# quillet = raw, 1dfft, 1dfft_padzero, 2dfft, 2dfft_peak\r\n# vorn/sarvo = has_raw, has_rdm, has_fft\r\n"
  "dataType = %s\r\n#dspOutputType = adc_io, dsp_spi, dsp_uart\r\ndspOutputType = %s\r\n"
  "#configInterface = config_iic, config_spi, config_uart\r\nconfigInterface = %s\r\nchipCount = %d\r\n"
  "TxUseTDM = %d\r\nnewDataFormat = %d\r\nMCUDataWrapper = %d\r\nbistData = %d\r\nenableLowPower = %d\r\n"
  % (1, 0x20, 0x22, 0x21, 0x23, 0, "A8_D16", "A16_D16", "radar_tty", "Sensor_Gen1", "transfer", "SAW_CW", "1dfft",
     "dsp_spi", "config_iic", 1, 1, 0, 0, 0, 1))
a("SPIMerged = %d\r\n#SPIClockDiv = 3~31, clock=50/SPIClockDiv MHz\r\nSPIClockDiv = %d\r\nUARTBaudrate = %d\r\n"
  % (0, 3, 115200))
a("idleFreq = %.4e\r\ntopFreq = %.4e\r\n" % (23.5e9, 27.5e9))
a("TxChannelBit = " + values("%d", [1]) + "\r\n")
a("RxChannelBit = " + values("%d", [3]) + "\r\n")
a("#TxPOutdBm = fPOut_dBm, ...\r\n")
a("TxPOutdBm = " + values("%.2f", [5.0]) + "\r\n")
a("#RxGaindB = fGain_dB, ...\r\n")
a("RxGaindB = " + values("%.2f", [29.52]) + "\r\n")
a("samplesPerSecond = %d\r\nsamplesPerChirp = %d\r\nbytesPerFrame = %d\r\nchirpsPerSecond = %d\r\nchirpsPerFrame = %d\r\n"
  "chirpStartTimeUS = %.2f\r\nchirpUpTimeUS = %.2f\r\nchirpDownTimeUS = %.2f\r\nchirpStopTimeUS = %.2f\r\n"
  "framePreTimeUS = %.2f\r\nframeNOPTimeUS = %.2f\r\nframe2PDTimeUS = %.2f\r\nframeTimeUS = %.2f\r\n"
  % (2500000, 64, 16896, 1000, 32, 20.0, 420.0, 150.0, 407.0, 20.0, 76.0, 22.0, 32000.0))
a("DSRate = %d\r\nrawSampleOffset = %d\r\n#rawSampleRate = 1, 2, 3, 4 (fft output);1, 2, 4, 8 (raw output)\r\n"
  "rawSampleRate = %d\r\n#rawSampleSize = 64, 128, 256, 512, 1024\r\nrawSampleSize = %d\r\n1DFFTScaleEnable = %d\r\n"
  "#1DFFTWindowType = 0-no-window, 1-hamming, 2-hanning, 3-blackman\r\n1DFFTWindowType = %d\r\n"
  "#1DFFTInputMagnification = input Magnification\r\n1DFFTInputMagnification = %d\r\n"
  "#1DFFTCalcSize = 64, 128, 256\r\n1DFFTCalcSize = %d\r\n1DFFTOutputStartCol = %d\r\n1DFFTOutputCols = %d\r\n"
  "1DFFTOutputStartRow = %d\r\n1DFFTOutputRows = %d\r\n2DFFTScaleEnable = %d\r\n"
  "#2DFFTWindowType = 0-no-window, 1-hamming, 2-hanning, 3-blackman\r\n2DFFTWindowType = %d\r\n"
  "#2DFFTCalcSize = 8, 16, 32, 64, 128\r\n2DFFTCalcSize = %d\r\n2DFFTOutputStartCol = %d\r\n2DFFTOutputCols = %d\r\n"
  "2DFFTOutputStartRow = %d\r\n2DFFTOutputRows = %d\r\n"
  % (1, 60, 4, 256, 1, 1, 1, 256, 0, 64, 0, 32, 1, 1, 16, 0, 64, 0, 16))
a("2DFFTPeakDetectGateMin = %d\r\n2DFFTPeakDetectGateMax = %d\r\n2DFFTPeakDetectVelocityMin = %d\r\n"
  "2DFFTPeakDetectVelocityMax = %d\r\n2DFFTPeakActiveFrameCount = %d\r\n2DFFTPeakInactiveFrameCount = %d\r\n"
  % (3, 30, 8, 23, 2, 16))
a("2DFFTPeakThreshold = " + values("%d", [0, 0, 0, 12000, 10992, 10000, 8992, 8000, 6992, 6000, 6000, 6000, 6000, 6000,
                                          6000, 6000]) + "\r\n")
a("IIREnable = %d\r\nIIRCoef = %d\r\nAdcOvfDetectEnable = %d\r\nAdcOvfDetectThreshold = %d\r\n1DFFTWinCoefEnable = %d\r\n"
  "1DFFTWinCoefStart = %d\r\n1DFFTWinCoefSize = %d\r\nCFarCoef1Index = %d\r\nCFarCoef2Index = %d\r\n"
  "CFarCoef1Value = %d\r\nCFarCoef2Value = %d\r\nCFarCoef3Value = %d\r\n" % (1, 5, 1, 4, 0, 0, 128, 3, 5, 8, 6, 4))
a("chirpUpDownStepWidth = %d\r\n" % 1)
a("enableHWAdcReset = %d\r\nModCalibrationDelayTimeMS = %d\r\nPhaseCalibrationTimeUS = %d\r\n" % (0, 130, 0))
a("\r\n")
for chip in range(1):
    for name in ("MODCALIBRATIONREGISTER", "CHIPSTOPREGISTER", "CHIPCONFIGREGISTER", "CHIPSTARTREGISTER"):
        a("[%s%d]\r\n\r\n" % (name, chip))
a("[FPGACONFIGREGISTER]\r\n\r\n")
sys.stdout.buffer.write("".join(out).encode())
