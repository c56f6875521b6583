/*
 * Keeps borrowed data pointers under 64-bit integer keys, several records per key being allowed.
 * The key modulo the bucket count picks a bucket directly, with no hashing, and the records in it
 * are then compared by their whole key. AddData appends without looking for the key, while SetData
 * changes only the first record found and adds none. Deleting frees the record, never the data it
 * points to.
 */
#include "common/base/CHashTable.h"

#include <new>

#include "common/base/CPtrArrayCtrl.h"
#include "common/base/hash_buckets_internal.h"

namespace {

// The key is the record's first field, so buckets are searched with IsFirstFieldEqual.
struct HashRecord {
    uint64_t key;
    const void* data;
};

const void* KeyArgument(uint64_t key) {
    // The key travels as the pointer's value, not as an address to read from; uintptr_t must be 64
    // bits wide for every key to arrive whole.
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(key));
}

const HashRecord* RecordOf(const void* item) {
    return static_cast<const HashRecord*>(item);
}

}  // namespace

CHashTable::CHashTable(int bucketCount)
    : mppBuckets(nullptr), mBucketCount(hash_buckets::NormalizeBucketCount(bucketCount)),
      mRecordCount(0) {
    InitHashTable();
}

CHashTable::~CHashTable() {
    DeleteAll();
    delete[] mppBuckets;
}

void CHashTable::InitHashTable() {
    mppBuckets = hash_buckets::NewBucketArray(mBucketCount);
}

CPtrArrayCtrl* CHashTable::BucketOf(uint64_t key) const {
    // With 4096 buckets keys 5 and 4101 share bucket 5, and keys that are all multiples of 4096
    // pile up in bucket 0.
    return mppBuckets ? mppBuckets[key % static_cast<uint64_t>(mBucketCount)] : nullptr;
}

void CHashTable::AddData(uint64_t key, const void* data) {
    if (!mppBuckets) {
        return;
    }
    auto* record = new (std::nothrow) HashRecord{key, data};
    if (!record) {
        return;
    }
    // The index must be computed as in BucketOf, or later look-ups would miss the record. When
    // appending fails the record is still owned here.
    if (!hash_buckets::AppendRecord(mppBuckets[key % static_cast<uint64_t>(mBucketCount)],
                                    record)) {
        delete record;
        return;
    }
    ++mRecordCount;
}

void CHashTable::SetData(uint64_t key, const void* data) {
    CPtrArrayCtrl* bucket = BucketOf(key);
    if (!bucket) {
        return;
    }
    const int index = bucket->FindFirst(KeyArgument(key), IsFirstFieldEqual);
    if (index >= 0) {
        const_cast<HashRecord*>(RecordOf(bucket->GetAt(index)))->data = data;
    }
}

const void* CHashTable::FindFirstData(uint64_t key) {
    CPtrArrayCtrl* bucket = BucketOf(key);
    if (!bucket) {
        return nullptr;
    }
    const int index = bucket->FindFirst(KeyArgument(key), IsFirstFieldEqual);
    // Null stands both for a missing key and for a record stored with null data; IsDataAvailable
    // separates the two.
    return index >= 0 ? RecordOf(bucket->GetAt(index))->data : nullptr;
}

const void* CHashTable::FindNextData(uint64_t key) {
    CPtrArrayCtrl* bucket = BucketOf(key);
    if (!bucket) {
        return nullptr;
    }
    // Continues from the bucket's last search, which may have been for another key: with 4096
    // buckets a FindFirstData(4101) in between moves the point for key 5.
    const int index = bucket->FindNext(KeyArgument(key), IsFirstFieldEqual);
    return index >= 0 ? RecordOf(bucket->GetAt(index))->data : nullptr;
}

void CHashTable::FindAllHashData(CPtrCtrl* out, uint64_t key) {
    CPtrArrayCtrl* bucket = BucketOf(key);
    if (!out || !bucket) {
        return;
    }
    for (int i = 0; i < bucket->GetCount(); ++i) {
        const HashRecord* record = RecordOf(bucket->GetAt(i));
        if (record->key == key) {
            out->AddData(record->data, -1);
        }
    }
}

const void* CHashTable::DeleteFoundRecord(CPtrArrayCtrl* bucket, int index) {
    if (index < 0) {
        return nullptr;
    }
    // The data pointer is saved before the record is freed. The count drops here, so callers must
    // not lower it again.
    const HashRecord* record = RecordOf(bucket->DeleteAt(index, 1));
    const void* data = record->data;
    delete record;
    --mRecordCount;
    return data;
}

const void* CHashTable::DeleteFirstData(uint64_t key) {
    CPtrArrayCtrl* bucket = BucketOf(key);
    if (!bucket) {
        return nullptr;
    }
    return DeleteFoundRecord(bucket, bucket->FindFirst(KeyArgument(key), IsFirstFieldEqual));
}

const void* CHashTable::DeleteNextData(uint64_t key) {
    CPtrArrayCtrl* bucket = BucketOf(key);
    if (!bucket) {
        return nullptr;
    }
    return DeleteFoundRecord(bucket, bucket->FindNext(KeyArgument(key), IsFirstFieldEqual));
}

void CHashTable::DeleteAllData(uint64_t key) {
    CPtrArrayCtrl* bucket = BucketOf(key);
    if (!bucket) {
        return;
    }
    // From the end, so removals do not shift the records still to be tested.
    for (int i = bucket->GetCount() - 1; i >= 0; --i) {
        if (RecordOf(bucket->GetAt(i))->key == key) {
            // With matches at 2 and 3, index 3 goes first and 2 is still in place; counting up,
            // removing 2 would move the other match to 2 and the loop would skip it.
            DeleteFoundRecord(bucket, i);
        }
    }
}

void CHashTable::DeleteAll() {
    if (!mppBuckets) {
        return;
    }
    for (int b = 0; b < mBucketCount; ++b) {
        CPtrArrayCtrl* bucket = mppBuckets[b];
        if (!bucket) {
            continue;
        }
        for (int i = 0; i < bucket->GetCount(); ++i) {
            // The records go before the bucket, because its entries are the table's only pointers
            // to them.
            delete RecordOf(bucket->GetAt(i));
        }
        delete bucket;
        mppBuckets[b] = nullptr;
    }
    mRecordCount = 0;
}

int CHashTable::IsDataAvailable(uint64_t key) {
    CPtrArrayCtrl* bucket = BucketOf(key);
    return bucket && bucket->FindFirst(KeyArgument(key), IsFirstFieldEqual) >= 0 ? 1 : 0;
}

int CHashTable::GetCount() const {
    return mRecordCount;
}

int CHashTable::GetHeadPosition(tagHASHPOSITION& pos) {
    return hash_buckets::GetHeadPosition(mppBuckets, mBucketCount, pos);
}

int CHashTable::MoveHashPositionNext(tagHASHPOSITION& pos) {
    return hash_buckets::MoveHashPositionNext(mppBuckets, mBucketCount, pos);
}

int CHashTable::IsDataAvailable(tagHASHPOSITION pos) {
    return hash_buckets::RecordAt(mppBuckets, mBucketCount, pos) ? 1 : 0;
}

const void* CHashTable::GetDataAt(tagHASHPOSITION pos) {
    // pos comes by value, so reading does not advance a walk; MoveHashPositionNext does that.
    const void* record = hash_buckets::RecordAt(mppBuckets, mBucketCount, pos);
    return record ? RecordOf(record)->data : nullptr;
}
