// The MTT result decoder, record version 1, over any bytes cut into any blocks.
#include "dataprocess/filters/CRadarDataFilter_ResultMTT.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/filters/fuzz/result_record_fuzz.h"

namespace {
class NullObjectListener : public IRadarObjectDetectListener {
public:
    void OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl*, uint64_t) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CRadarDataFilter_ResultMTT decoder;
    static NullObjectListener listener;
    decoder.Add_ObjectDetectListener(&listener, 1);
    gRadarParameter.objectDetectInfo.MTT_Version = 1;  // read at start
    fuzz_support::FeedBlocks(decoder, data, size);
    return 0;
}
