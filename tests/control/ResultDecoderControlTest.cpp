// The result decoders under the control object: listeners registered through the exported
// families receive the records of the decoder the driver type places under the source, live from
// the simulated serial board and replayed from a recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dataprocess/control/CRadarControl.h"
#include "dataprocess/control/RadarControlRows_internal.h"
#include "dataprocess/control/RadarCtrlExports.h"
#include "dataprocess/control/RadarFilterListenerExports.h"
#include "dataprocess/control/RadarResultListenerExports.h"
#include "dataprocess/acquisition/devices/CRadarDevice_Serial.h"
#include "common/base/DbgOutput.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarResultRecordWriter.h"
#include "tests/support/ResultListenerFakes.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/SimulatedBoardPty.h"

using namespace zolt_test;

namespace {

// The vital-sign export works on the decoder that the current version selects, so one call would
// clear only one of the three; the loop visits each. It leaves the version at 2, so a caller that
// needs another value must set it afterwards.
void DelAllResultListeners() {
    ZOLT_Interface_RadarDataFilter_DelAll_ResultMTT_ObjectDetectListener();
    ZOLT_Interface_RadarDataFilter_DelAll_ResultABD_ABDResultListener();
    ZOLT_Interface_RadarDataFilter_DelAll_ResultGR_GestureRecognizeListener();
    for (int version : {0, 1, 2}) {
        gRadarParameter.vitalSignInfo.version = version;
        ZOLT_Interface_RadarDataFilter_DelAll_ResultVS_VitalSignListener();
    }
}

class ResultDecoderControlTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        Reset();
        RadarControl_Get()->GetSourceFilter()->SetRadarDevice(nullptr);
    }
    // Static and called for every table entry, because one test body plays several stream kinds
    // through the same global control object. The order counts: the run stops before its listeners
    // go, and the parameters are initialised after DelAllResultListeners, which changes the
    // vital-sign version.
    static void Reset() {
        ZOLT_Interface_RadarCtrl_Stop();
        DelAllResultListeners();
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        gRadarParameter.fileReplayMode = 0;
        gRadarParameter.chipConfigInfo.sourceType = 0;
        // Drops the device an earlier live run left in the source filter.
        RadarControl_Get()->GetSourceFilter()->SetRadarDevice(nullptr);
    }
    static tagRADAR_CHIPCONFIG_INFO& Chip() { return gRadarParameter.chipConfigInfo; }
};

// The listeners one run registers (fresh for every run).
struct ResultFakes {
    ObjectListenerFake objects;
    VitalSignListenerFake vitalSign;
    ABDListenerFake abd;
    GestureListenerFake gestures;
};

// One stream kind: the set-up that selects its decoder, the board's bytes, the exported
// registration of a listener, and what that listener must have seen once all bytes arrived.
struct ResultStreamCase {
    const char* name;
    // 10 selects the MTT decoder, 11 the vital-sign ones, 12 ABD and 13 gesture.
    int driver;
    // Matters for driver 11 only: 0 is VS0A, 1 is VS0B, 2 is VS10.
    int vitalSignVersion;
    int mttVersion;
    std::vector<uint8_t> bytes;
    // Call it only after SelectResultDecoder: the vital-sign export registers with the decoder
    // that is selected at that moment.
    std::function<void(ResultFakes&, uint64_t user)> attach;
    std::function<size_t(ResultFakes&)> records;  // records the listener has been told about
    // An ASSERT inside returns from this function only, so the test goes on with the next case.
    std::function<void(ResultFakes&)> check;
};

// Handed over at registration and expected back with the calls.
constexpr uint64_t kUser = 0x5eed;
// Small enough for the narrow fields that carry the index: the status byte goes up to 39, and the
// largest wave sample is 39 * 100 + 3 * 37 + 36 = 4047.
constexpr int kRecords = 40;

// With exact null only the number of phases, the user value and finiteness are checked, as for
// VS0A and VS0B. For VS10 each phase must also match its record: a raw 15708 is 1.5708 rad, about
// 90.0002 degrees.
void ExpectVitalSignPhases(ResultFakes& fakes, const std::vector<VS10Record>* exact) {
    const std::vector<VitalSignListenerFake::Call> calls = fakes.vitalSign.CallsOf('P');
    // Fatal, because i also indexes exact below.
    ASSERT_EQ(calls.size(), static_cast<size_t>(kRecords));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].user, kUser);
        EXPECT_TRUE(std::isfinite(calls[i].c)) << i;
        // VS10 reports its phase in degrees.
        if (exact != nullptr) { EXPECT_NEAR(calls[i].c, (*exact)[i].phase / 10000.0 * 180.0 / M_PI, 1e-9) << i; }
    }
}

