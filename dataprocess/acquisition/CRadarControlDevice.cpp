#include "dataprocess/acquisition/CRadarControl.h"

// Opening and configuring the device of the record's source type.

int CRadarControl::OpenDevice(CBaseStringA* error) {
    if (error != nullptr) error->Set("Open Device Failed");
    return 0;
}

void CRadarControl::CloseDevice() {}

int CRadarControl::WriteRadarRegister() { return 0; }

int CRadarControl::WriteFPGARegister() { return 0; }
