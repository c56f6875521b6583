/*
 * Builds the link object for a firmware generation through one replaceable maker pointer. An
 * object from the built-in maker belongs to whoever asked for it, and an unknown kind gives null.
 */
#include "dataprocess/acquisition/devices/CyUSBLinkFactory_internal.h"

#include <atomic>

#include "dataprocess/acquisition/devices/CCyUSB_Old_internal.h"
#include "dataprocess/acquisition/devices/CCyUSB_V10_internal.h"

namespace {
std::atomic<CyUSBLinkMaker> gMaker{&CyUSBLink_MakeDefault};
}  // namespace

ICyUSBInterface* CyUSBLink_MakeDefault(int kind) {
    if (kind == CYUSB_LINK_V10) return new CCyUSB_V10();
    if (kind == CYUSB_LINK_OLD) return new CCyUSB_Old();
    return nullptr;
}

ICyUSBInterface* CyUSBLink_Create(int kind) { return gMaker.load()(kind); }

CyUSBLinkMaker CyUSBLink_SetMaker(CyUSBLinkMaker maker) {
    // A null argument is replaced before the exchange, so the pointer Create loads can be called
    // without a check.
    return gMaker.exchange(maker != nullptr ? maker : &CyUSBLink_MakeDefault);
}