// Every result record kind, kRecords records each, garbage and false syncs between some.
std::vector<ResultStreamCase> ResultStreamCases() {
    std::vector<uint8_t> mttV0, mttV1, abdBytes, grBytes;
    RadarResultRecordWriter vsWriter, vs10Writer;
    for (int i = 0; i < kRecords; ++i) {
        // The position (3, 4) has length 5, and the fraction 1/2 turns that into the range of 2.5
        // that the check expects.
        MTTRecordV0 v0;
        v0.frame = static_cast<uint16_t>(i);
        v0.x = 3;
        v0.y = 4;
        v0.numerator = 1;
        v0.denominator = 2;
        const std::vector<uint8_t> a = EncodeMTTRecordV0(v0);
        mttV0.insert(mttV0.end(), a.begin(), a.end());
        // Coordinates are in thousandths: the second object of record 0 is at (-0.3, 0.4), range
        // 0.5. Its y grows by one step per record, so a lost, repeated or swapped record changes
        // the expected range.
        const std::vector<uint8_t> b = EncodeMTTRecordV1({{1000, 2000, 50, 100}, {-300, 400 + i, -20, 100}});
        mttV1.insert(mttV1.end(), b.begin(), b.end());
        ABDRecord record;
        // Within a record all 148 samples differ, so a mixed-up wave or position is noticed.
        // Record 2, for example, runs from 200 to 200 + 3 * 37 + 36 = 347.
        for (int w = 0; w < 4; ++w)
            for (int k = 0; k < 37; ++k) record.waves[w][k] = static_cast<uint16_t>(i * 100 + w * 37 + k);
        record.status = static_cast<uint8_t>(i);
        const std::vector<uint8_t> c = EncodeABDRecord(record);
        abdBytes.insert(abdBytes.end(), c.begin(), c.end());
        // The codes cycle through 1 to 4. Multiples of 0.5 are exact in float, which lets the
        // check compare the values with EXPECT_EQ.
        const std::vector<uint8_t> d = EncodeGestureRecord({static_cast<uint16_t>(1 + i % 4), 0.5f * i});
        grBytes.insert(grBytes.end(), d.begin(), d.end());
    }
    const std::vector<VSRecord> vsRecords = MakeVSRecords(kRecords, 11);
    // Static because the VS10 check uses these records without capturing them, and it runs after
    // this function has returned.
    static const std::vector<VS10Record> vs10Records = MakeVS10Records(kRecords, 12);
    for (int i = 0; i < kRecords; ++i) {
        // True for i = 3, 10, 17, 24, 31 and 38, so the disturbance sits in front of six of the
        // forty records, never at the very start of the stream.
        if (i % 7 == 3) {  // bytes that are no record must not cost one
            vsWriter.AddGarbage(5, static_cast<uint32_t>(i));
            vs10Writer.AddFalseSync();
        }
        vsWriter.AddVS(vsRecords[i]);
        vs10Writer.AddVS10(vs10Records[i]);
    }

    // One function serves all three vital-sign kinds; the version set beforehand decides which
    // decoder gets the listener.
    const auto attachVitalSign = [](ResultFakes& f, uint64_t user) {
        ZOLT_Interface_RadarDataFilter_Add_ResultVS_VitalSignListener(&f.vitalSign, user);
    };
    // Only the 'P' calls count as records; calls of another kind must not end the wait early.
    const auto vitalSignRecords = [](ResultFakes& f) { return f.vitalSign.CallsOf('P').size(); };
    const auto attachObjects = [](ResultFakes& f, uint64_t user) {
        ZOLT_Interface_RadarDataFilter_Add_ResultMTT_ObjectDetectListener(&f.objects, user);
    };
    const auto objectRecords = [](ResultFakes& f) { return f.objects.Calls().size(); };
    // The three numbers after each name are driver, vital-sign version and MTT version. VS0A and
    // VS0B are fed the same bytes and differ only in the version.
    return {
        {"MTT version 0", 10, 0, 0, mttV0, attachObjects, objectRecords,
         [](ResultFakes& f) {
             const auto calls = f.objects.Calls();
             ASSERT_EQ(calls.size(), static_cast<size_t>(kRecords));
             for (size_t i = 0; i < calls.size(); ++i) {
                 // The frame number was written as the loop index, so this checks order as well as
                 // completeness.
                 EXPECT_EQ(calls[i].frame, i);
                 EXPECT_EQ(calls[i].user, kUser);
                 ASSERT_EQ(calls[i].objects.size(), 1u);
                 EXPECT_DOUBLE_EQ(calls[i].objects[0].range, 2.5);
             }
         }},
        {"MTT version 1", 10, 0, 1, mttV1, attachObjects, objectRecords,
         [](ResultFakes& f) {
             const auto calls = f.objects.Calls();
             ASSERT_EQ(calls.size(), static_cast<size_t>(kRecords));
             for (size_t i = 0; i < calls.size(); ++i) {
                 ASSERT_EQ(calls[i].objects.size(), 2u);
                 EXPECT_NEAR(calls[i].objects[0].range, std::hypot(1.0, 2.0), 1e-12);
                 EXPECT_NEAR(calls[i].objects[1].range, std::hypot(-0.3, 0.001 * (400.0 + i)), 1e-12);
             }
         }},
        {"VS0A", 11, 0, 0, vsWriter.Bytes(), attachVitalSign, vitalSignRecords,
         [](ResultFakes& f) { ExpectVitalSignPhases(f, nullptr); }},
        {"VS0B", 11, 1, 0, vsWriter.Bytes(), attachVitalSign, vitalSignRecords,
         [](ResultFakes& f) { ExpectVitalSignPhases(f, nullptr); }},
        {"VS10", 11, 2, 0, vs10Writer.Bytes(), attachVitalSign, vitalSignRecords,
         [](ResultFakes& f) { ExpectVitalSignPhases(f, &vs10Records); }},
        {"ABD", 12, 0, 0, abdBytes,
         [](ResultFakes& f, uint64_t user) { ZOLT_Interface_RadarDataFilter_Add_ResultABD_ABDResultListener(&f.abd, user); },
         [](ResultFakes& f) { return f.abd.CallsOf('H').size(); },
         [](ResultFakes& f) {
             // Each record makes two calls, 'W' with the waves and then 'H' with the status. The
             // wait counts 'H', the later of the two, so after forty of them the waves are there
             // too: 80 calls.
             const auto calls = f.abd.Calls();
             ASSERT_EQ(calls.size(), 2u * kRecords);
             for (int i = 0; i < kRecords; ++i) {
                 const auto& wave = calls[2 * i];
                 const auto& state = calls[2 * i + 1];
                 ASSERT_EQ(wave.kind, 'W');
                 ASSERT_EQ(state.kind, 'H');
                 // Fatal, since sample 36 of this wave is read below.
                 ASSERT_EQ(wave.waves[3].size(), 37u);
                 // The first sample of the first wave and the last of the last one bound the whole
                 // block: 200 and 347 for record 2.
                 EXPECT_EQ(wave.waves[0][0], i * 100);
                 EXPECT_EQ(wave.waves[3][36], i * 100 + 3 * 37 + 36);
                 EXPECT_EQ(state.status, i);
                 EXPECT_EQ(state.user, kUser);
             }
         }},
        {"gesture", 13, 0, 0, grBytes,
         [](ResultFakes& f, uint64_t user) {
             ZOLT_Interface_RadarDataFilter_Add_ResultGR_GestureRecognizeListener(&f.gestures, user);
         },
         [](ResultFakes& f) { return f.gestures.Calls().size(); },
         [](ResultFakes& f) {
             const auto calls = f.gestures.Calls();
             ASSERT_EQ(calls.size(), static_cast<size_t>(kRecords));
             // Sensor codes 1..4 are the library's 3, 4, 2, 1 under the default scale 1.0.
             const int library[] = {3, 4, 2, 1};
             // Record 5, for instance, carries code 1 + 5 % 4 = 2, which must arrive as library[1]
             // = 4 with the value 2.5.
             for (int i = 0; i < kRecords; ++i) {
                 EXPECT_EQ(calls[i].gesture, library[i % 4]);
                 EXPECT_EQ(calls[i].value, 0.5 * i);
                 EXPECT_EQ(calls[i].user, kUser);
             }
         }},
    };
}

