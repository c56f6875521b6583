// The result decoders on 64 KiB blocks next to memcpy of the same blocks (the goal: at least half
// its speed): bytes without a sync byte (the scan alone), each decoder's records with a listener
// that does nothing (the per-record work), and MTT version-1 streams full of false "AA FF"
// headers with the largest count (the time per byte must stay that of the plain scan).
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <vector>

#include "dataprocess/filters/CRadarDataFilter_ResultABD.h"
#include "dataprocess/filters/CRadarDataFilter_ResultGR.h"
#include "dataprocess/filters/CRadarDataFilter_ResultMTT.h"
#include "dataprocess/filters/CRadarDataFilter_ResultVS0A.h"
#include "dataprocess/filters/CRadarDataFilter_ResultVS0B.h"
#include "dataprocess/filters/CRadarDataFilter_ResultVS10.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarResultRecordWriter.h"

namespace {

constexpr size_t kBlock = 64 * 1024;

// Empty callbacks, here and in the three listeners below, keep the listener's own work out of the
// measured time while the decoder still has someone to deliver to.
class NullVitalSign : public IRadarVitalSignListener {
public:
    void OnRadarVitalSignResultPhase(double, double, double, uint64_t) override {}
    void OnRadarVitalSignResultRate(double, double, double, int, int, uint64_t) override {}
    void OnRadarVitalSignResultUpdateWave(int, double*, double*, uint64_t) override {}
};
class NullGesture : public IRadarGestureRecognizeListener {
public:
    void OnRadarGestureRecognizeResult(int, int, double, double, double, double, uint64_t) override {}
};
class NullABD : public IRadarABDResultListener {
public:
    void OnRadarABDResultHumanState(int, int, unsigned char, uint64_t) override {}
    void OnRadarABDResultUpdateWave(unsigned short*, unsigned short*, unsigned short*, unsigned short*, int,
                                    uint64_t) override {}
};
class NullObjects : public IRadarObjectDetectListener {
public:
    void OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl*, uint64_t) override {}
};

// Records repeated until the stream fills 16 blocks, cut into 64 KiB blocks.
std::vector<tagDATAFOLLOWBUFFER> Blocks(const std::vector<uint8_t>& unit) {
    // Whole units are appended, so the stream ends on a unit's end and going from the last block
    // back to the first continues it without a cut record. Records may still straddle block
    // borders. unit must not be empty, or the loop would never end.
    std::vector<uint8_t> bytes;
    while (bytes.size() < 16 * kBlock) bytes.insert(bytes.end(), unit.begin(), unit.end());
    std::vector<tagDATAFOLLOWBUFFER> blocks;
    for (size_t pos = 0; pos < bytes.size(); pos += kBlock) {
        // The last block may be short: a unit of 100000 bytes is repeated 11 times, giving 16 full
        // blocks and one of 51424 bytes.
        const size_t n = std::min(kBlock, bytes.size() - pos);
        blocks.push_back(zolt_test::MakeItem(std::vector<uint8_t>(bytes.begin() + pos, bytes.begin() + pos + n), 0));
    }
    return blocks;
}

// Runs one decoder over the cycling blocks. The caller sets the global parameters and adds its
// listener first, since Feed starts the decoder at once. The blocks are built before the timed
// loop, so only PushData and the small bookkeeping around it are measured.
template <class Decoder>
void Feed(benchmark::State& state, Decoder& decoder, const std::vector<uint8_t>& unit) {
    std::vector<tagDATAFOLLOWBUFFER> blocks = Blocks(unit);
    decoder.Start();
    size_t next = 0;
    int64_t processed = 0;
    for (auto _ : state) {
        tagDATAFOLLOWBUFFER& block = blocks[next];
        decoder.PushData(&block, 0);
        // Counts the block's real length, because the last one can be shorter than kBlock.
        processed += block.GetLength();
        next = (next + 1) % blocks.size();
    }
    state.SetBytesProcessed(processed);
    // kIsRate divides the count by the elapsed time, so this reads as records per second beside
    // the byte rate.
    state.counters["records"] =
        benchmark::Counter(static_cast<double>(decoder.GetRecordCounter()), benchmark::Counter::kIsRate);
    decoder.PrepareStop();
    decoder.FinishStop();
    // Puts the global parameters back through their init, so an MTT_Version set by one benchmark
    // does not carry over into the next.
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
}

