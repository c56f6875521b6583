/*
 * Builds the two tables of named decoder settings. Most cases start as a copy of an earlier one
 * and change a few fields, so a case inherits whatever its ancestor set, and editing a base
 * changes the cases derived from it. The vectors hold copies of the settings, which lets the
 * locals go out of scope on return.
 */
#include "tests/support/DecoderSetupCases.h"

#include "dataprocess/parameter/RadarParameter.h"

namespace zolt_test {

std::vector<VornDecodeCase> VornDecodeCases() {
    std::vector<VornDecodeCase> cases;
    VornStreamSettings raw;
    cases.push_back({"raw, 4 chirps x 3 Rx", raw});
    VornStreamSettings rawV = raw;
    rawV.chipType = RADAR_CHIP_SENSOR_VORNV;
    rawV.chirps = 6;
    cases.push_back({"raw, Vorn V: 3 Tx rows of 2 Rx", rawV});
    VornStreamSettings decimated = raw;
    // Eight chirps at a rate of 2 leave four, as many as the raw case has without decimation.
    decimated.chirps = 8;
    decimated.dsRate = 2;
    cases.push_back({"raw, every second chirp", decimated});
    VornStreamSettings twoChips = raw;
    twoChips.chipCount = 2;
    twoChips.txUseTDM = 1;
    twoChips.perChipStreams = true;
    cases.push_back({"raw, two chips in turn, a stream each: Rx 3..5 stay zero", twoChips});
    // Starts again from raw, so none of the two-chip fields carry over into the FFT cases.
    VornStreamSettings fft = raw;
    fft.dataType = RADAR_DATA_HAS_FFT;
    fft.rangeStart = 5;
    cases.push_back({"FFT, every bin, start column 5", fft});
    VornStreamSettings sparseFft = fft;
    sparseFft.sparse = true;
    cases.push_back({"FFT, some bins", sparseFft});
    VornStreamSettings map = raw;
    map.dataType = RADAR_DATA_HAS_RDM;
    map.rangeStart = 2;
    map.dopplerStart = 1;
    cases.push_back({"map, dense", map});
    // Keeps range start 2 and Doppler start 1 from the dense map, so the sparse cases run with
    // offsets too.
    VornStreamSettings sparseMap = map;
    sparseMap.sparse = true;
    sparseMap.chirps = 5;
    cases.push_back({"map, sparse, odd Doppler count: cells stay in their rows", sparseMap});
    // Inherits the sparse flag, both start offsets and the five chirps; the chip type is the one
    // difference from the case before.
    VornStreamSettings mapV = sparseMap;
    mapV.chipType = RADAR_CHIP_SENSOR_VORNV;
    cases.push_back({"map, sparse, three Tx rows each in its own planes", mapV});
    VornStreamSettings averaged = fft;
    averaged.averaging = true;
    averaged.averageCount = 3;
    averaged.remap = true;
    // The two entries point at each other and entry 1 keeps its default, so the remap stays
    // one-to-one and no plane is written twice. Start column 5 is inherited from fft.
    averaged.remapRxIndex[0] = 2;
    averaged.remapRxIndex[2] = 0;
    cases.push_back({"FFT, averaging, Rx 0 and 2 swapped", averaged});
    // Taken from sparseMap rather than from averaged, so averaging is tested here without a remap.
    VornStreamSettings averagedMap = sparseMap;
    averagedMap.averaging = true;
    averagedMap.averageCount = 2;
    cases.push_back({"map, sparse, averaging", averagedMap});
    // Rows long enough for the vector splits, and not a whole number of their steps.
    VornStreamSettings longRawV = rawV;
    longRawV.bins = 40;
    cases.push_back({"raw, Vorn V, 40 samples a chirp", longRawV});
    VornStreamSettings longFft = fft;
    longFft.bins = 40;
    cases.push_back({"FFT, 40 bins, start column 5", longFft});
    VornStreamSettings longMap = map;
    // Twenty bins here, while the other long cases use 40.
    longMap.bins = 20;
    cases.push_back({"map, dense, Doppler rows of 20 cells", longMap});
    VornStreamSettings longSparseMap = sparseMap;
    longSparseMap.bins = 40;
    cases.push_back({"map, sparse, 40 bins", longSparseMap});
    return cases;
}

std::vector<SarvoDecodeCase> SarvoDecodeCases() {
    std::vector<SarvoDecodeCase> cases;
    SarvoStreamSettings fft;
    cases.push_back({"FFT, little-endian", fft});
    SarvoStreamSettings fftBE = fft;
    fftBE.dspOutputType = 1;
    cases.push_back({"FFT, big-endian", fftBE});
    SarvoStreamSettings raw12 = fft;
    raw12.dataType = RADAR_DATA_RAW;
    cases.push_back({"raw 12-bit, little-endian", raw12});
    // Derived from the big-endian FFT case, which is where its byte order comes from; raw12 above
    // derives from the little-endian one.
    SarvoStreamSettings raw16 = fftBE;
    raw16.dataType = RADAR_DATA_HAS_RAW;
    cases.push_back({"raw 16-bit, big-endian", raw16});
    SarvoStreamSettings chips = fft;
    chips.chipCount = 2;
    chips.txUseTDM = 1;
    // 0x5 has bits 0 and 2 set, so each chip runs with a gap between its enabled channels.
    chips.rxChannelBit[0] = 0x5;
    chips.rxChannelBit[1] = 0x5;
    cases.push_back({"two chips in turn, byte-dealt, some channels off", chips});
    SarvoStreamSettings decimated = fft;
    // Sixteen chirps at a rate of 2 leave eight to decode.
    decimated.chirps = 16;
    decimated.dsRate = 2;
    cases.push_back({"every second chirp", decimated});
    SarvoStreamSettings frames = fft;
    // One extra wave makes two in the stream. This case sets frameAlternate and the next
    // chirpCombineMode; with neither set, the waves alternate chirp by chirp.
    frames.extraWaveCount = 1;
    frames.frameAlternate = 1;
    cases.push_back({"two waves by frame, the second taken", frames});
    SarvoStreamSettings blocks = fft;
    blocks.extraWaveCount = 1;
    blocks.chirpCombineMode = 1;
    cases.push_back({"two waves by chirp block", blocks});
    SarvoStreamSettings interleaved = fft;
    interleaved.extraWaveCount = 1;
    cases.push_back({"two waves chirp by chirp, the second taken", interleaved});
    SarvoStreamSettings firstWave = interleaved;
    // Overrides the default wave index, with which the interleaved case takes the second wave.
    firstWave.waveIndex = -1;
    cases.push_back({"two waves chirp by chirp, the first taken", firstWave});
    // Builds on the two-chip case, so averaging and remapping run on top of the byte dealing and
    // the disabled channels. Entries 0 and 6 swap places.
    SarvoStreamSettings averaged = chips;
    averaged.averaging = true;
    averaged.averageCount = 3;
    averaged.remap = true;
    averaged.remapRxIndex[0] = 6;
    averaged.remapRxIndex[6] = 0;
    cases.push_back({"averaging and a remapped pair", averaged});
    return cases;
}

}  // namespace zolt_test
