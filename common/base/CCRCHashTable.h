#pragma once
// Multi-map from byte-string keys to borrowed pointers. Keys are copied and hashed with
// CRC-32/MPEG-2; a key's bucket is its hash modulo the bucket count. Two keys match when their
// lengths and bytes are equal, so a prefix is a different key. A null key or a negative length
// is the empty key, a key of its own. The table frees its records and key copies, never the
// data.
//
// Several records of one key are found in the bucket's outward search order, not in the order
// they were added. The next forms continue the last search made in the key's bucket, even one
// for another key, and after deletions they work on positions and may skip records:
// DeleteAllData is the reliable way to remove every record of a key.
//
// No locking; even look-ups change the hashing state: one thread at a time.
#include <cstdint>

#include "common/base/CCRC32.h"
#include "common/base/CPtrCtrl.h"
#include "common/base/tagHASHPOSITION.h"
#include "common/platform/zolt_common_export.h"

class CPtrArrayCtrl;

class ZOLT_COMMON_API CCRCHashTable {
public:
    // A count of 0 or below gives the default 4096.
    explicit CCRCHashTable(int bucketCount = 4096);
    virtual ~CCRCHashTable();
    // The table owns its buckets, records and key copies.
    CCRCHashTable(const CCRCHashTable&) = delete;
    CCRCHashTable& operator=(const CCRCHashTable&) = delete;

    // Appends a record with a copy of the key; an existing key is not replaced. Adds nothing
    // when memory runs out.
    void AddData(const void* key, int keyLength, const void* data);
    void SetData(const void* key, int keyLength, const void* data);
    const void* FindFirstData(const void* key, int keyLength);
    const void* FindNextData(const void* key, int keyLength);
    // Appends the data of every record of the key to out, in bucket order.
    void FindAllCRCHashData(CPtrCtrl* out, const void* key, int keyLength);
    const void* DeleteFirstData(const void* key, int keyLength);
    const void* DeleteNextData(const void* key, int keyLength);
    void DeleteAllData(const void* key, int keyLength);
    void DeleteAll();
    int IsDataAvailable(const void* key, int keyLength);
    int GetCount() const;

    // A walk visits every record once, provided the table is not changed meanwhile.
    int GetHeadPosition(tagHASHPOSITION& pos);
    int MoveHashPositionNext(tagHASHPOSITION& pos);
    int IsDataAvailable(tagHASHPOSITION pos);
    const void* GetDataAt(tagHASHPOSITION pos);

private:
    struct KeyView;

    void InitCRCHashTable();
    KeyView MakeKey(const void* key, int keyLength);
    CPtrArrayCtrl* BucketOf(const KeyView& key) const;
    const void* DeleteFoundRecord(CPtrArrayCtrl* bucket, int index);

    CPtrArrayCtrl** mppBuckets;
    int mBucketCount;
    int mRecordCount;
    CCRC32 mCRC32;
};
