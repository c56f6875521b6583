#include "common/comm/SerialPortName.h"

#include <string>

#include "common/base/width_convert_internal.h"
#include "common/platform/serial_names.h"

int IsSerialPortNameExistA(const char* name) { return PlatformSerialPortPresent(name) ? 1 : 0; }

int IsSerialPortNameExistW(const wchar_t* name) {
    if (name == nullptr) return 0;
    return IsSerialPortNameExistA(ToNarrowText(name, -1).c_str());
}
