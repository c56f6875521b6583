// The Cypress USB access layer on the fake bus: packet sizes (with the SuperSpeed companion and
// endpoint 0's two forms), the current endpoints, open by index among the Cypress devices, speed
// flags, an unreadable configuration, overlapped reads and their abort.
#include <gtest/gtest.h>

#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/acquisition/devices/CCyDriverDevice_internal.h"
#include "tests/support/FakeUsbBus.h"
#include "tests/support/PipelineTestKit.h"

namespace {

using zolt_test::FakeUsbBus;
using zolt_test::TraceRecorder;

// Builds a device with one configuration, one interface and one setting that holds the endpoints
// in the given order, which decides the current ones. The vendor id is the one CCyDriverDevice
// counts, so Open(0) finds the first such device. Tests that need another speed or an unreadable
// configuration change the returned spec before AddDevice.
FakeUsbBus::DeviceSpec Cypress(uint16_t productId, std::vector<FakeUsbBus::Endpoint> endpoints,
                               uint16_t bcdUSB = 0x0200) {
    FakeUsbBus::DeviceSpec spec;
    spec.vendorId = 0x04B4;
    spec.productId = productId;
    spec.bcdUSB = bcdUSB;
    FakeUsbBus::InterfaceSetting setting;
    setting.endpoints = std::move(endpoints);
    FakeUsbBus::Configuration config;
    config.interfaces = {{setting}};
    spec.configurations = {config};
    return spec;
}

// Bit 7 of the address gives the direction, as in USB descriptors: 0x81 is endpoint 1 IN, 0x01
// endpoint 1 OUT.
FakeUsbBus::Endpoint Ep(uint8_t address, uint8_t type, uint16_t size = 512) {
    return FakeUsbBus::Endpoint{address, type, size, 0};
}

TEST(CyUSBPacketSize, FromTheDescriptorFields) {
    // Bits 0-10 hold the packet size, bits 11-12 the extra transactions per microframe. 0x1400 is
    // 0x0400 with 2 in those bits: 1024 * (1 + 2) = 3072.
    struct Case {
        uint16_t wMaxPacketSize;
        int size;
    } cases[] = {{0x0040, 64}, {0x0200, 512}, {0x0400, 1024}, {0x0C00, 2048}, {0x1400, 3072}};
    for (const Case& c : cases) EXPECT_EQ(CCyUSBEndPoint::MaxPacketSizeOf(c.wMaxPacketSize), c.size) << c.wMaxPacketSize;

    // Below USB 3.0 the descriptor's field is the size in bytes; from 0x0300 on it is an exponent,
    // so 9 means 2^9 = 512.
    struct Ep0Case {
        uint16_t bcdUSB;
        uint8_t field;
        int size;
    } ep0[] = {{0x0110, 64, 64}, {0x0110, 8, 8}, {0x0200, 64, 64}, {0x0210, 64, 64}, {0x0300, 9, 512}, {0x0320, 9, 512}};
    for (const Ep0Case& c : ep0)
        EXPECT_EQ(CCyDriverDevice::EndPoint0PacketSize(c.bcdUSB, c.field), c.size) << std::hex << c.bcdUSB;
}

// burst and attributes are raw companion fields that count from zero. With the 1024 bytes of
// 0x0400, burst 3 gives 1024 * (3 + 1) = 4096 for bulk; burst 1 with attributes 2 gives 1024 * 2 *
// 3 = 6144 for isochronous.
struct CompanionCase {
    const char* name;
    uint16_t bcdUSB;
    uint8_t type;
    uint8_t burst;
    uint8_t attributes;
    int size;
};

class CyUSBCompanion : public testing::TestWithParam<CompanionCase> {};

TEST_P(CyUSBCompanion, FoldsIntoThePacketSize) {
    const CompanionCase& c = GetParam();
    FakeUsbBus bus;
    FakeUsbBus::Endpoint in = Ep(0x81, c.type, 0x0400);
    // Set on the USB 2.0 row too, which shows that bcdUSB decides: there the burst of 3 is ignored
    // and the size stays 1024.
    in.companion = true;
    in.maxBurst = c.burst;
    in.companionAttributes = c.attributes;
    FakeUsbBus::DeviceSpec spec = Cypress(0x00F1, {in}, c.bcdUSB);
    spec.maxPacketSize0 = c.bcdUSB >= 0x0300 ? 9 : 64;
    bus.AddDevice(spec);
    CCyDriverDevice device;
    ASSERT_TRUE(device.Open(0));
    ASSERT_EQ(device.Configurations.size(), 1u);
    const auto& endpoints = device.Configurations[0].interfaces[0].endpoints;
    ASSERT_EQ(endpoints.size(), 1u);
    EXPECT_EQ(endpoints[0]->MaxPktSize, c.size);
    EXPECT_EQ(device.ControlEndPt->MaxPktSize, c.bcdUSB >= 0x0300 ? 512 : 64);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CyUSBCompanion,
    testing::Values(CompanionCase{"BulkBurst3", 0x0300, LIBUSB_TRANSFER_TYPE_BULK, 3, 0, 4096},
                    CompanionCase{"IsocBurst1Mult2", 0x0300, LIBUSB_TRANSFER_TYPE_ISOCHRONOUS, 1, 2, 6144},
                    CompanionCase{"IgnoredOnUsb2", 0x0200, LIBUSB_TRANSFER_TYPE_BULK, 3, 0, 1024}),
    [](const testing::TestParamInfo<CompanionCase>& info) { return std::string(info.param.name); });

// Each type and direction has its own current endpoint: 0x82 comes before 0x83 for bulk IN, 0x01
// before 0x04 for bulk OUT. One the board lacks stays null, as interrupt OUT does here, so a user
// must check the pointer.
TEST(CyUSBDevice, CurrentEndpointsAreTheFirstInDescriptorOrder) {
    FakeUsbBus bus;
    const int id = bus.AddDevice(Cypress(0x00F1, {Ep(0x81, LIBUSB_TRANSFER_TYPE_INTERRUPT, 64),
                                                  Ep(0x01, LIBUSB_TRANSFER_TYPE_BULK), Ep(0x82, LIBUSB_TRANSFER_TYPE_BULK),
                                                  Ep(0x83, LIBUSB_TRANSFER_TYPE_BULK), Ep(0x04, LIBUSB_TRANSFER_TYPE_BULK),
                                                  Ep(0x85, LIBUSB_TRANSFER_TYPE_ISOCHRONOUS, 1024)}));
    CCyDriverDevice device;
    ASSERT_TRUE(device.Open(0));
    ASSERT_NE(device.BulkInEndPt, nullptr);
    ASSERT_NE(device.BulkOutEndPt, nullptr);
    EXPECT_EQ(device.BulkInEndPt->Address, 0x82);
    EXPECT_EQ(device.BulkOutEndPt->Address, 0x01);
    ASSERT_NE(device.InterruptInEndPt, nullptr);
    EXPECT_EQ(device.InterruptInEndPt->Address, 0x81);
    ASSERT_NE(device.IsocInEndPt, nullptr);
    EXPECT_EQ(device.IsocInEndPt->Address, 0x85);
    EXPECT_EQ(device.InterruptOutEndPt, nullptr);
    EXPECT_EQ(bus.ClaimedInterface(id), 0);
    device.Close();
    EXPECT_EQ(bus.OpenHandles(), 0);
}

// Index 1 is product 0x1003, the third device added, because the foreign one before it is skipped.
// The loop reopens without Close, so Open has to let go of the device it held, or the handle count
// at the end would not be 0.
TEST(CyUSBDevice, OpensByIndexAmongTheCypressDevicesOnly) {
    FakeUsbBus bus;
    FakeUsbBus::DeviceSpec first = Cypress(0x1001, {Ep(0x81, LIBUSB_TRANSFER_TYPE_BULK)});
    FakeUsbBus::DeviceSpec other = Cypress(0x1002, {Ep(0x81, LIBUSB_TRANSFER_TYPE_BULK)});
    other.vendorId = 0x0483;  // not a Cypress device: not counted
    FakeUsbBus::DeviceSpec second = Cypress(0x1003, {Ep(0x81, LIBUSB_TRANSFER_TYPE_BULK)});
    second.speed = LIBUSB_SPEED_SUPER;
    second.bcdUSB = 0x0300;
    FakeUsbBus::DeviceSpec third = Cypress(0x1004, {Ep(0x81, LIBUSB_TRANSFER_TYPE_BULK)});
    third.speed = LIBUSB_SPEED_FULL;
    for (const auto& spec : {first, other, second, third}) bus.AddDevice(spec);

    CCyDriverDevice device;
    EXPECT_EQ(device.DeviceCount(), 3);
    // high means exactly high speed: the SuperSpeed device sets super alone, and the full-speed
    // one sets neither.
    struct Case {
        uint8_t index;
        uint16_t productId;
        bool high;
        bool super;
    } cases[] = {{0, 0x1001, true, false}, {1, 0x1003, false, true}, {2, 0x1004, false, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(device.Open(c.index)) << int{c.index};
        EXPECT_EQ(device.VendorID, 0x04B4);
        EXPECT_EQ(device.ProductID, c.productId);
        EXPECT_EQ(device.bHighSpeed, c.high);
        EXPECT_EQ(device.bSuperSpeed, c.super);
    }
    // One past the last index. The failed Open also gives up the device left open by the loop's
    // last round.
    EXPECT_FALSE(device.Open(3));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(bus.OpenHandles(), 0);
}

// Open must undo its own work when the configuration can't be read: no handle stays behind. The
// recorder exists before Open so that it catches the error line.
TEST(CyUSBDevice, AnUnreadableConfigurationLeavesItClosed) {
    FakeUsbBus bus;
    FakeUsbBus::DeviceSpec spec = Cypress(0x00F1, {Ep(0x81, LIBUSB_TRANSFER_TYPE_BULK)});
    spec.configurations[0].unreadable = true;
    bus.AddDevice(spec);
    TraceRecorder traces;
    CCyDriverDevice device;
    EXPECT_FALSE(device.Open(0));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_TRUE(traces.Has(DBG_LEVEL_ERROR,
                           "Wrong Device Configuration: Please correct firmware descriptor table\r\n"));
    EXPECT_EQ(bus.OpenHandles(), 0);
}

// Member order matters: id's initializer adds the board to bus, so bus comes first, and device is
// destroyed before the bus it was opened on. in belongs to device; it is endpoint 0x86, as 0x02 is
// an OUT endpoint.
class CyUSBTransfers : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device.Open(0));
        in = device.BulkInEndPt;
        ASSERT_NE(in, nullptr);
    }
    FakeUsbBus bus;
    const int id = bus.AddDevice(Cypress(0x00F1, {Ep(0x02, LIBUSB_TRANSFER_TYPE_BULK), Ep(0x86, LIBUSB_TRANSFER_TYPE_BULK)}));
    CCyDriverDevice device;
    CCyBulkEndPoint* in = nullptr;
};

