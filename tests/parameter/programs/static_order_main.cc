// Built twice, with this file linked before and after the record's own translation unit: a
// static object that resets the record at load must find it already built, in either order.
#include <cstdio>
#include <cstring>

#include "dataprocess/parameter/RadarParameter.h"

namespace {

struct InitAtLoad {
    InitAtLoad() {
        ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
        gRadarParameter.ostrelConfigInfo.channelPhase.AddData(RadarParameter_PhaseToItem(1.5), -1);
    }
} gInitAtLoad;

}  // namespace

int main() {
    const tagRADARPARAMETER& p = gRadarParameter;
    const bool ok = p.protocolInfo.SupportVersion == 2 && std::strcmp(p.netDataInfo.ServerAddr, "127.0.0.1") == 0 &&
                    p.peripheralDeviceInfo.Baudrate == 256000 && p.chipConfigInfo.chipCount == 1 &&
                    p.ostrelConfigInfo.globalRegister[1] == 0x8B08 &&
                    gRadarParameter.ostrelConfigInfo.channelPhase.GetCount() == 1;
    if (!ok) std::fprintf(stderr, "defaults set at load were lost\n");
    return ok ? 0 : 1;
}
