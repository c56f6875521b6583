#include "tests/support/ResultDecoderKit.h"

#include "dataprocess/filters/CRadarDataFilter_ResultVS0A.h"
#include "dataprocess/filters/CRadarDataFilter_ResultVS0B.h"
#include "dataprocess/filters/CRadarDataFilter_ResultVS10.h"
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

}  // namespace

std::vector<ResultDecoderKitFactory> AllResultDecoderKits() {
    return {
        {"VS10", [] { return std::unique_ptr<ResultDecoderKit>(new VS10Kit()); }},
        {"VS0A", [] { return std::unique_ptr<ResultDecoderKit>(new VSKit<CRadarDataFilter_ResultVS0A>()); }},
        {"VS0B", [] { return std::unique_ptr<ResultDecoderKit>(new VSKit<CRadarDataFilter_ResultVS0B>()); }},
    };
}

}  // namespace zolt_test