// Belongs after Reset and LoadReplay, which both write the parameters, and before attach and the
// start, which depend on them. The recording's configuration text is built from driver and
// vital-sign version only, so the MTT version has to come from here.
void SelectResultDecoder(const ResultStreamCase& c) {
    gRadarParameter.chipConfigInfo.driverType = c.driver;
    gRadarParameter.vitalSignInfo.version = c.vitalSignVersion;
    gRadarParameter.objectDetectInfo.MTT_Version = c.mttVersion;
}

// A recording of bytes in three files (records cross the file boundaries) with the set-up's
// configuration, loaded for replay.
bool LoadReplay(const std::string& folder, const std::vector<uint8_t>& bytes, int driver, int vitalSignVersion) {
    WriteResultRecordFolder(folder, bytes, ResultRecordConfigText(driver, vitalSignVersion), 3);
    // Loaded first, so that the replay settings below are laid over whatever the file brings and
    // cannot be replaced by it.
    if (ZOLT_Interface_RadarCtrl_LoadConfigFromFile((folder + "/FILE_Radar_Config.ini").c_str()) != 1) return false;
    gRadarParameter.fileReplayMode = 1;
    gRadarParameter.dataSaveInfo.compressData = 0;
    // Bounded by the size of the target array: a path that is too long would be cut, not written
    // past the end.
    std::snprintf(gRadarParameter.dataSaveInfo.dataPath, sizeof gRadarParameter.dataSaveInfo.dataPath, "%s",
                  folder.c_str());
    ZOLT_Interface_RadarCtrl_SetReplayFrameSpeed(100);
    return true;
}

