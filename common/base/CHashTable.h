#pragma once
// Multi-map from unsigned 64-bit keys to borrowed pointers; a key's bucket is the key modulo
// the bucket count. The table frees only its own records and buckets, never the data.
//
// Several records of one key are found in the bucket's outward search order, not in the order
// they were added. The next forms continue the last search made in the key's bucket, even one
// for another key, and after deletions they work on positions and may skip records:
// DeleteAllData is the reliable way to remove every record of a key.
//
// No locking, and look-ups change the buckets' search state: one thread at a time.
#include <cstdint>

#include "common/base/CPtrCtrl.h"
#include "common/base/tagHASHPOSITION.h"
#include "common/platform/zolt_common_export.h"

class CPtrArrayCtrl;

class ZOLT_COMMON_API CHashTable {
public:
    // A count of 0 or below gives the default 4096.
    explicit CHashTable(int bucketCount = 4096);
    virtual ~CHashTable();
    // The table owns its buckets and records.
    CHashTable(const CHashTable&) = delete;
    CHashTable& operator=(const CHashTable&) = delete;

    // Appends a record; an existing key is not replaced. Adds nothing when memory runs out.
    void AddData(uint64_t key, const void* data);
    void SetData(uint64_t key, const void* data);
    const void* FindFirstData(uint64_t key);
    const void* FindNextData(uint64_t key);
    // Appends the data of every record of the key to out, in bucket order.
    void FindAllHashData(CPtrCtrl* out, uint64_t key);
    const void* DeleteFirstData(uint64_t key);
    const void* DeleteNextData(uint64_t key);
    void DeleteAllData(uint64_t key);
    void DeleteAll();
    int IsDataAvailable(uint64_t key);
    int GetCount() const;

    // A walk visits every record once, provided the table is not changed meanwhile.
    int GetHeadPosition(tagHASHPOSITION& pos);
    int MoveHashPositionNext(tagHASHPOSITION& pos);
    int IsDataAvailable(tagHASHPOSITION pos);
    const void* GetDataAt(tagHASHPOSITION pos);

private:
    void InitHashTable();
    CPtrArrayCtrl* BucketOf(uint64_t key) const;
    const void* DeleteFoundRecord(CPtrArrayCtrl* bucket, int index);

    CPtrArrayCtrl** mppBuckets;
    int mBucketCount;
    int mRecordCount;
};
