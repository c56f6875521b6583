#pragma once
// The trace dump of a USB device's descriptors (level 2): the device descriptor, then every
// configuration with its interface settings and endpoints. A configuration that cannot be read is
// reported and skipped.
#include "dataprocess/acquisition/devices/UsbBackend_internal.h"

void DumpUsbDeviceDescriptor(libusb_device* device, int bus, int port, const struct libusb_device_descriptor* desc);
