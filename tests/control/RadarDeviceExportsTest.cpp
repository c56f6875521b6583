// The exported device interface as a host uses it: neutral results for null handles and handles
// of another class, the control object's devices as defaults (never deleted from outside), the
// protocol forwarders sending exactly what the protocol's own methods send, and the current
// device for every source type.
#include "dataprocess/control/RadarDeviceExports.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlDeviceExports.h"
#include "dataprocess/acquisition/devices/CRadarDevice_Serial.h"
#include "dataprocess/acquisition/devices/CRadarDevice_USBAdapter.h"
#include "dataprocess/control/RadarDeviceDevKX4Exports.h"
#include "dataprocess/control/RadarDeviceFileExports.h"
#include "dataprocess/control/RadarDeviceLibUSBExports.h"
#include "dataprocess/acquisition/devices/RadarDeviceProtocolExports.h"
#include "dataprocess/control/RadarDeviceSerialExports.h"
#include "dataprocess/control/RadarDeviceUSBAdapterExports.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardPty.h"

using namespace zolt_test;

namespace {

// Wraps one exported call as a function from handle to long, so that a single loop can check
// exports with different signatures. Exports without a return value are wrapped with the comma
// operator to give 0L; for them the check is that the call returns at all.
struct NeutralCase {
    const char* name;
    std::function<long(IRadarDevice*)> call;
    long expected;
};

// The device functions that every handle offers, each with the value expected for a null handle.
// Most expect 0, but the two register-count functions expect 1. The arguments are plausible ones,
// so a neutral result comes from the handle and not from a bad argument.
std::vector<NeutralCase> SlotCases() {
    // Static storage lets the lambdas use these buffers without capturing them and keeps the
    // buffers alive after the table is returned.
    static uint8_t buf[16];
    static uint32_t words[4];
    static CBaseStringA text;
    return {
        {"IsConnected", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_IsConnected(h); }, 0},
        {"Start", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Start(h), 0L; }, 0},
        {"Stop", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Stop(h), 0L; }, 0},
        {"StartCmdMode", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_StartCmdMode(h, 3, 10); }, 0},
        {"StopCmdMode", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_StopCmdMode(h); }, 0},
        {"CleanCmdBuffer", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_CleanCmdBuffer(h, 1), 0L; }, 0},
        {"GetReadBlockBufferSize", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_GetReadBlockBufferSize(h); },
         0},
        {"ReadData", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_ReadData(h, buf, 16, 10, 0); }, 0},
        {"CancelRead", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_CancelRead(h), 0L; }, 0},
        {"GetRegisterItemReadMaxCount",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_GetRegisterItemReadMaxCount(h, 1, 1); }, 1},
        {"GetRegisterItemWriteMaxCount",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_GetRegisterItemWriteMaxCount(h, 1, 1); }, 1},
        {"ReadRegisterItem",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_ReadRegisterItem(h, 1, 1, 0x40, 1, words); }, 0},
        {"WriteRegisterItem",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_WriteRegisterItem(h, 1, 1, 0x40, 1, 2); }, 0},
        {"WriteRegisterItem_NoCheckAck",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_WriteRegisterItem_NoCheckAck(h, 1, 1, 0x40, 1, 2); },
         0},
        {"ReadRegisterItemList",
         [](IRadarDevice* h) {
             // The four-element array serves as two lists of two: the first half holds the
             // addresses, the second half the values. The other list calls in this table split it
             // the same way.
             return ZOLT_Interface_RadarDevice_ReadRegisterItemList(h, 1, 1, 0x40, words, words + 2, 2);
         },
         0},
        {"WriteRegisterItemList",
         [](IRadarDevice* h) {
             return ZOLT_Interface_RadarDevice_WriteRegisterItemList(h, 1, 1, 0x40, words, words + 2, 2);
         },
         0},
        {"WriteRegisterItemList_NoCheckAck",
         [](IRadarDevice* h) {
             return ZOLT_Interface_RadarDevice_WriteRegisterItemList_NoCheckAck(h, 1, 1, 0x40, words, words + 2, 2);
         },
         0},
        {"ReadFPGARegisterItem",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_ReadFPGARegisterItem(h, 1, 0x3A, 1, words); }, 0},
        {"ReadFPGARegisterItemList",
         [](IRadarDevice* h) {
             return ZOLT_Interface_RadarDevice_ReadFPGARegisterItemList(h, 1, 0x3A, words, words + 2, 2);
         },
         0},
        {"WriteFPGARegisterItem",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_WriteFPGARegisterItem(h, 1, 0x3A, 1, 2); }, 0},
        {"WriteFPGARegisterItemList",
         [](IRadarDevice* h) {
             return ZOLT_Interface_RadarDevice_WriteFPGARegisterItemList(h, 1, 0x3A, words, words + 2, 2);
         },
         0},
        {"GetVersion",
         [](IRadarDevice* h) {
             // GetVersion returns nothing, so the wrapper turns its effect on the text into a
             // number: 0 if the marker survived, 1 if the text was changed.
             text.Set("kept");
             ZOLT_Interface_RadarDevice_GetVersion(h, &text);
             return text.Equal("kept") ? 0L : 1L;
         },
         0},
        {"GetSerialNumber",
         [](IRadarDevice* h) {
             // The marker is set again so that this result does not depend on what the GetVersion
             // case did to the shared text.
             text.Set("kept");
             ZOLT_Interface_RadarDevice_GetSerialNumber(h, &text);
             return text.Equal("kept") ? 0L : 1L;
         },
         0},
        {"ReadCmdData", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_ReadCmdData(h, buf, 16, 10, 0); }, 0},
        {"WriteCmdData", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_WriteCmdData(h, buf, 16, 10); }, 0},
        {"ResetCmdInputBuffer",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_ResetCmdInputBuffer(h, 1), 0L; }, 0},
    };
}

