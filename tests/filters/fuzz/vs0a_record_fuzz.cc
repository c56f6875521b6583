// The VS0A vital-sign result decoder over any bytes cut into any blocks.
#include "dataprocess/filters/CRadarDataFilter_ResultVS0A.h"
#include "tests/filters/fuzz/result_record_fuzz.h"

namespace {
class NullVitalSignListener : public IRadarVitalSignListener {
public:
    void OnRadarVitalSignResultPhase(double, double, double, uint64_t) override {}
    void OnRadarVitalSignResultRate(double, double, double, int, int, uint64_t) override {}
    void OnRadarVitalSignResultUpdateWave(int, double*, double*, uint64_t) override {}
};
}  // namespace

// Decoder and listener are static, so they outlive the call and the same pair serves later inputs.
// FeedBlocks takes the block size from the first byte, then starts and stops the decoder around
// the remaining size - 1 bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CRadarDataFilter_ResultVS0A decoder;
    static NullVitalSignListener listener;
    decoder.AddVitalSignListener(&listener, 1);
    fuzz_support::FeedBlocks(decoder, data, size);
    return 0;
}
