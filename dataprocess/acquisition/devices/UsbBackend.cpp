/*
 * Keeps the process-wide choice of USB function table in one atomic pointer, which starts at a
 * constant table of libusb's own functions. Reading is a single load and swapping a single
 * exchange, so neither needs a lock.
 */
#include "dataprocess/acquisition/devices/UsbBackend_internal.h"

#include <atomic>

namespace {
// Filled by position, so the order must match the struct's fields: neighbours of one signature,
// such as bus and port number, would swap without a compile error.
const tagUSB_BACKEND kLibusb = {
    &libusb_init,
    &libusb_exit,
    &libusb_set_option,
    &libusb_get_device_list,
    &libusb_free_device_list,
    &libusb_get_device_descriptor,
    &libusb_get_config_descriptor,
    &libusb_free_config_descriptor,
    &libusb_get_bus_number,
    &libusb_get_port_number,
    &libusb_open,
    &libusb_close,
    &libusb_set_auto_detach_kernel_driver,
    &libusb_claim_interface,
    &libusb_release_interface,
    &libusb_alloc_transfer,
    &libusb_submit_transfer,
    &libusb_cancel_transfer,
    &libusb_free_transfer,
    &libusb_handle_events_timeout_completed,
    &libusb_bulk_transfer,
    &libusb_error_name,
    &libusb_control_transfer,
    &libusb_get_device_speed,
    &libusb_get_device,
};

std::atomic<const tagUSB_BACKEND*> gActive{&kLibusb};
}  // namespace

const tagUSB_BACKEND* UsbBackend_Get() { return gActive.load(std::memory_order_acquire); }

const tagUSB_BACKEND* UsbBackend_GetLibusb() { return &kLibusb; }

const tagUSB_BACKEND* UsbBackend_Set(const tagUSB_BACKEND* backend) {
    // Null becomes libusb's table before the exchange, so the active pointer is never null.
    return gActive.exchange(backend != nullptr ? backend : &kLibusb, std::memory_order_acq_rel);
}
