#!/bin/sh
# Hosts subclass the listener interfaces and later code casts nodes: their type information
# must be visible, and the shared block handle's code is exported once by the library; hosts build
# command frames of their own with the protocol's C functions.
set -eu
lib=$1
demangled=$(nm -DC --defined-only "$lib" | cut -d' ' -f3-)
status=0
for name in IRadarDeviceListener IRadarSourceDataListener IRadarDataParseResultListener \
    IRadarDataProcessListener IRadarObjectDetectListener IRadarPointCloudListener \
    IRadarGestureRecognizeListener IRadarVitalSignListener IRadarABDResultListener \
    IRadarChannelDataListener IFileRadarDataSource IBaseDataFollowFilter CBaseDataFollowPushOutput \
    CRadarListenerDispatcher CDataFollowBufferList IRadarDevice IRadarProtocol CRadarProtocolDevice \
    CRadarDevice_Serial CRadarOutputFilter_Net CRadarDevice_DevKX4 CRadarDevice_NetClient CRadarDevice_LibUSB \
    CRadarDevice_DevKX2 CRadarDevice_USBAdapter; do
    printf '%s\n' "$demangled" | grep -qxF "typeinfo for $name" || { echo "missing typeinfo for $name"; status=1; }
done
for name in 'CSmartPtr<CBaseBuffer>::CSmartPtr(CBaseBuffer*)' 'CSmartPtr<CBaseBuffer>::GetPtr() const' \
    'CSmartPtr<CBaseBuffer>::operator->() const' \
    'CSmartHandle<CBaseBuffer, false>::operator=(CSmartHandle<CBaseBuffer, false> const&)' \
    'CSmartHandle<CBaseBuffer, false>::~CSmartHandle()' \
    CheckCmdAckData_RetCode RadarProtocol_CreateInterface RadarProtocol_DeleteInterface \
    RadarProtocol_ComposeCmdData_WithBuffer RadarProtocol_ComposeCmdFrame RadarProtocol_ComposeCmdData_WriteRegister \
    RadarProtocol_ComposeCmdData_ReadRegister RadarProtocol_ComposeCmdData_SetParameter \
    RadarProtocol_ComposeCmdData_GetParameter ZOLT_Interface_RadarCtrl_Start ZOLT_Interface_RadarCtrl_Stop \
    ZOLT_Interface_RadarCtrl_LoadConfigFromFile ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed \
    ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener ZOLT_Interface_RadarDataFilter_Add_RadarDataParseResultListener \
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmABDListener ZOLT_Interface_RadarOutputFilter_Add_ChannelDataListener \
    ZOLT_Interface_RadarProcessFilter_Add_MOD_ObjectDetectListener ZOLT_Interface_RadarProcessFilter_MOD_SetDetectBound \
    ZOLT_Interface_RadarProcessFilter_Add_AlgorithmVS_VitalSignListener \
    ZOLT_Interface_RadarDataFilter_Add_ResultMTT_ObjectDetectListener ZOLT_Interface_RadarDataFilter_Add_ResultVS_VitalSignListener \
    ZOLT_Interface_RadarDataFilter_Add_ResultABD_ABDResultListener ZOLT_Interface_RadarDataFilter_Add_ResultGR_GestureRecognizeListener \
    CRadarOutputFilter_Chirp::OnStart\(\) ZOLT_Interface_RadarDevice_File_GetDefault \
    ZOLT_Interface_RadarDevice_File_SetFileRadarDataSource ZOLT_Interface_RadarDevice_File_SetLoopReadFile \
    ZOLT_Interface_RadarDevice_File_ForceSwitchFile ZOLT_Interface_RadarDevice_File_SeekToPercent \
    ZOLT_Interface_RadarDevice_File_SeekToPos ZOLT_Interface_RadarDevice_DevKX4_GetDefault \
    ZOLT_Interface_RadarDevice_DevKX4_Create ZOLT_Interface_RadarDevice_DevKX4_Destroy \
    ZOLT_Interface_RadarDevice_DevKX4_Open ZOLT_Interface_RadarDevice_DevKX4_Close \
    ZOLT_Interface_RadarDevice_DevKX4_GetProtocolVersion ZOLT_Interface_RadarDevice_DevKX4_IsRadarDevice \
    ZOLT_Interface_RadarDevice_LibUSB_GetDefault \
    ZOLT_Interface_RadarDevice_LibUSB_Create ZOLT_Interface_RadarDevice_LibUSB_Destroy \
    ZOLT_Interface_RadarDevice_LibUSB_GetDeviceCount ZOLT_Interface_RadarDevice_LibUSB_Open \
    ZOLT_Interface_RadarDevice_LibUSB_Close ZOLT_Interface_RadarDevice_DevKX2_GetDefault \
    ZOLT_Interface_RadarDevice_DevKX2_Create ZOLT_Interface_RadarDevice_DevKX2_Destroy \
    ZOLT_Interface_RadarDevice_DevKX2_Open ZOLT_Interface_RadarDevice_DevKX2_Close \
    ZOLT_Interface_RadarDevice_DevKX2_SetDspOutputType ZOLT_Interface_RadarDevice_DevKX2_SetRadarConfigInterface \
    ZOLT_Interface_RadarDevice_DevKX2_SetCascadingMode; do
    printf '%s\n' "$demangled" | grep -qxF "$name" || { echo "missing $name"; status=1; }