TEST_F(ResultDecoderControlTest, BoardRecordsReachTheExportedListenersLive) {
    auto* serial = static_cast<CRadarDevice_Serial*>(RadarControl_Get()->GetDevice(RADAR_CONTROL_DEVICE_SERIAL));
    ASSERT_NE(serial, nullptr);
    for (const ResultStreamCase& c : ResultStreamCases()) {
        SCOPED_TRACE(c.name);
        // The cases share one control object and one serial device, so each starts from the
        // initial parameters without listeners.
        Reset();
        // Reset set this to 0; a run fed by the serial device needs 1.
        Chip().sourceType = 1;
        Chip().MCUDataWrapper = 0;
        SelectResultDecoder(c);
        ResultFakes fakes;
        c.attach(fakes, kUser);

        // The device's start empties the line on the reader thread, which a loaded machine may
        // run well after Start returns: the board sends zeros until the source has read its
        // first bytes (after that purge), then the records.
        SimulatedBoard board;
        // The callback captures by copy, so the flag sits behind a shared pointer for both sides
        // to see the same one. It is atomic because the test sets it while the board's thread
        // reads it.
        auto recordsOn = std::make_shared<std::atomic<bool>>(false);
        auto fillerSent = std::make_shared<uint64_t>(0);  // the board's thread only
        const SimulatedBoard::StreamCallback records = ResultRecordStreamCallback(c.bytes);
        board.SetStreamCallback([=](uint8_t* out, size_t max, uint64_t offset) -> size_t {
            // The offset counts everything sent so far, zeros included. After 48 zeros the first
            // record call comes with offset 48, and the subtraction turns that into byte 0 of the
            // records. fillerSent no longer grows from then on, so the records follow without a
            // gap.
            if (recordsOn->load()) return records(out, max, offset - *fillerSent);
            // Short pieces let the switch to the records take effect soon after the flag is set.
            const size_t n = std::min<size_t>(max, 16);
            std::fill_n(out, n, 0);
            *fillerSent += n;
            return n;
        });
        SimulatedBoardPty pty(&board, 13);
        ASSERT_EQ(serial->OpenSerial(pty.PortName().c_str(), 256000), 1);
        // Created before the start so that the first-read trace waited for below cannot slip past.
        TraceRecorder traces;
        ZOLT_Interface_RadarCtrl_Start();
        pty.SetStreamRate(20000);
        ASSERT_TRUE(WaitUntil([&] { return traces.Count(DBG_LEVEL_INFO, "Read First Data") > 0; }, 20000));
        recordsOn->store(true);
        // Not fatal, so that the stop, the closing of the port and the listener removal follow
        // even after a timeout.
        EXPECT_TRUE(WaitUntil([&] { return c.records(fakes) >= static_cast<size_t>(kRecords); }, 20000));
        ZOLT_Interface_RadarCtrl_Stop();
        serial->CloseSerial();
        // The fakes end with this iteration, so no decoder may keep a pointer to them.
        DelAllResultListeners();
        // Checked after the stop: the counts are compared exactly, so a record delivered too often
        // fails just like a missing one.
        c.check(fakes);
    }
}

