#pragma once
// The one table through which the USB code reaches libusb. By default it holds libusb's own
// functions; tests swap in a fake bus for the whole process, since build machines have no USB
// bus and no board. A context, handle or transfer belongs to the table that made it.
#include <libusb.h>

#include <cstdint>

struct tagUSB_BACKEND {
    int (*init)(libusb_context** ctx);
    void (*exit)(libusb_context* ctx);
    int (*set_option)(libusb_context* ctx, enum libusb_option option, ...);
    ssize_t (*get_device_list)(libusb_context* ctx, libusb_device*** list);
    void (*free_device_list)(libusb_device** list, int unrefDevices);
    int (*get_device_descriptor)(libusb_device* dev, struct libusb_device_descriptor* desc);
    int (*get_config_descriptor)(libusb_device* dev, uint8_t index, struct libusb_config_descriptor** config);
    void (*free_config_descriptor)(struct libusb_config_descriptor* config);
    uint8_t (*get_bus_number)(libusb_device* dev);
    uint8_t (*get_port_number)(libusb_device* dev);
    int (*open)(libusb_device* dev, libusb_device_handle** handle);
    void (*close)(libusb_device_handle* handle);
    int (*set_auto_detach_kernel_driver)(libusb_device_handle* handle, int enable);
    int (*claim_interface)(libusb_device_handle* handle, int interfaceNumber);
    int (*release_interface)(libusb_device_handle* handle, int interfaceNumber);
    struct libusb_transfer* (*alloc_transfer)(int isoPackets);
    int (*submit_transfer)(struct libusb_transfer* transfer);
    int (*cancel_transfer)(struct libusb_transfer* transfer);
    void (*free_transfer)(struct libusb_transfer* transfer);
    int (*handle_events_timeout_completed)(libusb_context* ctx, struct timeval* tv, int* completed);
    int (*bulk_transfer)(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length,
                         int* transferred, unsigned int timeoutMs);
    const char* (*error_name)(int code);
    int (*control_transfer)(libusb_device_handle* handle, uint8_t requestType, uint8_t request, uint16_t value,
                            uint16_t index, unsigned char* data, uint16_t length, unsigned int timeoutMs);
    int (*get_device_speed)(libusb_device* dev);
    libusb_device* (*get_device)(libusb_device_handle* handle);
};

// The active table (libusb's own unless a test replaced it).
const tagUSB_BACKEND* UsbBackend_Get();
// libusb's own table, whatever is active.
const tagUSB_BACKEND* UsbBackend_GetLibusb();
// Makes the table active for the whole process (null: libusb's own again); returns the one before.
const tagUSB_BACKEND* UsbBackend_Set(const tagUSB_BACKEND* backend);
