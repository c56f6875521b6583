// The ABD result decoder over any bytes cut into any blocks.
#include "dataprocess/filters/CRadarDataFilter_ResultABD.h"
#include "tests/filters/fuzz/result_record_fuzz.h"

namespace {
// Gives the decoder a receiver to call, so that its result calls run as well; the values are
// ignored.
class NullABDListener : public IRadarABDResultListener {
public:
    void OnRadarABDResultHumanState(int, int, unsigned char, uint64_t) override {}
    void OnRadarABDResultUpdateWave(unsigned short*, unsigned short*, unsigned short*, unsigned short*, int,
                                    uint64_t) override {}
};
}  // namespace

// Decoder and listener are static: the pointer handed over stays valid between inputs, and the
// decoder is built only once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CRadarDataFilter_ResultABD decoder;
    static NullABDListener listener;
    decoder.Add_ABDResultListener(&listener, 1);
    fuzz_support::FeedBlocks(decoder, data, size);
    return 0;
}