// Runs the same table as the live test with the same checks, but the bytes come from files.
TEST_F(ResultDecoderControlTest, RecordedRecordsReachTheExportedListenersOnReplay) {
    char folderTemplate[] = "/tmp/zolt_result_replay_XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string root = folderTemplate;
    int run = 0;
    for (const ResultStreamCase& c : ResultStreamCases()) {
        SCOPED_TRACE(c.name);
        Reset();
        // Each case gets a numbered folder of its own, so no replay can pick up files of the one
        // before.
        ASSERT_TRUE(LoadReplay(root + "/" + std::to_string(++run), c.bytes, c.driver, c.vitalSignVersion));
        // Has to follow LoadReplay, whose configuration file writes parameters too.
        SelectResultDecoder(c);
        ResultFakes fakes;
        c.attach(fakes, kUser);
        ZOLT_Interface_RadarCtrl_Start();
        EXPECT_TRUE(WaitUntil([&] { return c.records(fakes) >= static_cast<size_t>(kRecords); }, 20000));
        ZOLT_Interface_RadarCtrl_Stop();
        DelAllResultListeners();
        c.check(fakes);
    }
    std::filesystem::remove_all(root);
}

// A listener deleted through its family's export before the start hears nothing of the replay;
// the one kept beside it hears every record. The source's raw-data family alike.
TEST_F(ResultDecoderControlTest, DeletedListenersHearNothingOnReplay) {
    // Adds up the lengths of the raw blocks the source hands out. The total is atomic, so callback
    // and test may be on different threads.
    struct SourceBytes : IRadarSourceDataListener {
        void OnRadarSourceDataAvailble(const unsigned char*, int length, uint64_t) override { bytes += length; }
        std::atomic<long long> bytes{0};
    };
    // Keyed by driver type. Driver 11 is left out: deleting a vital-sign listener depends on the
    // version as well and has a test of its own.
    const std::map<int, std::function<void(ResultFakes&)>> detach = {
        {10, [](ResultFakes& f) { ZOLT_Interface_RadarDataFilter_Del_ResultMTT_ObjectDetectListener(&f.objects); }},
        {12, [](ResultFakes& f) { ZOLT_Interface_RadarDataFilter_Del_ResultABD_ABDResultListener(&f.abd); }},
        {13, [](ResultFakes& f) { ZOLT_Interface_RadarDataFilter_Del_ResultGR_GestureRecognizeListener(&f.gestures); }},
    };
    char folderTemplate[] = "/tmp/zolt_result_replay_XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string root = folderTemplate;
    int run = 0;
    for (const ResultStreamCase& c : ResultStreamCases()) {
        const auto remove = detach.find(c.driver);
        // Leaves three cases: MTT version 0, ABD and gesture. MTT version 1 would use the same
        // export again.
        if (remove == detach.end() || c.mttVersion != 0) continue;
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_TRUE(LoadReplay(root + "/" + std::to_string(++run), c.bytes, c.driver, c.vitalSignVersion));
        SelectResultDecoder(c);
        ResultFakes kept, removed;
        // Both listeners get the same user value, so only the pointer tells them apart. The
        // deletion has to take the first one and leave its neighbour in place.
        c.attach(removed, kUser);
        c.attach(kept, kUser);
        remove->second(removed);
        SourceBytes keptSource, removedSource;
        ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(&removedSource, 1);
        ZOLT_Interface_RadarSourceFilter_Add_SourceDataListener(&keptSource, 2);
        ZOLT_Interface_RadarSourceFilter_Del_SourceDataListener(&removedSource);
        ZOLT_Interface_RadarCtrl_Start();
        // The wait is on the kept listener: once it has all records, the stream has gone by, and
        // silence at the removed one means something.
        EXPECT_TRUE(WaitUntil([&] { return c.records(kept) >= static_cast<size_t>(kRecords); }, 20000));
        ZOLT_Interface_RadarCtrl_Stop();
        ZOLT_Interface_RadarSourceFilter_DelAll_SourceDataListener();
        DelAllResultListeners();
        EXPECT_EQ(c.records(removed), 0u);
        // A lower bound: the source must have handed out at least all record bytes.
        EXPECT_GE(keptSource.bytes.load(), static_cast<long long>(c.bytes.size()));
        EXPECT_EQ(removedSource.bytes.load(), 0);
    }
    // Guards against the filter above skipping everything, which would let the test pass without a
    // single replay.
    EXPECT_EQ(run, 3);
    std::filesystem::remove_all(root);
}