// Family and protocol functions: a null handle and a handle of another class alike.
std::vector<NeutralCase> CastCases() {
    // Static for the same reason as in SlotCases: the lambdas capture nothing and outlive this
    // call.
    static uint16_t ids[2] = {1, 2};
    static uint32_t values[2];
    // 76 entries are the 72 and 4 that the long-chain calls below pass as two adjacent blocks,
    // regs and regs + 72.
    static uint16_t regs[76];
    static uint8_t payload[4];
    return {
        {"Serial_OpenByPortNum",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Serial_OpenByPortNum(h, 7, 256000, 3, 0, 0, 10); },
         0},
        {"Serial_OpenByPortName",
         [](IRadarDevice* h) {
             return ZOLT_Interface_RadarDevice_Serial_OpenByPortName(h, "COM7", 256000, 3, 0, 0, 10);
         },
         0},
        {"Serial_Close", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Serial_Close(h), 0L; }, 0},
        {"Serial_Destroy", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Serial_Destroy(h), 0L; }, 0},
        {"USBAdapter_Open", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_USBAdapter_Open(h, 500000); }, 0},
        {"USBAdapter_Close", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_USBAdapter_Close(h), 0L; }, 0},
        {"USBAdapter_Destroy", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_USBAdapter_Destroy(h), 0L; },
         0},
        {"Protocol_GetProtocolVersion",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_GetProtocolVersion(h); }, 0},
        {"Protocol_GetWriteBufferMaxSize",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(h); }, 64},
        {"Protocol_SetDataTransferMode",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetDataTransferMode(h); }, 0},
        {"Protocol_SetMTTMode", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetMTTMode(h); }, 0},
        {"Protocol_SetVitalSignMode",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetVitalSignMode(h); }, 0},
        {"Protocol_SetGRMode", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetGRMode(h); }, 0},
        {"Protocol_SetABDMode", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetABDMode(h); }, 0},
        {"Protocol_SendCommand",
         [](IRadarDevice* h) {
             // The two command functions return a status code, so their neutral value is 0xA006
             // (40966 as a long) where the other protocol calls give 0. The cast gives the lambda
             // the long that NeutralCase holds.
             return static_cast<long>(
                 ZOLT_Interface_RadarDevice_Protocol_SendCommand(h, 0x12, payload, 4, nullptr, 0, 10));
         },
         0xA006},
        {"Protocol_SendCommand_NoCheckAck",
         [](IRadarDevice* h) {
             return static_cast<long>(ZOLT_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(h, 0x12, payload, 4));
         },
         0xA006},
        {"Protocol_SetParameter",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetParameter(h, 0x12, 2, ids, values, 10); },
         0},
        {"Protocol_GetParameter",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_GetParameter(h, 0x13, 2, ids, values, 10); },
         0},
        {"Protocol_SetInterfaceType",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetInterfaceType(h, 1, 2, 3); }, 0},
        {"Protocol_SetDSRate", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetDSRate(h, 2); }, 0},
        {"Protocol_EnableMCUDataWrapper",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_EnableMCUDataWrapper(h, 1); }, 0},
        {"Protocol_SetChipInfo",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetChipInfo(h, 2, regs); }, 0},
        {"Protocol_SetRegisterBitType",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetRegisterBitType(h, 1); }, 0},
        {"Protocol_SetCascadingMode",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetCascadingMode(h, 1, 1, 2); }, 0},
        {"Protocol_WriteOstrelRegister_LongChainMode",
         [](IRadarDevice* h) {
             // The second block starts right after the first: entries 0 to 71, then 72 to 75,
             // which is the whole array.
             return ZOLT_Interface_RadarDevice_Protocol_WriteOstrelRegister_LongChainMode(h, 1, regs, 72, regs + 72, 4);
         },
         0},
        {"Protocol_ReadOstrelRegister_LongChainMode",
         [](IRadarDevice* h) {
             return ZOLT_Interface_RadarDevice_Protocol_ReadOstrelRegister_LongChainMode(h, 1, regs, 72, regs + 72, 4);
         },
         0},
        {"Protocol_SetOstrel_TxRotation",
         [](IRadarDevice* h) {
             // Nine arguments follow the handle; their values do not matter here, since the call
             // has to stop at the handle.
             return ZOLT_Interface_RadarDevice_Protocol_SetOstrel_TxRotation(h, 1, 2, 3, 4, 5, 6, 7, 8, 9);
         },
         0},
    };
}

