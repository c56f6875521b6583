#include "sttool/dialog/LightLevel.h"

int GetLightLevel(int d, const tagLIGHTZONES& z) {
    // Ranges up to L0 share zone 1 with (L0, L1]: the near zone has no level of its own.
    if (0 < d && d <= z.level0DistanceCM) return LIGHT_LEVEL_1;
    if (z.level0DistanceCM < d && d <= z.level1DistanceCM) return LIGHT_LEVEL_1;
    if (z.level1DistanceCM < d && d <= z.level2DistanceCM) return LIGHT_LEVEL_2;
    if (z.level2DistanceCM < d && d <= z.level3DistanceCM) return LIGHT_LEVEL_3;
    return LIGHT_LEVEL_NOBODY;
}
