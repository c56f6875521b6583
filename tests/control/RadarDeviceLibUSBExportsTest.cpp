// The libusb device family through its exports, over real libusb on a machine without the board
// (build and CI machines have no USB bus at all): the table is libusb's own, the context comes and
// goes, enumeration equals the test's own walk, opens fail cleanly and leak nothing; the control
// object's device is never destroyed from outside.
#include "dataprocess/control/RadarDeviceLibUSBExports.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <string>
#include <vector>

#include "common/base/CPtrArrayCtrl.h"
#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlDeviceExports.h"
#include "dataprocess/acquisition/devices/CRadarDevice_LibUSB.h"
#include "dataprocess/acquisition/devices/UsbBackend_internal.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/FakeUsbBus.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/ProcessDescriptors.h"

namespace {

constexpr int kVid = 0x0483;
constexpr int kPid = 0x5740;

// The (port << 32 | bus) items of the boards libusb lists, walked here without the device code.
std::vector<uint64_t> OwnWalk(int vid, int pid) {
    std::vector<uint64_t> items;
    libusb_context* context = nullptr;
    if (libusb_init(&context) != LIBUSB_SUCCESS) return items;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor desc;
        if (libusb_get_device_descriptor(list[i], &desc) != LIBUSB_SUCCESS) break;
        if (desc.idVendor == vid && desc.idProduct == pid)
            items.push_back(uint64_t{libusb_get_port_number(list[i])} << 32 | libusb_get_bus_number(list[i]));
    }
    if (count >= 0) libusb_free_device_list(list, 1);
    libusb_exit(context);
    return items;
}

TEST(LibUSBReal, DefaultTableIsLibusbs) {
    const tagUSB_BACKEND* usb = UsbBackend_Get();
    ASSERT_EQ(usb, UsbBackend_GetLibusb());
    EXPECT_EQ(usb->init, &libusb_init);
    EXPECT_EQ(usb->handle_events_timeout_completed, &libusb_handle_events_timeout_completed);
    EXPECT_EQ(usb->bulk_transfer, &libusb_bulk_transfer);
    EXPECT_STREQ(usb->error_name(LIBUSB_ERROR_BUSY), "LIBUSB_ERROR_BUSY");
    EXPECT_STREQ(usb->error_name(LIBUSB_ERROR_NO_DEVICE), "LIBUSB_ERROR_NO_DEVICE");
    {
        zolt_test::FakeUsbBus bus;
        EXPECT_EQ(UsbBackend_Get(), bus.Table());
    }
    EXPECT_EQ(UsbBackend_Get(), UsbBackend_GetLibusb());
}