// Runs both tables with a null handle. The checks are non-fatal, so one run reports every function
// that fails, by name.
TEST(RadarDeviceExports, NullHandlesGiveNeutralValues) {
    for (const NeutralCase& c : SlotCases()) EXPECT_EQ(c.call(nullptr), c.expected) << c.name;
    for (const NeutralCase& c : CastCases()) EXPECT_EQ(c.call(nullptr), c.expected) << c.name;
}

// Repeats the CastCases table with valid handles of the wrong class. The expected values are those
// of a null handle, so a failed class check and a null handle must end in the same result.
TEST(RadarDeviceExports, OtherClassesAreNullHandlesToFamilyAndProtocolFunctions) {
    // The file device carries no protocol and is no serial or adapter device.
    IRadarDevice* file = ZOLT_Interface_RadarDevice_File_GetDefault();
    // Fatal, because a null pointer would satisfy every neutral value below and the test would
    // pass without trying another class.
    ASSERT_NE(file, nullptr);
    // Created for this test instead of taking the control object's adapter, and not opened.
    IRadarDevice* adapter = ZOLT_Interface_RadarDevice_USBAdapter_Create();
    for (const NeutralCase& c : CastCases()) {
        const std::string name = c.name;
        EXPECT_EQ(c.call(file), c.expected) << name;
        // rfind(prefix, 0) looks at position 0 alone, so this skips names that begin with
        // "USBAdapter_". For those functions the adapter is the right class: USBAdapter_Destroy
        // would delete it in the middle of the loop and the protocol cases after it would use a
        // freed object. The Serial and Protocol functions must refuse it like the file device.
        if (name.rfind("USBAdapter_", 0) != 0) { EXPECT_EQ(c.call(adapter), c.expected) << name; }
    }
    // The adapter survived Serial_Destroy in the loop, so it is deleted here once by its own
    // family.
    ZOLT_Interface_RadarDevice_USBAdapter_Destroy(adapter);
}