// BeginTransfer only queues the read, so "pending" is its normal outcome. Each read is waited for
// through its record and ended by FinishTransfer with the same record and context; then the record
// can serve the next read.
TEST_F(CyUSBTransfers, AnOverlappedReadCompletesThroughItsRecord) {
    std::vector<uint8_t> buffer(512, 0);
    tagCY_OVERLAPPED ov;
    tagCY_TRANSFER* context = in->BeginTransfer(buffer.data(), 512, &ov);
    EXPECT_EQ(in->LastError, CCyUSBEndPoint::kErrorIoPending);
    EXPECT_FALSE(in->WaitForTransfer(&ov, 20));
    bus.Complete(0, FakeUsbBus::Status::Short, {1, 2, 3});
    ASSERT_TRUE(in->WaitForTransfer(&ov, 2000));
    // Goes in as the buffer's size and comes out as the bytes received, here 3. A short read still
    // counts as success.
    int length = 512;
    ASSERT_TRUE(in->FinishTransfer(buffer.data(), length, &ov, context));
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 3), (std::vector<uint8_t>{1, 2, 3}));

    // A gone board is told apart from any other failure.
    context = in->BeginTransfer(buffer.data(), 512, &ov);
    // The second read is number 1 although the first has finished: finished reads keep their place
    // in the count.
    bus.Complete(1, FakeUsbBus::Status::Stall);
    ASSERT_TRUE(in->WaitForTransfer(&ov, 2000));
    EXPECT_FALSE(in->FinishTransfer(buffer.data(), length, &ov, context));
    EXPECT_FALSE(in->DeviceLost());
    context = in->BeginTransfer(buffer.data(), 512, &ov);
    // The unplug itself ends the queued read, so the wait succeeds and only FinishTransfer reports
    // the failure.
    bus.Unplug(id);
    ASSERT_TRUE(in->WaitForTransfer(&ov, 2000));
    EXPECT_FALSE(in->FinishTransfer(buffer.data(), length, &ov, context));
    EXPECT_TRUE(in->DeviceLost());
    EXPECT_FALSE(device.IsOnBus());
}