done
# Every exported control and filter function.
for name in DumpPerformance LoadConfigFromFile LoadConfigFromBuffer IsConfigLoad SetRadarDeviceListener \
    OpenDevice CloseDevice Start Stop Pause Resume ResetData UpdateFactoryResult IsStarted IsPaused \
    WriteRadarRegister WriteFPGARegister SetReplayFrameSpeed ResetReplaySpeedCtrl HasIncompleteData \
    EnableProcessFilter_ObjectDetect EnableProcessFilter_AlgorithmABD EnableProcessFilter_AlgorithmVS \
    SetMCUFunction; do
    set -- "$@" "RadarCtrl_$name"
done
for name in GetTransferSpeed SetFileOutputPath SetFileOutputLimitSize SetFileOutputLimitCount \
    SetFileOutputOverrideMode SetFileOutputCompress SetFileOutputNameFormat StartSaveToFile StopSaveToFile \
    IsSaveingFile; do
    set -- "$@" "RadarSourceFilter_$name"
done
for family in RadarSourceFilter:SourceDataListener RadarDataFilter:RadarDataParseResultListener \
    RadarDataFilter:ResultMTT_ObjectDetectListener RadarDataFilter:ResultVS_VitalSignListener \
    RadarDataFilter:ResultABD_ABDResultListener RadarDataFilter:ResultGR_GestureRecognizeListener \
    RadarProcessFilter:AlgorithmABDListener RadarProcessFilter:AlgorithmVS_VitalSignListener \
    RadarProcessFilter:MOD_ObjectDetectListener RadarProcessFilter:MOD_DataProcessListener \
    RadarProcessFilter:MOD_GestureRecognizeListener RadarProcessFilter:AlgorithmMPT_ObjectDetectListener \
    RadarProcessFilter:AlgorithmMPT_DataProcessListener RadarProcessFilter:AlgorithmMPT_PointCloudListener \
    RadarProcessFilter:AlgorithmMTT_ObjectDetectListener RadarOutputFilter:ChannelDataListener; do
    prefix=${family%%:*} listener=${family#*:}
    set -- "$@" "${prefix}_Add_$listener" "${prefix}_Del_$listener" "${prefix}_DelAll_$listener"
done
set -- "$@" RadarProcessFilter_MOD_SetDetectBound RadarProcessFilter_MPT_SetDetectBound \
    RadarProcessFilter_MTT_SetDetectBound
# The device interface: the current device, one wrapper per device slot, the serial and adapter
# families, the protocol forwarders and detection.
set -- "$@" RadarDevice_GetDefault RadarDevice_DetectSerialRadarPort RadarDevice_DetectRadarDevice
for name in IsConnected Start Stop StartCmdMode StopCmdMode CleanCmdBuffer GetReadBlockBufferSize ReadData \
    CancelRead GetRegisterItemReadMaxCount GetRegisterItemWriteMaxCount ReadRegisterItem WriteRegisterItem \
    WriteRegisterItem_NoCheckAck ReadRegisterItemList WriteRegisterItemList WriteRegisterItemList_NoCheckAck \
    ReadFPGARegisterItem ReadFPGARegisterItemList WriteFPGARegisterItem WriteFPGARegisterItemList GetVersion \
    GetSerialNumber ReadCmdData WriteCmdData ResetCmdInputBuffer; do
    set -- "$@" "RadarDevice_$name"
done
for name in GetDefault Create Destroy OpenByPortNum OpenByPortName Close IsRadarDevice_ByPortNum \
    IsRadarDevice_ByPortName; do
    set -- "$@" "RadarDevice_Serial_$name"
done
for name in GetDefault Create Destroy Open Close; do
    set -- "$@" "RadarDevice_USBAdapter_$name"
done
for name in GetProtocolVersion GetWriteBufferMaxSize SetDataTransferMode SetMTTMode SetVitalSignMode SetGRMode \
    SetABDMode SendCommand SendCommand_NoCheckAck SetParameter GetParameter SetInterfaceType SetDSRate \
    EnableMCUDataWrapper SetChipInfo SetRegisterBitType SetCascadingMode WriteOstrelRegister_LongChainMode \
    ReadOstrelRegister_LongChainMode SetOstrel_TxRotation; do
    set -- "$@" "RadarDevice_Protocol_$name"
done
shift  # the library
for name in "$@"; do
    printf '%s\n' "$demangled" | grep -qxF "ZOLT_Interface_$name" || { echo "missing ZOLT_Interface_$name"; status=1; }
done
exit $status