// Checks the ownership rule of the four families that have create and destroy functions: Destroy
// leaves the control object's device alone, and deletes a created device only when the family
// matches.
TEST(RadarDeviceExports, DefaultsAreNeverDestroyedCreatedOnesAre) {
    // Function pointers let one loop body run over every family. The row is the index under which
    // the control object holds that family's device.
    struct Family {
        const char* name;
        IRadarDevice* (*getDefault)();
        IRadarDevice* (*create)();
        void (*destroy)(IRadarDevice*);
        int row;
    };
    const Family families[] = {
        {"Serial", &ZOLT_Interface_RadarDevice_Serial_GetDefault, &ZOLT_Interface_RadarDevice_Serial_Create,
         &ZOLT_Interface_RadarDevice_Serial_Destroy, RADAR_CONTROL_DEVICE_SERIAL},
        {"USBAdapter", &ZOLT_Interface_RadarDevice_USBAdapter_GetDefault, &ZOLT_Interface_RadarDevice_USBAdapter_Create,
         &ZOLT_Interface_RadarDevice_USBAdapter_Destroy, RADAR_CONTROL_DEVICE_USBADAPTER},
        {"LibUSB", &ZOLT_Interface_RadarDevice_LibUSB_GetDefault, &ZOLT_Interface_RadarDevice_LibUSB_Create,
         &ZOLT_Interface_RadarDevice_LibUSB_Destroy, RADAR_CONTROL_DEVICE_LIBUSB},
        {"DevKX4", &ZOLT_Interface_RadarDevice_DevKX4_GetDefault, &ZOLT_Interface_RadarDevice_DevKX4_Create,
         &ZOLT_Interface_RadarDevice_DevKX4_Destroy, RADAR_CONTROL_DEVICE_DEVKX4},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        IRadarDevice* member = f.getDefault();
        ASSERT_NE(member, nullptr);
        // The default is the control object's own instance, not a copy, so whoever deletes it
        // takes it away from the control object as well.
        EXPECT_EQ(member, RadarControl_Get()->GetDevice(f.row));
        // Every family's Destroy over every default: a deleted member would be used after free
        // below and freed twice when the library unloads.
        for (const Family& g : families) g.destroy(g.getDefault());
        // Once more with the family under test, directly before the checks that the pointer is
        // unchanged and the object still answers.
        f.destroy(member);
        EXPECT_EQ(f.getDefault(), member);
        // A virtual call reads the object itself, so a deleted device can show here even though
        // the pointer still compares equal.
        EXPECT_EQ(member->IsConnected(), 0);
        // A created device is deleted by its own family only (a leak or a double free shows under
        // the sanitizers).
        IRadarDevice* own = f.create();
        ASSERT_NE(own, nullptr);
        // Create has to return a new object: if it returned the default, the caller would not own
        // it and the Destroy below would be ignored.
        EXPECT_NE(own, member);
        // Comparing addresses picks out the three other families. Each of their Destroy functions
        // gets a device that is not theirs and has to ignore it.
        for (const Family& g : families)
            if (&g != &f) g.destroy(own);
        // Must run before the matching Destroy, after which own is a dangling pointer.
        EXPECT_EQ(own->IsConnected(), 0);
        f.destroy(own);
    }
}

