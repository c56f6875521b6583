/*
 * Stores records in buckets and walks them in bucket order. A walk starts with GetHeadPosition,
 * reads with RecordAt and goes on with MoveHashPositionNext until that returns 0; the position
 * then holds bucketCount and index 0, which RecordAt answers with null.
 */
#include "common/base/hash_buckets_internal.h"

#include <new>

namespace hash_buckets {

namespace {

bool IsFilled(CPtrArrayCtrl* bucket) {
    return bucket != nullptr && bucket->GetCount() > 0;
}

// From pos.bucket on, the first filled bucket at index 0; the bucket count when none is left.
int SkipToFilledBucket(CPtrArrayCtrl* const* buckets, int bucketCount, tagHASHPOSITION& pos) {
    // Callers pass a bucket of 0 or more: only the upper bound is checked here.
    pos.index = 0;
    while (pos.bucket < bucketCount && !IsFilled(buckets[pos.bucket])) {
        ++pos.bucket;
    }
    return pos.bucket < bucketCount ? 1 : 0;
}

}  // namespace

CPtrArrayCtrl** NewBucketArray(int bucketCount) {
    return new (std::nothrow) CPtrArrayCtrl*[bucketCount]();
}

bool AppendRecord(CPtrArrayCtrl*& bucket, const void* record) {
    if (!bucket) {
        bucket = new (std::nothrow) CPtrArrayCtrl();
        if (!bucket) {
            return false;
        }
    }
    // Success is judged by the count growing by one. After a failure a newly made bucket stays in
    // place empty, and walks skip it as unfilled.
    const int before = bucket->GetCount();
    try {
        bucket->AddData(record, -1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return bucket->GetCount() == before + 1;
}

int GetHeadPosition(CPtrArrayCtrl* const* buckets, int bucketCount, tagHASHPOSITION& pos) {
    pos.bucket = 0;
    if (!buckets) {
        pos.bucket = bucketCount;
        pos.index = 0;
        return 0;
    }
    return SkipToFilledBucket(buckets, bucketCount, pos);
}

int MoveHashPositionNext(CPtrArrayCtrl* const* buckets, int bucketCount, tagHASHPOSITION& pos) {
    if (!buckets || pos.bucket < 0 || pos.bucket >= bucketCount) {
        pos.bucket = bucketCount;
        pos.index = 0;
        return 0;
    }
    // An index below 0 moves to the bucket's first record, as if standing before it.
    pos.index = pos.index < 0 ? 0 : pos.index + 1;
    CPtrArrayCtrl* bucket = buckets[pos.bucket];
    if (bucket && pos.index < bucket->GetCount()) {
        return 1;
    }
    ++pos.bucket;
    return SkipToFilledBucket(buckets, bucketCount, pos);
}

const void* RecordAt(CPtrArrayCtrl* const* buckets, int bucketCount, tagHASHPOSITION pos) {
    if (!buckets || pos.bucket < 0 || pos.bucket >= bucketCount) {
        return nullptr;
    }
    CPtrArrayCtrl* bucket = buckets[pos.bucket];
    if (!bucket || pos.index < 0 || pos.index >= bucket->GetCount()) {
        return nullptr;
    }
    return bucket->GetAt(pos.index);
}

}  // namespace hash_buckets
