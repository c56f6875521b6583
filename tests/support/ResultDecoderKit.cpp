/*
 * Wraps each result decoder in a kit with a matching record encoder and listener fake, so one set
 * of tests can drive them all through the ResultDecoderKit interface. A test takes a factory from
 * the list, makes the kit, attaches the listener, feeds the encoded records to the decoder and can
 * then compare the listener's count with the number sent. The vital-sign kits share a template
 * base, while the gesture and MTT kits stand on their own.
 */
#include "tests/support/ResultDecoderKit.h"

#include "dataprocess/filters/CRadarDataFilter_ResultGR.h"
#include "dataprocess/filters/CRadarDataFilter_ResultMTT.h"
#include "dataprocess/filters/CRadarDataFilter_ResultVS0A.h"
#include "dataprocess/filters/CRadarDataFilter_ResultVS0B.h"
#include "dataprocess/filters/CRadarDataFilter_ResultVS10.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/RadarResultRecordWriter.h"
#include "tests/support/ResultListenerFakes.h"

namespace zolt_test {

namespace {

// The vital-sign decoders report every record with a phase call.
template <class DecoderType>
class VitalSignKit : public ResultDecoderKit {
public:
    CRadarDataFilter& Decoder() override { return mDecoder; }
    void AttachListener() override { mDecoder.AddVitalSignListener(&mListener, 7); }
    // Rate and wave calls are left out, so a record that also brings one of them still counts
    // once.
    size_t ListenedRecords() override { return mListener.CallsOf('P').size(); }
    uint64_t RecordCounter() override { return mDecoder.GetRecordCounter(); }
    uint32_t CacheLength() override { return mDecoder.GetCacheLength(); }

protected:
    DecoderType mDecoder;
    VitalSignListenerFake mListener;
};

class VS10Kit : public VitalSignKit<CRadarDataFilter_ResultVS10> {
public:
    size_t RecordBytes() const override { return 18; }
    std::vector<std::vector<uint8_t>> Records(size_t n, uint32_t seed) override {
        std::vector<std::vector<uint8_t>> out;
        for (const VS10Record& r : MakeVS10Records(n, seed)) out.push_back(EncodeVS10Record(r));
        return out;
    }
};

// One template serves both VS0A and VS0B, because the two decoders are fed the same 12-byte
// record.
template <class DecoderType>
class VSKit : public VitalSignKit<DecoderType> {
public:
    size_t RecordBytes() const override { return 12; }
    std::vector<std::vector<uint8_t>> Records(size_t n, uint32_t seed) override {
        std::vector<std::vector<uint8_t>> out;
        for (const VSRecord& r : MakeVSRecords(n, seed)) out.push_back(EncodeVSRecord(r));
        return out;
    }
};

class GestureKit : public ResultDecoderKit {
public:
    CRadarDataFilter& Decoder() override { return mDecoder; }
    size_t RecordBytes() const override { return 12; }
    std::vector<std::vector<uint8_t>> Records(size_t n, uint32_t seed) override {
        std::vector<std::vector<uint8_t>> out;
        // The gesture code runs through 0 to 8 and the second value grows by 0.5 a record: seed 7
        // with three records gives codes 7, 8, 0 and values 0, 0.5, 1.
        for (size_t i = 0; i < n; ++i)
            out.push_back(EncodeGestureRecord({static_cast<uint16_t>((seed + i) % 9), 0.5f * static_cast<float>(i)}));
        return out;
    }
    void AttachListener() override { mDecoder.Add_GestureRecognizeListener(&mListener, 7); }
    size_t ListenedRecords() override { return mListener.Calls().size(); }
    uint64_t RecordCounter() override { return mDecoder.GetRecordCounter(); }
    uint32_t CacheLength() override { return mDecoder.GetCacheLength(); }

private:
    CRadarDataFilter_ResultGR mDecoder;
    GestureListenerFake mListener;
};

// MTT records of one version (read at start); version 1 records carry two targets each, so the
// record size is fixed for the frame tests.
class MTTKit : public ResultDecoderKit {
public:
    // mDecoder is already built when this body runs, so the version is in place for the decoder's
    // start but not for its constructor. The setting is global and outlives the kit.
    explicit MTTKit(int version) : mVersion(version) { gRadarParameter.objectDetectInfo.MTT_Version = version; }
    CRadarDataFilter& Decoder() override { return mDecoder; }
    // A version 1 record has 6 fixed bytes and 8 for each of its two targets, 22 in all. Adding a
    // target in Records means changing this sum too.
    size_t RecordBytes() const override { return mVersion == 0 ? 20 : 6 + 8 * 2; }
    std::vector<std::vector<uint8_t>> Records(size_t n, uint32_t seed) override {
        std::vector<std::vector<uint8_t>> out;
        for (size_t i = 0; i < n; ++i) {
            // v lies in 0 to 1999, which keeps x within -1000 to 999 and y within 1 to 2000. Seed
            // 1 and i = 2 give v = 65, so the first target is at x -935, y 66, and the second one
            // of version 1 at x -65, y 1935.
            const int v = static_cast<int>((seed * 31 + i * 17) % 2000);
            if (mVersion == 0) {
                MTTRecordV0 r;
                r.frame = static_cast<uint16_t>(i);
                r.x = static_cast<int16_t>(v - 1000);
                r.y = static_cast<int16_t>(1 + v);
                out.push_back(EncodeMTTRecordV0(r));
            } else {
                out.push_back(EncodeMTTRecordV1({{v - 1000, 1 + v, v % 50 - 25, 100}, {-v, 2000 - v, 3, 50}}));
            }
        }
        return out;
    }
    void AttachListener() override { mDecoder.Add_ObjectDetectListener(&mListener, 7); }
    size_t ListenedRecords() override { return mListener.Calls().size(); }
    uint64_t RecordCounter() override { return mDecoder.GetRecordCounter(); }
    uint32_t CacheLength() override { return mDecoder.GetCacheLength(); }

private:
    const int mVersion;
    CRadarDataFilter_ResultMTT mDecoder;
    ObjectListenerFake mListener;
};

}  // namespace

// The list holds functions instead of finished kits because building an MTTKit writes the global
// version: with both built up front, the last one would set the version for the other.
std::vector<ResultDecoderKitFactory> AllResultDecoderKits() {
    return {
        {"VS10", [] { return std::unique_ptr<ResultDecoderKit>(new VS10Kit()); }},
        {"VS0A", [] { return std::unique_ptr<ResultDecoderKit>(new VSKit<CRadarDataFilter_ResultVS0A>()); }},
        {"VS0B", [] { return std::unique_ptr<ResultDecoderKit>(new VSKit<CRadarDataFilter_ResultVS0B>()); }},
        {"Gesture", [] { return std::unique_ptr<ResultDecoderKit>(new GestureKit()); }},
        {"MTTv0", [] { return std::unique_ptr<ResultDecoderKit>(new MTTKit(0)); }},
        {"MTTv1", [] { return std::unique_ptr<ResultDecoderKit>(new MTTKit(1)); }},
    };
}

}  // namespace zolt_test