// Checks how the current device is chosen. With replay off, source types 1 to 6 each select one
// device, and values outside that range, such as 0, 7 and -1, give null. With replay on the file
// device is returned whatever the source type, so even 9 gives a device.
TEST(RadarDeviceExports, GetDefaultFollowsSourceTypeAndReplay) {
    CRadarControl* control = RadarControl_Get();
    struct Case {
        int sourceType;
        int replay;
        IRadarDevice* expected;
    };
    // The expected pointers are fetched from the control object when the table is built, so the
    // comparison is by identity and not by class.
    const Case cases[] = {
        {0, 0, nullptr},
        {1, 0, control->GetDevice(RADAR_CONTROL_DEVICE_SERIAL)},
        {2, 0, control->GetDevice(RADAR_CONTROL_DEVICE_LIBUSB)},
        {3, 0, control->GetDevice(RADAR_CONTROL_DEVICE_DEVKX2)},
        {4, 0, control->GetDevice(RADAR_CONTROL_DEVICE_DEVKX4)},
        {5, 0, control->GetDevice(RADAR_CONTROL_DEVICE_USBADAPTER)},
        {6, 0, control->GetDevice(RADAR_CONTROL_DEVICE_NETCLIENT)},
        {7, 0, nullptr},
        {-1, 0, nullptr},
        {1, 1, control->GetDevice(RADAR_CONTROL_DEVICE_FILE)},
        {5, 1, control->GetDevice(RADAR_CONTROL_DEVICE_FILE)},
        {9, 1, control->GetDevice(RADAR_CONTROL_DEVICE_FILE)},
    };
    for (const Case& c : cases) {
        // Both globals are written before the call because the export works out the device from
        // their current values.
        gRadarParameter.chipConfigInfo.sourceType = c.sourceType;
        gRadarParameter.fileReplayMode = c.replay;
        EXPECT_EQ(ZOLT_Interface_RadarDevice_GetDefault(), c.expected)
            << "source type " << c.sourceType << ", replay " << c.replay;
    }
    // The type 5 row compares two pointers and would also hold if both were null. These two checks
    // establish that the adapter device exists and that the object in that row really has the
    // adapter class.
    EXPECT_NE(control->GetDevice(RADAR_CONTROL_DEVICE_USBADAPTER), nullptr);
    EXPECT_NE(dynamic_cast<CRadarDevice_USBAdapter*>(control->GetDevice(RADAR_CONTROL_DEVICE_USBADAPTER)), nullptr);
    // These tests have no fixture to clean up after them; the last row left source type 9 and
    // replay mode 1 in the shared record.
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

// What the board received, command by command.
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> Received(const SimulatedBoard& board) {
    // Keeps the command id and payload of each frame, in order of arrival. Pairs and vectors
    // already compare by value, so two recordings can be checked with a single ==.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> frames;
    for (const SimulatedBoard::Frame& f : board.Frames()) frames.emplace_back(f.commandId, f.payload);
    return frames;
}

// The same operation reached in two ways: through the exported function with a device handle, and
// directly on the protocol class. Both give a long so that the results can be compared.
struct ForwarderCase {
    const char* name;
    std::function<long(IRadarDevice*)> viaExport;
    std::function<long(CRadarProtocolDevice*)> viaMethod;
};

// Runs every forwarder against one simulated serial board, first through the export and then
// through the method, and compares the return values and the frames the board received. Sharing
// one open device keeps the connection settings equal on both sides. Each export is then called
// with two devices that have no protocol, where it must give its neutral value.
TEST(RadarDeviceExports, ProtocolForwardersSendWhatTheMethodsSend) {
    // The tables and buffers are static so that the lambdas can use them without a capture.
    static const uint16_t ids[2] = {0x10, 0x11};
    static const uint32_t values[2] = {7, 8};
    static uint32_t got[2];
    static const uint16_t chips[4] = {0x40, 0x41, 0, 0};
    // Left non-const because it is filled below and is also handed to the read call. Its 76
    // entries are a block of 72 followed by a block of 4.
    static uint16_t ostrel[76];
    static const uint8_t payload[4] = {1, 2, 3, 4};
    // The two lambdas of a row have to pass the same arguments; a difference between them would
    // look like a forwarding error.
    const ForwarderCase cases[] = {
        {"GetProtocolVersion", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_GetProtocolVersion(h); },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->GetProtocolVersion()); }},
        {"GetWriteBufferMaxSize",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(h); },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->GetWriteBufferMaxSize()); }},
        {"SetDataTransferMode",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetDataTransferMode(h); },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->SetDataTransferMode()); }},
        {"SetMTTMode", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetMTTMode(h); },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->SetMTTMode()); }},
        {"SetVitalSignMode", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetVitalSignMode(h); },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->SetVitalSignMode()); }},
        {"SetGRMode", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetGRMode(h); },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->SetGRMode()); }},
        {"SetABDMode", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetABDMode(h); },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->SetABDMode()); }},
        {"SendCommand",
         [](IRadarDevice* h) {
             return static_cast<long>(
                 ZOLT_Interface_RadarDevice_Protocol_SendCommand(h, 0x33, payload, 4, nullptr, 0, 500));
         },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->SendCommand(0x33, payload, 4, nullptr, 0, 500)); }},
        {"SendCommand_NoCheckAck",
         [](IRadarDevice* h) {
             return static_cast<long>(ZOLT_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(h, 0x34, payload, 4));
         },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->SendCommand_NoCheckAck(0x34, payload, 4)); }},
        {"SetParameter",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetParameter(h, 0x12, 2, ids, values, 500); },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->SetParameter(0x12, 2, ids, values, 500)); }},
        {"GetParameter",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_GetParameter(h, 0x13, 2, ids, got, 500); },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->GetParameter(0x13, 2, ids, got, 500)); }},
        {"SetInterfaceType",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetInterfaceType(h, 1, 2, 1); },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->SetInterfaceType(1, 2, 1)); }},
        {"SetDSRate", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetDSRate(h, 4); },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->SetDSRate(4)); }},
        {"EnableMCUDataWrapper",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_EnableMCUDataWrapper(h, 1); },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->EnableMCUDataWrapper(1)); }},
        {"SetChipInfo", [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetChipInfo(h, 2, chips); },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->SetChipInfo(2, chips)); }},
        {"SetRegisterBitType",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetRegisterBitType(h, 2); },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->SetRegisterBitType(2)); }},
        {"SetCascadingMode",
         [](IRadarDevice* h) { return ZOLT_Interface_RadarDevice_Protocol_SetCascadingMode(h, 2, 1, 4); },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->SetCascadingMode(2, 1, 4)); }},
        {"WriteOstrelRegister_LongChainMode",
         [](IRadarDevice* h) {
             // Passes the two blocks as ostrel and ostrel + 72, the same split as in the method
             // call beside it.
             return ZOLT_Interface_RadarDevice_Protocol_WriteOstrelRegister_LongChainMode(h, 1, ostrel, 72, ostrel + 72,
                                                                                         4);
         },
         [](CRadarProtocolDevice* p) {
             return static_cast<long>(p->WriteOstrelRegister_LongChainMode(1, ostrel, 72, ostrel + 72, 4));
         }},
        {"ReadOstrelRegister_LongChainMode",
         [](IRadarDevice* h) {
             // Uses the buffer of the write case above. That case comes first in the table, so
             // both of its sends have gone out with the original pattern before a read is handed
             // the buffer.
             return ZOLT_Interface_RadarDevice_Protocol_ReadOstrelRegister_LongChainMode(h, 1, ostrel, 72, ostrel + 72,
                                                                                        4);
         },
         [](CRadarProtocolDevice* p) {
             return static_cast<long>(p->ReadOstrelRegister_LongChainMode(1, ostrel, 72, ostrel + 72, 4));
         }},
        {"SetOstrel_TxRotation",
         [](IRadarDevice* h) {
             // The last six values are all different, so a forwarder that mixed up two of them
             // would call the method with other arguments than the direct call does.
             return ZOLT_Interface_RadarDevice_Protocol_SetOstrel_TxRotation(h, 1, 1, 32, 10, 20, 30, 40, 50, 60);
         },
         [](CRadarProtocolDevice* p) { return static_cast<long>(p->SetOstrel_TxRotation(1, 1, 32, 10, 20, 30, 40, 50, 60)); }},
    };
    // The pointer difference is the element's index, so each entry gets its own value: entry 0 is
    // 0x100, entry 71 is 0x147, and the second block runs from 0x148 to 0x14B. A shifted or
    // swapped block therefore changes the data. Filling the array after the table is built is
    // fine, because the lambdas read it when they are called.
    for (uint16_t& r : ostrel) r = static_cast<uint16_t>(&r - ostrel + 0x100);

    SimulatedBoard board;
    // Puts the board behind port 7, the COM7 opened below. It has to exist before the open and
    // stay alive until the handle is closed.
    SimulatedBoardPty pty(&board, 7);
    // A created device, not the control object's default, so opening it leaves no state behind for
    // other tests.
    IRadarDevice* handle = ZOLT_Interface_RadarDevice_Serial_Create();
    // Fatal, since without a connection neither path would reach the board and two empty
    // recordings would compare equal.
    ASSERT_EQ(ZOLT_Interface_RadarDevice_Serial_OpenByPortName(handle, "COM7", 256000, 3, 1, 1, 150), 1);
    // The cast gives the same object seen as its protocol class, so the export and the method
    // share one connection and one protocol state.
    auto* protocol = dynamic_cast<CRadarProtocolDevice*>(handle);
    ASSERT_NE(protocol, nullptr);
    // Stands for a device class without the protocol; it is not opened.
    IRadarDevice* adapter = ZOLT_Interface_RadarDevice_USBAdapter_Create();
    for (const ForwarderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Frames from the open or from the previous case would otherwise count as sent by this
        // export.
        board.ClearFrames();
        // Replies a send without check leaves behind are drained before the next exchange.
        const long exported = c.viaExport(handle);
        handle->ResetCmdInputBuffer(30);
        // Copied out now, because the board's record is cleared before the method runs.
        const auto sentByExport = Received(board);
        board.ClearFrames();
        const long method = c.viaMethod(protocol);
        // Drains after the method call too, so that a late reply is not taken for the answer to
        // the next case's command.
        handle->ResetCmdInputBuffer(30);
        EXPECT_EQ(exported, method);
        // Equal means the same number of frames in the same order with the same ids and payloads.
        // For an operation that sends nothing, both lists are empty and the return value is what
        // is left to compare.
        EXPECT_EQ(sentByExport, Received(board));
        // Devices without the protocol: the null handle's values.
        const long neutral = std::string(c.name) == "GetWriteBufferMaxSize" ? 64
                             : std::string(c.name).rfind("SendCommand", 0) == 0 ? 0xA006
                                                                                : 0;
        // The expected value follows the name: 64 for GetWriteBufferMaxSize, 0xA006 for the two
        // names that begin with "SendCommand", and 0 for the rest. These match the values in
        // CastCases.
        EXPECT_EQ(c.viaExport(adapter), neutral);
        EXPECT_EQ(c.viaExport(ZOLT_Interface_RadarDevice_File_GetDefault()), neutral);
    }
    // The port is closed before the device is deleted, while the board at the other end still
    // exists; board and pty are locals and go when the test returns.
    ZOLT_Interface_RadarDevice_Serial_Close(handle);
    ZOLT_Interface_RadarDevice_Serial_Destroy(handle);
    ZOLT_Interface_RadarDevice_USBAdapter_Destroy(adapter);
}

}  // namespace
