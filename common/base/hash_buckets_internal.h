#pragma once
// Bucket array handling shared by CHashTable and CCRCHashTable: each bucket is a
// CPtrArrayCtrl of records, created at its first record.
#include "common/base/CPtrArrayCtrl.h"
#include "common/base/tagHASHPOSITION.h"

namespace hash_buckets {

constexpr int kDefaultBucketCount = 4096;

// A count of 0 or below would divide by zero on every look-up.
inline int NormalizeBucketCount(int bucketCount) {
    return bucketCount > 0 ? bucketCount : kDefaultBucketCount;
}

// Zeroed array of bucketCount pointers; null when it cannot be had.
CPtrArrayCtrl** NewBucketArray(int bucketCount);

// Appends record to the bucket, creating the bucket first when absent. False (nothing added)
// when memory runs out.
bool AppendRecord(CPtrArrayCtrl*& bucket, const void* record);

int GetHeadPosition(CPtrArrayCtrl* const* buckets, int bucketCount, tagHASHPOSITION& pos);
int MoveHashPositionNext(CPtrArrayCtrl* const* buckets, int bucketCount, tagHASHPOSITION& pos);
// The record at pos, or null when pos names none.
const void* RecordAt(CPtrArrayCtrl* const* buckets, int bucketCount, tagHASHPOSITION pos);

}  // namespace hash_buckets