// Registration and deletion go to the decoder of the version set at the time of the call; a later
// change of version does not move a listener.
TEST_F(ResultDecoderControlTest, VitalSignListenerStaysWithTheDecoderOfItsRegistration) {
    char folderTemplate[] = "/tmp/zolt_result_replay_XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    RadarResultRecordWriter writer;
    // Two records are enough here, as the test is about who hears them and not about their values.
    writer.AddVS10({150, 15708, 15, 70, 5, 0x12345678});
    writer.AddVS10({151, 15708, 15, 70, 5, 0x12345678});
    ASSERT_TRUE(LoadReplay(folder, writer.Bytes(), 11, 2));

    VitalSignListenerFake first, second;
    ZOLT_Interface_RadarDataFilter_Add_ResultVS_VitalSignListener(&first, 1);  // version 2: VS10
    // From here on the exports address VS0A, although the recording was loaded for VS10.
    gRadarParameter.vitalSignInfo.version = 0;
    ZOLT_Interface_RadarDataFilter_Add_ResultVS_VitalSignListener(&second, 2);  // VS0A
    // Deleting under version 0 reaches VS0A only: VS10 keeps the first listener.
    ZOLT_Interface_RadarDataFilter_Del_ResultVS_VitalSignListener(&first);
    // Still under version 0, so this removes second and leaves first alone.
    ZOLT_Interface_RadarDataFilter_DelAll_ResultVS_VitalSignListener();
    // The start has to select VS10 again, the decoder that fits the recorded bytes and still holds
    // first.
    gRadarParameter.vitalSignInfo.version = 2;
    ZOLT_Interface_RadarCtrl_Start();
    EXPECT_TRUE(WaitUntil([&] { return first.CallsOf('P').size() >= 2; }, 20000));
    ZOLT_Interface_RadarCtrl_Stop();
    // Goes through all three versions, so it also reaches the listener that the deletions above
    // left behind.
    DelAllResultListeners();
    EXPECT_EQ(first.CallsOf('P').size(), 2u);
    EXPECT_EQ(first.CallsOf('P').front().user, 1u);
    // Its decoder was not the one that ran, and it had been removed as well.
    EXPECT_TRUE(second.Calls().empty());
    std::filesystem::remove_all(folder);
}

// The parse-result exports have no decoder in their names: they act on whichever filter the driver
// type selects at the time of the call.
TEST_F(ResultDecoderControlTest, ParseResultListenerStaysWithTheFilterCurrentAtItsRegistration) {
    char folderTemplate[] = "/tmp/zolt_result_replay_XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    std::vector<uint8_t> bytes;
    // Frame numbers 1 to 3 are what the kept listener must be asked about, in that order.
    for (uint16_t frame = 1; frame <= 3; ++frame) {
        MTTRecordV0 record;
        record.frame = frame;
        record.y = 4;
        const std::vector<uint8_t> one = EncodeMTTRecordV0(record);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    ASSERT_TRUE(LoadReplay(folder, bytes, 10, 0));
    gRadarParameter.objectDetectInfo.MTT_Version = 0;

    ParseResultListenerFake kept, moved;
    ZOLT_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&kept, 1);  // ResultMTT
    Chip().driverType = 13;                                                     // the gesture decoder is current
    ZOLT_Interface_RadarDataFilter_Add_RadarDataParseResultListener(&moved, 2);
    // These reach the gesture decoder: ResultMTT keeps its listener.
    ZOLT_Interface_RadarDataFilter_Del_RadarDataParseResultListener(&kept);
    ZOLT_Interface_RadarDataFilter_DelAll_RadarDataParseResultListener();
    // Back to the MTT decoder before the start, because the recording holds MTT records and kept
    // is registered there.
    Chip().driverType = 10;
    ZOLT_Interface_RadarCtrl_Start();
    EXPECT_TRUE(WaitUntil([&] { return kept.AskedFrames().size() >= 3; }, 20000));
    ZOLT_Interface_RadarCtrl_Stop();
    // With driver type 10 current again, this call reaches ResultMTT and removes kept before it
    // goes out of scope.
    ZOLT_Interface_RadarDataFilter_DelAll_RadarDataParseResultListener();
    // Comparing the whole list catches a missing, repeated or reordered frame, which a count alone
    // would not.
    EXPECT_EQ(kept.AskedFrames(), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_TRUE(moved.AskedFrames().empty());
    std::filesystem::remove_all(folder);
}

}  // namespace
