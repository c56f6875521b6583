// Work-mode and configuration commands of CRadarProtocolDevice. They are not built yet: each
// reports failure without touching the board.
#include "dataprocess/acquisition/devices/CRadarProtocolDevice.h"

int CRadarProtocolDevice::SetDataTransferMode() { return 0; }
int CRadarProtocolDevice::SetMTTMode() { return 0; }
int CRadarProtocolDevice::SetVitalSignMode() { return 0; }
int CRadarProtocolDevice::SetGRMode() { return 0; }
int CRadarProtocolDevice::SetABDMode() { return 0; }
int CRadarProtocolDevice::ReadFactoryConfig(int*, int*, int*, int*, int*, int*, int*) { return 0; }
int CRadarProtocolDevice::UpdateFactoryResult(int) { return 0; }
int CRadarProtocolDevice::SetDSRate(int) { return 0; }
int CRadarProtocolDevice::EnableMCUDataWrapper(int) { return 0; }
int CRadarProtocolDevice::PrepareDataTransfer(int) { return 0; }
int CRadarProtocolDevice::SetChipInfo(int, const uint16_t*) { return 0; }
int CRadarProtocolDevice::SetRegisterBitType(int) { return 0; }
int CRadarProtocolDevice::SetMCUFunction(int, int) { return 0; }
int CRadarProtocolDevice::SetCascadingMode(int, int, int) { return 0; }
int CRadarProtocolDevice::SetNOPConfig(int, int, int, CPtrCtrl*, CPtrCtrl*) { return 0; }
int CRadarProtocolDevice::Set1DFFTPadZeroMode(int, int, int, int, int, int, int) { return 0; }
int CRadarProtocolDevice::WriteOstrelRegister_LongChainMode(int, const uint16_t*, int, const uint16_t*, int) {
    return 0;
}
int CRadarProtocolDevice::ReadOstrelRegister_LongChainMode(int, uint16_t*, int, uint16_t*, int) { return 0; }
int CRadarProtocolDevice::SetOstrel_TxRotation(int, int, int, int, int, int, int, int, int) { return 0; }
int CRadarProtocolDevice::SetOstrel_PhaseShiftConfig(int, int, int) { return 0; }
int CRadarProtocolDevice::SetOstrel_PhaseShiftRegister(int, const uint16_t*, int) { return 0; }
int CRadarProtocolDevice::SetInterfaceType(int, int, int) { return 0; }
