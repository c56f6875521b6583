/*
 * Keeps borrowed data pointers under byte-string keys in an array of buckets, several records per
 * key being allowed. A keyed call turns its key into a KeyView with MakeKey, picks a bucket by the
 * hash and compares the records there through Matches. The first and next methods share one search
 * position per bucket, so a look-up made between two next calls, IsDataAvailable by key included,
 * changes where the second one continues.
 */
#include "common/base/CCRCHashTable.h"

#include <cstring>
#include <new>

#include "common/base/CPtrArrayCtrl.h"
#include "common/base/hash_buckets_internal.h"

// A key as the caller passed it, with its hash. It borrows the caller's bytes, so it must not
// outlive the call; AddData makes the copy that stays.
struct CCRCHashTable::KeyView {
    const unsigned char* bytes;
    int length;
    uint32_t hash;
};

namespace {

struct CRCHashRecord {
    unsigned char* key;  // owned copy, null for the empty key
    int keyLength;
    uint32_t hash;
    const void* data;
};

const CRCHashRecord* RecordOf(const void* item) {
    return static_cast<const CRCHashRecord*>(item);
}

// KeyView is a private nested type that these free functions cannot name, so it comes in as a
// template parameter.
template <typename Key>
bool Matches(const CRCHashRecord* record, const Key* key) {
    // Length and hash are compared first, but the bytes still decide, since different keys can
    // have the same hash. memcmp is skipped for the empty key, whose record holds a null pointer.
    return record->keyLength == key->length && record->hash == key->hash &&
           (key->length == 0 || std::memcmp(record->key, key->bytes, key->length) == 0);
}

template <typename Key>
int MatchRecord(const void* item, const void* key) {
    return Matches(RecordOf(item), static_cast<const Key*>(key)) ? 1 : 0;
}

void DeleteRecord(const CRCHashRecord* record) {
    delete[] record->key;
    delete record;
}

}  // namespace

CCRCHashTable::CCRCHashTable(int bucketCount)
    : mppBuckets(nullptr), mBucketCount(hash_buckets::NormalizeBucketCount(bucketCount)),
      mRecordCount(0) {
    InitCRCHashTable();
}

CCRCHashTable::~CCRCHashTable() {
    DeleteAll();
    delete[] mppBuckets;
}

void CCRCHashTable::InitCRCHashTable() {
    mppBuckets = hash_buckets::NewBucketArray(mBucketCount);
}

CCRCHashTable::KeyView CCRCHashTable::MakeKey(const void* key, int keyLength) {
    KeyView view{static_cast<const unsigned char*>(key), keyLength, 0};
    // Reading through null or a negative length would leave the caller's buffer.
    if (!view.bytes || view.length < 0) {
        view.bytes = nullptr;
        view.length = 0;
    }
    // mCRC32 is shared by all calls: without the reset the hash would depend on the keys hashed
    // before. The empty key feeds nothing and hashes to 0xFFFFFFFF, the untouched start value.
    mCRC32.Reset();
    mCRC32.AppendData(view.bytes, view.length);
    view.hash = mCRC32.GetResult();
    return view;
}

CPtrArrayCtrl* CCRCHashTable::BucketOf(const KeyView& key) const {
    // With 4096 buckets the empty key's hash 0xFFFFFFFF gives index 4095. Null means there is no
    // array or the slot holds no bucket, and callers treat both as key not found.
    return mppBuckets ? mppBuckets[key.hash % static_cast<uint32_t>(mBucketCount)] : nullptr;
}

void CCRCHashTable::AddData(const void* key, int keyLength, const void* data) {
    if (!mppBuckets) {
        return;
    }
    const KeyView view = MakeKey(key, keyLength);
    auto* record = new (std::nothrow) CRCHashRecord{nullptr, view.length, view.hash, data};
    if (!record) {
        return;
    }
    if (view.length > 0) {
        record->key = new (std::nothrow) unsigned char[view.length];
        if (!record->key) {
            delete record;
            return;
        }
        std::memcpy(record->key, view.bytes, view.length);
    }
    // The slot itself is passed, null or not, since DeleteAll leaves null slots behind. If
    // appending fails the record is still owned here and must be freed; the count rises only once
    // it is linked.
    if (!hash_buckets::AppendRecord(mppBuckets[view.hash % static_cast<uint32_t>(mBucketCount)],
                                    record)) {
        DeleteRecord(record);
        return;
    }
    ++mRecordCount;
}

void CCRCHashTable::SetData(const void* key, int keyLength, const void* data) {
    const KeyView view = MakeKey(key, keyLength);
    CPtrArrayCtrl* bucket = BucketOf(view);
    if (!bucket) {
        return;
    }
    // Only the one record FindFirst reports is changed, even when the key has several; a missing
    // key is not added.
    const int index = bucket->FindFirst(&view, MatchRecord<KeyView>);
    if (index >= 0) {
        const_cast<CRCHashRecord*>(RecordOf(bucket->GetAt(index)))->data = data;
    }
}

