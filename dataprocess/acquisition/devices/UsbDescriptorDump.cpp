/*
 * Writes a device's descriptors to the debug log as an indented tree: device, configurations,
 * alternate settings, endpoints. The device fields come from the caller's descriptor, while each
 * configuration is fetched through the active backend table, printed and freed before the next one
 * is read. The helpers each print one level and hand its children to the next, checking array
 * pointers before walking them.
 */
#include "dataprocess/acquisition/devices/UsbDescriptorDump_internal.h"

#include "common/base/DbgOutput.h"

namespace {
void DumpEndpoint(const struct libusb_endpoint_descriptor& ep) {
    DbgOutputA(DBG_LEVEL_INFO, "      Endpoint descriptor:\n");
    // Hex because the byte is a bit field: bit 7 is the direction and the low four bits the
    // number, so 0x81 is IN endpoint 1.
    DbgOutputA(DBG_LEVEL_INFO, "        bEndpointAddress: 0x%02x\n", ep.bEndpointAddress);
    // The low two bits give the transfer type; 0x02 is a bulk endpoint.
    DbgOutputA(DBG_LEVEL_INFO, "        bmAttributes:     0x%02x\n", ep.bmAttributes);
    DbgOutputA(DBG_LEVEL_INFO, "        wMaxPacketSize:   %d\n", ep.wMaxPacketSize);
    DbgOutputA(DBG_LEVEL_INFO, "        bInterval:        %d\n", ep.bInterval);
    DbgOutputA(DBG_LEVEL_INFO, "        bRefresh:         %d\n", ep.bRefresh);
    DbgOutputA(DBG_LEVEL_INFO, "        bSynchAddress:    %d\n", ep.bSynchAddress);
}

void DumpInterface(const struct libusb_interface_descriptor& in) {
    DbgOutputA(DBG_LEVEL_INFO, "    Interface descriptor:\n");
    DbgOutputA(DBG_LEVEL_INFO, "      bInterfaceNumber:   %d\n", in.bInterfaceNumber);
    DbgOutputA(DBG_LEVEL_INFO, "      bAlternateSetting:  %d\n", in.bAlternateSetting);
    DbgOutputA(DBG_LEVEL_INFO, "      bNumEndpoints:      %d\n", in.bNumEndpoints);
    DbgOutputA(DBG_LEVEL_INFO, "      bInterfaceClass:    %d\n", in.bInterfaceClass);
    DbgOutputA(DBG_LEVEL_INFO, "      bInterfaceSubClass: %d\n", in.bInterfaceSubClass);
    DbgOutputA(DBG_LEVEL_INFO, "      bInterfaceProtocol: %d\n", in.bInterfaceProtocol);
    DbgOutputA(DBG_LEVEL_INFO, "      iInterface:         %d\n", in.iInterface);
    // The count alone is not trusted: with a null array, a non-zero bNumEndpoints would make the
    // loop read through null.
    if (in.endpoint == nullptr) return;
    for (int e = 0; e < in.bNumEndpoints; ++e) DumpEndpoint(in.endpoint[e]);
}

void DumpConfiguration(const struct libusb_config_descriptor& config) {
    DbgOutputA(DBG_LEVEL_INFO, "  Configuration descriptor:\n");
    DbgOutputA(DBG_LEVEL_INFO, "    wTotalLength:        %d\n", config.wTotalLength);
    DbgOutputA(DBG_LEVEL_INFO, "    bNumInterfaces:      %d\n", config.bNumInterfaces);
    DbgOutputA(DBG_LEVEL_INFO, "    bConfigurationValue: %d\n", config.bConfigurationValue);
    DbgOutputA(DBG_LEVEL_INFO, "    iConfiguration:      %d\n", config.iConfiguration);
    DbgOutputA(DBG_LEVEL_INFO, "    bmAttributes:        0x%02x\n", config.bmAttributes);
    // Printed raw, not in mA: the unit is 2 mA up to high speed, so 250 means 500 mA.
    DbgOutputA(DBG_LEVEL_INFO, "    MaxPower:            %d\n", config.MaxPower);
    if (config.interface == nullptr) return;
    for (int i = 0; i < config.bNumInterfaces; ++i) {
        const struct libusb_interface& in = config.interface[i];
        if (in.altsetting == nullptr) continue;
        // Alternate settings share their interface's number, so the same bInterfaceNumber can
        // appear several times in the log.
        for (int a = 0; a < in.num_altsetting; ++a) DumpInterface(in.altsetting[a]);
    }
}
}  // namespace

void DumpUsbDeviceDescriptor(libusb_device* device, int bus, int port, const struct libusb_device_descriptor* desc) {
    if (desc == nullptr) return;
    // Taken once for the whole dump, so each configuration is freed by the table that made it even
    // if the active table is swapped meanwhile.
    const tagUSB_BACKEND* usb = UsbBackend_Get();
    DbgOutputA(DBG_LEVEL_INFO, "Device descriptor(bus:%d, port:%d):\n", bus, port);
    DbgOutputA(DBG_LEVEL_INFO, "  bDescriptorType:         %d\n", desc->bDescriptorType);
    // Binary-coded decimal, readable only in hex: 0x0200 is USB 2.0.
    DbgOutputA(DBG_LEVEL_INFO, "  bcdUSB:                  0x%04x\n", desc->bcdUSB);
    DbgOutputA(DBG_LEVEL_INFO, "  bDeviceClass:            %d\n", desc->bDeviceClass);
    DbgOutputA(DBG_LEVEL_INFO, "  bDeviceSubClass:         %d\n", desc->bDeviceSubClass);
    DbgOutputA(DBG_LEVEL_INFO, "  bDeviceProtocol:         %d\n", desc->bDeviceProtocol);
    DbgOutputA(DBG_LEVEL_INFO, "  bMaxPacketSize0:         %d\n", desc->bMaxPacketSize0);
    DbgOutputA(DBG_LEVEL_INFO, "  idVendor:                0x%04x\n", desc->idVendor);
    DbgOutputA(DBG_LEVEL_INFO, "  idProduct:               0x%04x\n", desc->idProduct);
    DbgOutputA(DBG_LEVEL_INFO, "  bNumConfigurations:      %d\n", desc->bNumConfigurations);
    for (int c = 0; c < desc->bNumConfigurations; ++c) {
        struct libusb_config_descriptor* config = nullptr;
        // c is the zero-based index of the configuration, not its bConfigurationValue.
        if (usb->get_config_descriptor(device, static_cast<uint8_t>(c), &config) != LIBUSB_SUCCESS ||
            config == nullptr) {
            DbgOutputA(DBG_LEVEL_WARNING, "Couldn't retrieve descriptors\n");
            // Nothing was handed out, so there is nothing to free, and the later configurations
            // still get their turn.
            continue;
        }
        DumpConfiguration(*config);
        usb->free_config_descriptor(config);
    }
}
