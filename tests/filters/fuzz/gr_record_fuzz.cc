// The gesture result decoder over any bytes cut into any blocks.
#include "dataprocess/filters/CRadarDataFilter_ResultGR.h"
#include "tests/filters/fuzz/result_record_fuzz.h"

namespace {
class NullGestureListener : public IRadarGestureRecognizeListener {
public:
    void OnRadarGestureRecognizeResult(int, int, double, double, double, double, uint64_t) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CRadarDataFilter_ResultGR decoder;
    static NullGestureListener listener;
    decoder.Add_GestureRecognizeListener(&listener, 1);
    fuzz_support::FeedBlocks(decoder, data, size);
    return 0;
}