const void* CCRCHashTable::FindFirstData(const void* key, int keyLength) {
    const KeyView view = MakeKey(key, keyLength);
    CPtrArrayCtrl* bucket = BucketOf(view);
    if (!bucket) {
        return nullptr;
    }
    const int index = bucket->FindFirst(&view, MatchRecord<KeyView>);
    // Null can mean a missing key or a record whose data is null; IsDataAvailable tells them
    // apart.
    return index >= 0 ? RecordOf(bucket->GetAt(index))->data : nullptr;
}

const void* CCRCHashTable::FindNextData(const void* key, int keyLength) {
    const KeyView view = MakeKey(key, keyLength);
    CPtrArrayCtrl* bucket = BucketOf(view);
    if (!bucket) {
        return nullptr;
    }
    const int index = bucket->FindNext(&view, MatchRecord<KeyView>);
    return index >= 0 ? RecordOf(bucket->GetAt(index))->data : nullptr;
}

void CCRCHashTable::FindAllCRCHashData(CPtrCtrl* out, const void* key, int keyLength) {
    if (!out) {
        return;
    }
    const KeyView view = MakeKey(key, keyLength);
    CPtrArrayCtrl* bucket = BucketOf(view);
    if (!bucket) {
        return;
    }
    for (int i = 0; i < bucket->GetCount(); ++i) {
        const CRCHashRecord* record = RecordOf(bucket->GetAt(i));
        if (Matches(record, &view)) {
            out->AddData(record->data, -1);
        }
    }
}

const void* CCRCHashTable::DeleteFoundRecord(CPtrArrayCtrl* bucket, int index) {
    // The delete methods hand over the search result unchecked, so the negative index of a failed
    // search ends here.
    if (index < 0) {
        return nullptr;
    }
    const CRCHashRecord* record = RecordOf(bucket->DeleteAt(index, 1));
    const void* data = record->data;
    DeleteRecord(record);
    --mRecordCount;
    return data;
}

const void* CCRCHashTable::DeleteFirstData(const void* key, int keyLength) {
    const KeyView view = MakeKey(key, keyLength);
    CPtrArrayCtrl* bucket = BucketOf(view);
    if (!bucket) {
        return nullptr;
    }
    return DeleteFoundRecord(bucket, bucket->FindFirst(&view, MatchRecord<KeyView>));
}

const void* CCRCHashTable::DeleteNextData(const void* key, int keyLength) {
    const KeyView view = MakeKey(key, keyLength);
    CPtrArrayCtrl* bucket = BucketOf(view);
    if (!bucket) {
        return nullptr;
    }
    return DeleteFoundRecord(bucket, bucket->FindNext(&view, MatchRecord<KeyView>));
}

void CCRCHashTable::DeleteAllData(const void* key, int keyLength) {
    const KeyView view = MakeKey(key, keyLength);
    CPtrArrayCtrl* bucket = BucketOf(view);
    if (!bucket) {
        return;
    }
    // From the end, so removals do not shift the records still to be tested.
    for (int i = bucket->GetCount() - 1; i >= 0; --i) {
        if (Matches(RecordOf(bucket->GetAt(i)), &view)) {
            // The returned data pointer is dropped; a caller that has to free the data collects it
            // with FindAllCRCHashData first.
            DeleteFoundRecord(bucket, i);
        }
    }
}

void CCRCHashTable::DeleteAll() {
    if (!mppBuckets) {
        return;
    }
    for (int b = 0; b < mBucketCount; ++b) {
        CPtrArrayCtrl* bucket = mppBuckets[b];
        if (!bucket) {
            continue;
        }
        for (int i = 0; i < bucket->GetCount(); ++i) {
            DeleteRecord(RecordOf(bucket->GetAt(i)));
        }
        delete bucket;
        // The array outlives this call, so the slot is cleared: a later DeleteAll, such as the
        // destructor's, must not free the bucket twice.
        mppBuckets[b] = nullptr;
    }
    mRecordCount = 0;
}

int CCRCHashTable::IsDataAvailable(const void* key, int keyLength) {
    const KeyView view = MakeKey(key, keyLength);
    CPtrArrayCtrl* bucket = BucketOf(view);
    return bucket && bucket->FindFirst(&view, MatchRecord<KeyView>) >= 0 ? 1 : 0;
}

int CCRCHashTable::GetCount() const {
    return mRecordCount;
}

int CCRCHashTable::GetHeadPosition(tagHASHPOSITION& pos) {
    return hash_buckets::GetHeadPosition(mppBuckets, mBucketCount, pos);
}

int CCRCHashTable::MoveHashPositionNext(tagHASHPOSITION& pos) {
    return hash_buckets::MoveHashPositionNext(mppBuckets, mBucketCount, pos);
}

int CCRCHashTable::IsDataAvailable(tagHASHPOSITION pos) {
    return hash_buckets::RecordAt(mppBuckets, mBucketCount, pos) ? 1 : 0;
}

const void* CCRCHashTable::GetDataAt(tagHASHPOSITION pos) {
    const void* record = hash_buckets::RecordAt(mppBuckets, mBucketCount, pos);
    return record ? RecordOf(record)->data : nullptr;
}
