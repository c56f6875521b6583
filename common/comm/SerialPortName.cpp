/*
 * Lists serial ports as "COM<n>" strings in narrow or wide characters and frees such lists. The
 * templates hold the logic once, and the exported A and W functions pick char or wchar_t. Each
 * string is allocated with new[] and handed to the list as a bare pointer, so a list must be freed
 * by the function with the same letter as the one that filled it.
 */
#include "common/comm/SerialPortName.h"

#include <string>
#include <vector>

#include "common/base/CPtrCtrl.h"
#include "common/base/text_compare_internal.h"
#include "common/base/width_convert_internal.h"
#include "common/platform/serial_names.h"

namespace {
template <typename Ch>
std::basic_string<Ch> ComName(int number);

template <>
std::string ComName<char>(int number) {
    return "COM" + std::to_string(number);
}

template <>
std::wstring ComName<wchar_t>(int number) {
    return L"COM" + std::to_wstring(number);
}

template <typename Ch>
bool ListHolds(CPtrCtrl* list, const std::basic_string<Ch>& name) {
    for (int i = 0; i < list->GetCount(); ++i) {
        const Ch* item = static_cast<const Ch*>(list->GetAt(i));
        // Comparing the lengths first keeps "COM1" from matching the start of "COM10".
        if (item != nullptr && TextLength(item) == name.size() && RangesMatch(item, name.c_str(), name.size(), true))
            return true;
    }
    return false;
}

template <typename Ch>
int EnumSerialPortName(CPtrCtrl* out) {
    if (out == nullptr) return -1;
    std::vector<SerialPortEntry> ports;
    if (!PlatformListSerialPorts(&ports)) return -1;
    for (const SerialPortEntry& port : ports) {
        const std::basic_string<Ch> name = ComName<Ch>(port.number);
        // The search covers the names added in this run too, so a number that comes twice in ports
        // is added once.
        if (ListHolds(out, name)) continue;
        Ch* copy = new Ch[name.size() + 1];
        name.copy(copy, name.size());
        // basic_string::copy writes no terminator, hence the extra element and this line.
        copy[name.size()] = 0;
        out->AddData(copy, -1);
    }
    return 1;
}

template <typename Ch>
void FreeSerialPortName(CPtrCtrl* list) {
    if (list == nullptr) return;
    // The cast restores the element type used with new[], which delete[] needs.
    for (int i = 0; i < list->GetCount(); ++i) delete[] static_cast<const Ch*>(list->GetAt(i));
    list->DeleteAll();
}
}  // namespace

int EnumSerialPortNameA(CPtrCtrl* out) { return EnumSerialPortName<char>(out); }

int EnumSerialPortNameW(CPtrCtrl* out) { return EnumSerialPortName<wchar_t>(out); }

void FreeSerialPortNameA(CPtrCtrl* list) { FreeSerialPortName<char>(list); }

void FreeSerialPortNameW(CPtrCtrl* list) { FreeSerialPortName<wchar_t>(list); }

int IsSerialPortNameExistA(const char* name) { return PlatformSerialPortPresent(name) ? 1 : 0; }

int IsSerialPortNameExistW(const wchar_t* name) {
    if (name == nullptr) return 0;
    // The narrow temporary lives until the end of the full expression, so its pointer stays valid
    // during the call.
    return IsSerialPortNameExistA(ToNarrowText(name, -1).c_str());
}
