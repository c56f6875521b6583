#pragma once
// The light zone of a range: four thresholds in centimetres split the ranges into three lit
// zones and "nobody".
enum eLIGHT_LEVEL { LIGHT_LEVEL_NONE = 0, LIGHT_LEVEL_1 = 1, LIGHT_LEVEL_2 = 2, LIGHT_LEVEL_3 = 3, LIGHT_LEVEL_NOBODY = 4 };

struct tagLIGHTZONES {
    int level0DistanceCM;
    int level1DistanceCM;
    int level2DistanceCM;
    int level3DistanceCM;
};

// The first rule that holds: (0, L0] and (L0, L1] give 1, (L1, L2] 2, (L2, L3] 3, else nobody.
int GetLightLevel(int rangeCM, const tagLIGHTZONES& zones);
