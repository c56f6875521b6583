#pragma once
// The payload splits of the Vorn records, big-endian throughout: a raw record's 6-byte samples
// (three channel words) and the 16-byte cells of FFT and map records (I, Q of three channels,
// then the Doppler and range indices). Decided once at run time: AVX2 where the processor has
// it, a plain loop otherwise.
#include <cstdint>

#include "dataprocess/zolt_dataprocess_export.h"

// A sync word (AA 55 BB 66 CC 77) lying wholly in a run of bytes holds, at an even offset from
// the run's start, the byte pair AA 55 (when it starts at an even offset) or 55 BB (odd): a run
// without either pair at an even offset holds no sync. The splits below test for those pairs in
// the words they load anyway, so a record whose end was guessed needs no separate search.

// Word k of each of count samples into outs[k][0..count) (a null outs[k] is skipped); each
// non-null zeros[k] gets count zeros (the raw records' Q rows), in the same pass. With syncFree,
// it tells whether the 6 x count bytes are sure to hold no sync word.
ZOLT_DATAPROCESS_API void RadarVorn_SplitSamples(const unsigned char* src, int count, int16_t* const outs[3],
                                                 int16_t* const zeros[3], bool* syncFree = nullptr);

// The cells that fill their planes in order from element 0 (cell e at element e: range
// e mod bins, and with checkDoppler Doppler row e / bins, both after their start offsets), up to
// the first one that does not; word k of each goes to outs[k][e] (null skipped). Returns how
// many were stored; no cell past those is written anywhere. With syncFree, when all count were
// stored, it tells whether their bytes are sure to hold no sync word.
ZOLT_DATAPROCESS_API int64_t RadarVorn_SplitCellsInOrder(const unsigned char* cells, int64_t count, int bins,
                                                         uint16_t dopplerFrom, uint16_t rangeFrom, bool checkDoppler,
                                                         int16_t* const outs[6], bool* syncFree = nullptr);