// AbortPipe returns once the reads are back, not merely asked for: the bus count is 0 right after
// it. Each read must still be finished with its own record and context, and gives failure with
// length 0. ov has its full size from the start because growing it would move records already
// handed to BeginTransfer.
TEST_F(CyUSBTransfers, AbortPipeBringsBackEveryPendingRead) {
    constexpr int kReads = 16;
    std::vector<std::vector<uint8_t>> buffers(kReads, std::vector<uint8_t>(1024));
    std::vector<tagCY_OVERLAPPED> ov(kReads);
    std::vector<tagCY_TRANSFER*> contexts;
    for (int i = 0; i < kReads; ++i) contexts.push_back(in->BeginTransfer(buffers[i].data(), 1024, &ov[i]));
    EXPECT_EQ(bus.InFlight(), kReads);
    EXPECT_EQ(in->InFlight(), kReads);
    EXPECT_TRUE(in->AbortPipe());
    EXPECT_EQ(bus.InFlight(), 0);
    for (int i = 0; i < kReads; ++i) {
        EXPECT_EQ(ov[i].done, 1) << i;
        int length = 1024;
        EXPECT_FALSE(in->FinishTransfer(buffers[i].data(), length, &ov[i], contexts[i]));
        EXPECT_EQ(length, 0);
    }
}