// Builds a unit from count records, passing each its index so that their contents can differ. This
// happens before Feed starts timing, so encoding costs nothing in the result.
std::vector<uint8_t> Repeat(const std::function<std::vector<uint8_t>(int)>& record, int count) {
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> one = record(i);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

// Both no-sync benchmarks feed this same unit, so their rates compare two decoders on equal data.
std::vector<uint8_t> NoSyncBytes() {
    zolt_test::RadarResultRecordWriter writer;
    writer.AddGarbage(kBlock, 7);
    return writer.Bytes();
}

void BM_Scan_NoSync_VS10(benchmark::State& state) {
    CRadarDataFilter_ResultVS10 decoder;
    Feed(state, decoder, NoSyncBytes());
}

void BM_Scan_NoSync_MTTv1(benchmark::State& state) {
    // Set before the decoder is constructed and started; Feed resets it at the end.
    gRadarParameter.objectDetectInfo.MTT_Version = 1;
    CRadarDataFilter_ResultMTT decoder;
    Feed(state, decoder, NoSyncBytes());
}

// "AA FF 60 EA" (n = 60000) every state.range(0) bytes, garbage between.
void BM_Scan_FalseMTTHeaders(benchmark::State& state) {
    gRadarParameter.objectDetectInfo.MTT_Version = 1;
    zolt_test::RadarResultRecordWriter writer;
    // 64 headers make a unit, each followed by a gap whose second argument changes with i. With
    // gaps of 16 bytes the unit is 1280 bytes and repeats 820 times; with 16384 it is 1048832
    // bytes, and one copy already fills the 16 blocks.
    for (int i = 0; i < 64; ++i) {
        writer.AddRaw({0xAA, 0xFF, 0x60, 0xEA});
        writer.AddGarbage(static_cast<size_t>(state.range(0)), static_cast<uint32_t>(i));
    }
    CRadarDataFilter_ResultMTT decoder;
    NullObjects listener;
    decoder.Add_ObjectDetectListener(&listener, 0);
    Feed(state, decoder, writer.Bytes());
}

void BM_Records_VS10(benchmark::State& state) {
    CRadarDataFilter_ResultVS10 decoder;
    NullVitalSign listener;
    // Added before Feed starts the decoder. The listener is destroyed before the decoder, being
    // declared after it, but Feed has stopped the decoder by then.
    decoder.AddVitalSignListener(&listener, 0);
    std::vector<uint8_t> unit;
    for (const zolt_test::VS10Record& r : zolt_test::MakeVS10Records(1000, 1)) {
        const std::vector<uint8_t> one = zolt_test::EncodeVS10Record(r);
        unit.insert(unit.end(), one.begin(), one.end());
    }
    Feed(state, decoder, unit);
}

// One body for both decoders, with the same arguments to MakeVSRecords, so a difference in rate
// comes from the decoder and not from the records.
template <class Decoder>
void VitalSignRecords(benchmark::State& state) {
    Decoder decoder;
    NullVitalSign listener;
    decoder.AddVitalSignListener(&listener, 0);
    std::vector<uint8_t> unit;
    for (const zolt_test::VSRecord& r : zolt_test::MakeVSRecords(1000, 2)) {
        const std::vector<uint8_t> one = zolt_test::EncodeVSRecord(r);
        unit.insert(unit.end(), one.begin(), one.end());
    }
    Feed(state, decoder, unit);
}
void BM_Records_VS0A(benchmark::State& state) { VitalSignRecords<CRadarDataFilter_ResultVS0A>(state); }
void BM_Records_VS0B(benchmark::State& state) { VitalSignRecords<CRadarDataFilter_ResultVS0B>(state); }

void BM_Records_Gesture(benchmark::State& state) {
    CRadarDataFilter_ResultGR decoder;
    NullGesture listener;
    decoder.Add_GestureRecognizeListener(&listener, 0);
    Feed(state, decoder, Repeat([](int i) {
             // The first field cycles through 1, 2, 3, 4, and the second grows from 0 to 249.75
             // over the 1000 records.
             return zolt_test::EncodeGestureRecord({static_cast<uint16_t>(1 + i % 4), 0.25f * i});
         }, 1000));
}

void BM_Records_ABD(benchmark::State& state) {
    CRadarDataFilter_ResultABD decoder;
    NullABD listener;
    decoder.Add_ABDResultListener(&listener, 0);
    // Each of the 100 records has four waves of 37 points. The largest value is 99 * 7 + 3 * 37 +
    // 36 = 840, so the cast to uint16_t loses nothing, and neither does the status cast, with i at
    // most 99.
    Feed(state, decoder, Repeat([](int i) {
             zolt_test::ABDRecord r;
             for (int w = 0; w < 4; ++w)
                 for (int k = 0; k < 37; ++k) r.waves[w][k] = static_cast<uint16_t>(i * 7 + w * 37 + k);
             r.status = static_cast<uint8_t>(i);
             return zolt_test::EncodeABDRecord(r);
         }, 100));
}

void BM_Records_MTTv0(benchmark::State& state) {
    gRadarParameter.objectDetectInfo.MTT_Version = 0;
    CRadarDataFilter_ResultMTT decoder;
    NullObjects listener;
    decoder.Add_ObjectDetectListener(&listener, 0);
    Feed(state, decoder, Repeat([](int i) {
             zolt_test::MTTRecordV0 r;
             r.frame = static_cast<uint16_t>(i);
             // x runs from -25 to 24 and y from 1 to 40, so both signs of x occur.
             r.x = static_cast<int16_t>(i % 50 - 25);
             r.y = static_cast<int16_t>(1 + i % 40);
             r.numerator = 1;
             r.denominator = 2;
             return zolt_test::EncodeMTTRecordV0(r);
         }, 1000));
}

// Records of state.range(0) targets each.
void BM_Records_MTTv1(benchmark::State& state) {
    gRadarParameter.objectDetectInfo.MTT_Version = 1;
    CRadarDataFilter_ResultMTT decoder;
    NullObjects listener;
    decoder.Add_ObjectDetectListener(&listener, 0);
    const int targets = static_cast<int>(state.range(0));
    Feed(state, decoder, Repeat([targets](int i) {
             std::vector<zolt_test::MTTTarget> list;
             // 37 * i is taken modulo 3000 before 200 is added: record 100 gives 3700 % 3000 + 200
             // = 900. The first value depends on the target alone, from -500 at t = 0 to 1000 at t
             // = 15.
             for (int t = 0; t < targets; ++t) list.push_back({100 * t - 500, 200 + 37 * i % 3000, t - 5, 100});
             return zolt_test::EncodeMTTRecordV1(list);
         }, 200));
}

// The baseline: copying each 64 KiB block once.
void BM_Memcpy64KBlocks(benchmark::State& state) {
    // As long as the decoders' streams at their shortest, so the copy reads through 1 MiB of
    // source instead of one cached block.
    std::vector<uint8_t> bytes(16 * kBlock, 0x5A);
    std::vector<uint8_t> out(kBlock);
    size_t pos = 0;
    int64_t processed = 0;
    for (auto _ : state) {
        std::memcpy(out.data(), bytes.data() + pos, kBlock);
        // Makes the compiler treat the copied bytes as used; otherwise it could drop the memcpy.
        benchmark::ClobberMemory();
        processed += static_cast<int64_t>(kBlock);
        // Wraps after the sixteenth block; the source is an exact multiple of kBlock, so each copy
        // is a full block.
        pos = pos + kBlock >= bytes.size() ? 0 : pos + kBlock;
    }
    state.SetBytesProcessed(processed);
}

}  // namespace

BENCHMARK(BM_Memcpy64KBlocks);
BENCHMARK(BM_Scan_NoSync_VS10);
BENCHMARK(BM_Scan_NoSync_MTTv1);
// The argument is the gap between false headers, from dense to sparse.
BENCHMARK(BM_Scan_FalseMTTHeaders)->Arg(16)->Arg(1024)->Arg(16384);
BENCHMARK(BM_Records_VS10);
BENCHMARK(BM_Records_VS0A);
BENCHMARK(BM_Records_VS0B);
BENCHMARK(BM_Records_Gesture);
BENCHMARK(BM_Records_ABD);
BENCHMARK(BM_Records_MTTv0);
// The argument is the number of targets per record, so the two runs set per-record cost against
// per-target cost.
BENCHMARK(BM_Records_MTTv1)->Arg(1)->Arg(16);
