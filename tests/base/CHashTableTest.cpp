/*
 * Checks a hash table that stores pointers under 64-bit keys, allows several records per key and
 * places each key in the bucket given by key modulo the bucket count. Tests pick keys that share a
 * bucket or miss it, then read the table back through its search calls, through AllOf for one key,
 * or through Walk, which moves a position over the whole table. Where a key has several records,
 * results are gathered in multisets, so duplicates count but search order does not. The closing
 * tests compare a long random run with a standard multimap and make allocations fail on purpose.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

#include "FailingNothrowNew.h"
#include "common/base/CHashTable.h"
#include "common/base/CPtrArrayCtrl.h"

namespace {

// The tests compare these pointers but never dereference them. Numbers start at 1, because Ptr(0)
// would equal the nullptr that searches return when nothing is found.
const void* Ptr(uintptr_t value) {
    return reinterpret_cast<const void*>(value);
}

std::multiset<const void*> Items(CPtrCtrl& list) {
    std::multiset<const void*> items;
    for (int i = 0; i < list.GetCount(); ++i) {
        items.insert(list.GetAt(i));
    }
    return items;
}

// Collects into a fresh array, so a key without records gives an empty set.
std::multiset<const void*> AllOf(CHashTable& table, uint64_t key) {
    CPtrArrayCtrl out;
    table.FindAllHashData(&out, key);
    return Items(out);
}

// Every record's data, by a position walk; also checks that the walk ends cleanly.
std::multiset<const void*> Walk(CHashTable& table) {
    std::multiset<const void*> seen;
    // Can stay unset, because GetHeadPosition writes the position even when the table is empty;
    // the checks after the loop rely on that.
    tagHASHPOSITION pos;
    for (int more = table.GetHeadPosition(pos); more; more = table.MoveHashPositionNext(pos)) {
        EXPECT_EQ(table.IsDataAvailable(pos), 1);
        seen.insert(table.GetDataAt(pos));
    }
    EXPECT_EQ(table.IsDataAvailable(pos), 0);
    EXPECT_EQ(table.GetDataAt(pos), nullptr);
    return seen;
}

}  // namespace

TEST(CHashTable, KeyModuloBucketCountChoosesTheBucket) {
    for (int bucketCount : {4096, 0, -7}) {  // a count of 0 or below gives 4096
        SCOPED_TRACE(bucketCount);
        CHashTable table(bucketCount);
        // Starting from -1 shows that GetHeadPosition itself moves the bucket to 4096, one past
        // the last bucket, when there is no record.
        tagHASHPOSITION pos{-1, -1};
        EXPECT_EQ(table.GetHeadPosition(pos), 0);
        EXPECT_EQ(pos.bucket, 4096);

        // Both keys land in one bucket: 9096 % 4096 = 904 and 5000 % 4096 = 904. The larger key
        // goes in first, so index 0 holding Ptr(2) shows that the walk follows the order of adding
        // here, not key order.
        table.AddData(5000 + 4096, Ptr(2));
        table.AddData(5000, Ptr(1));
        ASSERT_EQ(table.GetHeadPosition(pos), 1);
        EXPECT_EQ(pos.bucket, 904);
        EXPECT_EQ(pos.index, 0);
        EXPECT_EQ(table.GetDataAt(pos), Ptr(2));
        ASSERT_EQ(table.MoveHashPositionNext(pos), 1);
        EXPECT_EQ(pos.bucket, 904);
        EXPECT_EQ(pos.index, 1);
        EXPECT_EQ(table.GetDataAt(pos), Ptr(1));
        EXPECT_EQ(table.MoveHashPositionNext(pos), 0);
    }
}

TEST(CHashTable, ThreeAddsOfOneKeyAreFoundOnceEach) {
    CHashTable table;
    table.AddData(42, Ptr(1));
    table.AddData(42, Ptr(2));
    table.AddData(42, Ptr(3));
    EXPECT_EQ(table.GetCount(), 3);
    // The first search gives one record and each next call another; the multiset would expose a
    // record returned twice, and the fourth call must report the end.
    std::multiset<const void*> found{table.FindFirstData(42)};
    found.insert(table.FindNextData(42));
    found.insert(table.FindNextData(42));
    EXPECT_EQ(found, (std::multiset<const void*>{Ptr(1), Ptr(2), Ptr(3)}));
    EXPECT_EQ(table.FindNextData(42), nullptr);
    EXPECT_EQ(AllOf(table, 42), found);
}

// The next forms continue the last search in the bucket, even one for another key: the search
// for key 2 already passed both records of key 1, so FindNextData(1) finds nothing more.
TEST(CHashTable, NextFormsContinueTheBucketsLastSearch) {
    CHashTable table(1);
    table.AddData(1, Ptr(10));
    table.AddData(2, Ptr(20));
    table.AddData(1, Ptr(30));
    // One bucket holds all three records, so keys 1 and 2 share a single search state.
    EXPECT_EQ(table.FindFirstData(2), Ptr(20));
    EXPECT_EQ(table.FindNextData(1), nullptr);
    EXPECT_EQ(AllOf(table, 1), (std::multiset<const void*>{Ptr(10), Ptr(30)}));
    // A new first search restarts the bucket, so key 1 gives its two records again before the
    // nullptr.
    EXPECT_NE(table.FindFirstData(1), nullptr);
    EXPECT_NE(table.FindNextData(1), nullptr);
    EXPECT_EQ(table.FindNextData(1), nullptr);
}

TEST(CHashTable, DeleteAllDataLeavesOtherKeysOfTheBucket) {
    CHashTable table;
    // With the default 4096 buckets, 123 and 4219 both fall in bucket 123, so the delete has to
    // compare whole keys and not just empty the bucket.
    const uint64_t k = 123;
    table.AddData(k, Ptr(1));
    table.AddData(k + 4096, Ptr(2));
    table.AddData(k, Ptr(3));
    table.AddData(k + 4096, Ptr(4));
    table.DeleteAllData(k);
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.IsDataAvailable(k), 0);
    EXPECT_EQ(table.IsDataAvailable(k + 4096), 1);
    EXPECT_EQ(AllOf(table, k + 4096), (std::multiset<const void*>{Ptr(2), Ptr(4)}));
    EXPECT_EQ(Walk(table), (std::multiset<const void*>{Ptr(2), Ptr(4)}));
    table.DeleteAllData(k);  // nothing left of k
    EXPECT_EQ(table.GetCount(), 2);
}

TEST(CHashTable, FindAllAppendsAndLeavesOutAloneForAbsentKeys) {
    CHashTable table;
    table.AddData(7, Ptr(70));
    table.AddData(7, Ptr(71));
    CPtrArrayCtrl out;
    out.AddData(Ptr(999), -1);
    table.FindAllHashData(&out, 8);
    // Key 4103 shares bucket 7 with the stored records, so this search meets records and must
    // reject them by key. Keys 8 and 99999 (bucket 1695) lead to empty buckets instead.
    table.FindAllHashData(&out, 7 + 4096);
    table.FindAllHashData(&out, 99999);
    ASSERT_EQ(out.GetCount(), 1);
    EXPECT_EQ(out.GetAt(0), Ptr(999));
    table.FindAllHashData(&out, 7);
    EXPECT_EQ(Items(out), (std::multiset<const void*>{Ptr(999), Ptr(70), Ptr(71)}));
    // Nothing is checked afterwards: a null output only has to be accepted without a crash.
    table.FindAllHashData(nullptr, 7);
}

TEST(CHashTable, SetAndDeleteSingleRecords) {
    CHashTable table;
    table.SetData(5, Ptr(1));  // absent: nothing
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.DeleteFirstData(5), nullptr);
    EXPECT_EQ(table.DeleteNextData(5), nullptr);

    table.AddData(5, Ptr(1));
    // SetData replaces the data of an existing record, so the count stays at 1; with the key
    // absent, as above, it does not add one.
    table.SetData(5, Ptr(2));
    EXPECT_EQ(table.FindFirstData(5), Ptr(2));
    EXPECT_EQ(table.GetCount(), 1);

    table.AddData(5, Ptr(3));
    // Either record may come out first, so the two removals are compared as a set.
    std::multiset<const void*> removed{table.DeleteFirstData(5)};
    EXPECT_EQ(table.GetCount(), 1);
    removed.insert(table.DeleteFirstData(5));
    EXPECT_EQ(removed, (std::multiset<const void*>{Ptr(2), Ptr(3)}));
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.DeleteFirstData(5), nullptr);
    EXPECT_EQ(table.GetCount(), 0);
}

TEST(CHashTable, DeleteNextDataRemovesTheRecordItFinds) {
    CHashTable table(1);
    table.AddData(1, Ptr(10));
    table.AddData(1, Ptr(11));
    table.AddData(2, Ptr(20));
    // The first search sets the point from which DeleteNextData continues, so the record it
    // removes must be the other one of key 1, and the found one must survive.
    const void* first = table.FindFirstData(1);
    const void* next = table.DeleteNextData(1);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, first);
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(AllOf(table, 1), std::multiset<const void*>{first});
}

TEST(CHashTable, PositionsOutsideTheTableNameNoRecord) {
    CHashTable table(8);
    table.AddData(3, Ptr(1));
    // With 8 buckets, valid bucket numbers are 0 to 7, and key 3 sits in bucket 3 at index 0. The
    // cases are a bucket below and above the range, an index past and before the record, and an
    // empty bucket.
    for (tagHASHPOSITION pos : {tagHASHPOSITION{-1, 0}, tagHASHPOSITION{8, 0},
                                tagHASHPOSITION{3, 1}, tagHASHPOSITION{3, -1},
                                tagHASHPOSITION{0, 0}}) {
        EXPECT_EQ(table.IsDataAvailable(pos), 0);
        EXPECT_EQ(table.GetDataAt(pos), nullptr);
    }
    tagHASHPOSITION beyond{100, 0};
    EXPECT_EQ(table.MoveHashPositionNext(beyond), 0);
    // Index -1 stands just before the first slot of bucket 0, so the move looks through the empty
    // buckets 0 to 2 and stops at bucket 3.
    tagHASHPOSITION before{0, -1};
    ASSERT_EQ(table.MoveHashPositionNext(before), 1);
    EXPECT_EQ(before.bucket, 3);
    EXPECT_EQ(table.GetDataAt(before), Ptr(1));
}

TEST(CHashTable, DeleteAllEmptiesTheTable) {
    CHashTable table(16);
    // 100 keys over 16 buckets put 6 or 7 records in each, so DeleteAll has to clear buckets that
    // hold several records.
    for (uintptr_t i = 1; i <= 100; ++i) {
        table.AddData(i, Ptr(i));
    }
    table.DeleteAll();
    EXPECT_EQ(table.GetCount(), 0);
    tagHASHPOSITION pos;
    EXPECT_EQ(table.GetHeadPosition(pos), 0);
    table.AddData(1, Ptr(1));
    EXPECT_EQ(table.FindFirstData(1), Ptr(1));
}

// Random operations against std::unordered_multimap; records of one key are compared as
// multisets because the table's order is its search order.
TEST(CHashTable, RandomOperationsAgreeWithUnorderedMultimap) {
    std::mt19937 rng(4242);
    CHashTable table(64);
    std::unordered_multimap<uint64_t, const void*> model;
    auto modelAll = [&](uint64_t key) {
        std::multiset<const void*> items;
        auto range = model.equal_range(key);
        for (auto it = range.first; it != range.second; ++it) {
            items.insert(it->second);
        }
        return items;
    };
    // Each added record gets its own number, so a pointer returned by a delete identifies exactly
    // one record of the model.
    uintptr_t nextData = 1;
    for (int step = 0; step < 5000; ++step) {
        // Keys collide in buckets (64) and repeat (300 distinct).
        const uint64_t key = (rng() % 300) * 0x100000001ull;
        switch (rng() % 6) {
        case 0:
        case 1:
        case 2: {
            const void* data = Ptr(nextData++);
            table.AddData(key, data);
            model.emplace(key, data);
            break;
        }
        case 3: {
            const void* removed = table.DeleteFirstData(key);
            if (model.count(key) == 0) {
                EXPECT_EQ(removed, nullptr);
                break;
            }
            // The table chooses which record of the key goes, so the model looks up the returned
            // pointer and erases that same one; otherwise the two would drift apart.
            auto range = model.equal_range(key);
            auto it = range.first;
            while (it != range.second && it->second != removed) {
                ++it;
            }
            ASSERT_NE(it, range.second) << "removed data was not a record of the key";
            model.erase(it);
            break;
        }
        case 4:
            table.DeleteAllData(key);
            model.erase(key);
            break;
        default:
            EXPECT_EQ(table.IsDataAvailable(key), model.count(key) ? 1 : 0);
            EXPECT_EQ(AllOf(table, key), modelAll(key));
            break;
        }
        ASSERT_EQ(table.GetCount(), static_cast<int>(model.size()));
    }
    std::multiset<const void*> everything;
    for (const auto& entry : model) {
        everything.insert(entry.second);
    }
    EXPECT_EQ(Walk(table), everything);
}

TEST(CHashTable, FailedAllocationsAddNothing) {
    CHashTable table;
    // The argument is the number of allocations that still succeed: 0 fails the record itself,
    // while 1 lets the record through and fails the bucket that should hold it.
    FailNothrowNewAfter(0);  // the record
    table.AddData(1, Ptr(1));
    FailNothrowNewAfter(1);  // the bucket
    table.AddData(2, Ptr(2));
    StopFailingNothrowNew();
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.FindFirstData(1), nullptr);
    EXPECT_EQ(table.FindFirstData(2), nullptr);
    table.AddData(2, Ptr(2));
    EXPECT_EQ(table.FindFirstData(2), Ptr(2));

    FailNothrowNewAfter(0);  // the bucket array
    CHashTable without;
    StopFailingNothrowNew();
    // Allocation works again here, yet the add is still ignored: a table whose bucket array failed
    // at construction stays empty and does not retry.
    without.AddData(1, Ptr(1));
    EXPECT_EQ(without.GetCount(), 0);
    EXPECT_EQ(without.FindFirstData(1), nullptr);
    tagHASHPOSITION pos;
    EXPECT_EQ(without.GetHeadPosition(pos), 0);
}