// Request code, value and index are set once and serve both calls; Write and Read add direction
// and length. 0x40 is a vendor request to the device, and 0xC0 is the same with bit 7 set for a
// read.
TEST_F(CyUSBTransfers, VendorRequestsCarryTheirSetup) {
    std::vector<FakeUsbBus::ControlSetup> seen;
    bus.SetControlHandler(id, [&](const FakeUsbBus::ControlSetup& setup, uint8_t* data) {
        seen.push_back(setup);
        if (setup.requestType & 0x80) data[0] = 0x5A;
        return static_cast<int>(setup.length);
    });
    CCyControlEndPoint* control = device.ControlEndPt.get();
    control->ReqCode = 0xA3;
    control->Value = 0x1234;
    control->Index = 0x5678;
    uint8_t data[4] = {};
    int length = 4;
    ASSERT_TRUE(control->Write(data, length));
    length = 1;
    ASSERT_TRUE(control->Read(data, length));
    EXPECT_EQ(data[0], 0x5A);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].requestType, 0x40);
    EXPECT_EQ(seen[1].requestType, 0xC0);
    EXPECT_EQ(seen[0].request, 0xA3);
    EXPECT_EQ(seen[0].value, 0x1234);
    EXPECT_EQ(seen[0].index, 0x5678);
    EXPECT_EQ(seen[0].length, 4);
}

}  // namespace