TEST(LibUSBReal, EnumerationEqualsOwnWalk) {
    IRadarDevice* handle = ZOLT_Interface_RadarDevice_LibUSB_Create();
    ASSERT_NE(handle, nullptr);
    CPtrArrayCtrl items;
    items.AddData(reinterpret_cast<void*>(uintptr_t{99}));  // emptied first
    const int count = ZOLT_Interface_RadarDevice_LibUSB_GetDeviceCount(handle, kVid, kPid, &items);
    const std::vector<uint64_t> own = OwnWalk(kVid, kPid);
    ASSERT_EQ(count, static_cast<int>(own.size()));
    ASSERT_EQ(items.GetCount(), count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(reinterpret_cast<uintptr_t>(items.GetAt(i)), own[static_cast<size_t>(i)]);
    ZOLT_Interface_RadarDevice_LibUSB_Destroy(handle);
}

// Without a board every open fails and leaves nothing behind: on one device the context made by
// the first open stays; a device made and destroyed per open also starts and ends libusb's
// context (and its event thread) each time.
TEST(LibUSBReal, FailedOpensLeakNothing) {
    if (!OwnWalk(kVid, kPid).empty()) GTEST_SKIP() << "a board is plugged in";
    for (bool freshDevice : {false, true}) {
        IRadarDevice* handle = ZOLT_Interface_RadarDevice_LibUSB_Create();
        ASSERT_EQ(ZOLT_Interface_RadarDevice_LibUSB_Open(handle, -1, -1, kVid, kPid, 2, 0, 0, 150), 0);
        const int descriptors = zolt_test::ProcessFdCount();
        const int threads = zolt_test::ProcessThreadCount();
        for (int i = 0; i < 100; ++i) {
            IRadarDevice* device = freshDevice ? ZOLT_Interface_RadarDevice_LibUSB_Create() : handle;
            ASSERT_EQ(ZOLT_Interface_RadarDevice_LibUSB_Open(device, -1, -1, kVid, kPid, 2, 1, 1, 150), 0) << i;
            EXPECT_EQ(device->IsConnected(), 0);
            if (freshDevice) ZOLT_Interface_RadarDevice_LibUSB_Destroy(device);
        }
        EXPECT_EQ(zolt_test::ProcessFdCount(), descriptors) << freshDevice;
        EXPECT_LE(zolt_test::ProcessThreadCount(), threads) << freshDevice;
        ZOLT_Interface_RadarDevice_LibUSB_Close(handle);
        ZOLT_Interface_RadarDevice_LibUSB_Destroy(handle);  // ends the context (LeakSanitizer checks the rest)
    }
}

TEST(LibUSBReal, ControlOpenFailsWithItsText) {
    if (!OwnWalk(kVid, kPid).empty()) GTEST_SKIP() << "a board is plugged in";
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    gRadarParameter.fileReplayMode = 0;
    gRadarParameter.chipConfigInfo.sourceType = RADAR_CONTROL_DEVICE_LIBUSB;
    CBaseStringA error;
    EXPECT_EQ(ZOLT_Interface_RadarCtrl_OpenDevice(&error), 0);
    EXPECT_STREQ(error.GetString(), "LibUSB Open Failed");
    ZOLT_Interface_RadarCtrl_CloseDevice();
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

TEST(LibUSBExports, NullAndForeignHandlesAreNeutral) {
    EXPECT_EQ(ZOLT_Interface_RadarDevice_LibUSB_GetDeviceCount(nullptr, kVid, kPid, nullptr), 0);
    EXPECT_EQ(ZOLT_Interface_RadarDevice_LibUSB_Open(nullptr, -1, -1, kVid, kPid, 2, 0, 0, 150), 0);
    ZOLT_Interface_RadarDevice_LibUSB_Close(nullptr);
    ZOLT_Interface_RadarDevice_LibUSB_Destroy(nullptr);
    // A device of another kind is no libusb handle: nothing happens to it.
    IRadarDevice* serial = RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_SERIAL);
    EXPECT_EQ(ZOLT_Interface_RadarDevice_LibUSB_Open(serial, -1, -1, kVid, kPid, 2, 0, 0, 150), 0);
    ZOLT_Interface_RadarDevice_LibUSB_Destroy(serial);
    EXPECT_EQ(RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_SERIAL), serial);
}

// The default handle is the control object's member: destroying it through the export would
// delete it a second time when the library unloads.
TEST(LibUSBExports, DestroyLeavesTheControlObjectsDevice) {
    IRadarDevice* own = ZOLT_Interface_RadarDevice_LibUSB_GetDefault();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own, RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_LIBUSB));
    EXPECT_NE(dynamic_cast<CRadarDevice_LibUSB*>(own), nullptr);
    ZOLT_Interface_RadarDevice_LibUSB_Destroy(own);
    EXPECT_EQ(own->GetReadBlockBufferSize(), 266240);  // still alive
    EXPECT_EQ(ZOLT_Interface_RadarDevice_LibUSB_GetDefault(), own);
}

// A device made by the host opens the fake board like the control object's does.
TEST(LibUSBExports, CreatedDeviceOpensAndCloses) {
    zolt_test::FakeUsbBus bus;
    zolt_test::FakeUsbBus::DeviceSpec spec;
    spec.bus = 1;
    spec.port = 3;
    bus.AddDevice(spec);
    spec.port = 4;
    bus.AddDevice(spec);
    IRadarDevice* handle = ZOLT_Interface_RadarDevice_LibUSB_Create();
    CPtrArrayCtrl items;
    EXPECT_EQ(ZOLT_Interface_RadarDevice_LibUSB_GetDeviceCount(handle, kVid, kPid, &items), 2);
    ASSERT_EQ(items.GetCount(), 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(items.GetAt(0)), uint64_t{3} << 32 | 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(items.GetAt(1)), uint64_t{4} << 32 | 1);
    EXPECT_EQ(ZOLT_Interface_RadarDevice_LibUSB_Open(handle, 1, 4, kVid, kPid, 2, 0, 0, 150), 1);
    EXPECT_EQ(handle->IsConnected(), 1);
    EXPECT_EQ(bus.OpenHandles(), 1);
    ZOLT_Interface_RadarDevice_LibUSB_Close(handle);
    EXPECT_EQ(bus.OpenHandles(), 0);
    ZOLT_Interface_RadarDevice_LibUSB_Destroy(handle);
}

}  // namespace
