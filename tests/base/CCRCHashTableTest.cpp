/*
 * Tests a hash table that maps byte-string keys to pointers and may hold several records for one
 * key. Lookups are checked in two ways: by key, through FindFirstData, FindNextData and
 * FindAllCRCHashData, and by walking positions from GetHeadPosition with MoveHashPositionNext.
 * Results are collected into multisets, because the order among records of one key is not part of
 * what is checked, while their number is. A long random run compares the table with a standard
 * multimap, and the last test makes allocations fail inside AddData.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>

#include "FailingNothrowNew.h"
#include "common/base/CCRCHashTable.h"
#include "common/base/CPtrArrayCtrl.h"

namespace {

// Small numbers stand in as addresses that are easy to tell apart. The tests compare these
// pointers and never read through them.
const void* Ptr(uintptr_t value) {
    return reinterpret_cast<const void*>(value);
}

// An absent key leaves the fresh array empty, so it comes back as an empty set.
std::multiset<const void*> AllOf(CCRCHashTable& table, const std::string& key) {
    CPtrArrayCtrl out;
    table.FindAllCRCHashData(&out, key.data(), static_cast<int>(key.size()));
    std::multiset<const void*> items;
    for (int i = 0; i < out.GetCount(); ++i) {
        items.insert(out.GetAt(i));
    }
    return items;
}

std::multiset<const void*> Walk(CCRCHashTable& table) {
    std::multiset<const void*> seen;
    tagHASHPOSITION pos;
    // GetHeadPosition fills pos and returns 0 for an empty table. When either call returns 0, pos
    // must no longer name a record, which the check after the loop confirms.
    for (int more = table.GetHeadPosition(pos); more; more = table.MoveHashPositionNext(pos)) {
        EXPECT_EQ(table.IsDataAvailable(pos), 1);
        seen.insert(table.GetDataAt(pos));
    }
    EXPECT_EQ(table.IsDataAvailable(pos), 0);
    return seen;
}

}  // namespace

TEST(CCRCHashTable, HashIsCrc32Mpeg2ModuloBucketCount) {
    for (int bucketCount : {4096, 0, -1}) {  // a count of 0 or below gives 4096
        SCOPED_TRACE(bucketCount);
        CCRCHashTable table(bucketCount);
        tagHASHPOSITION pos;
        EXPECT_EQ(table.GetHeadPosition(pos), 0);
        // 4096 is 0x1000, so the remainder is the low 12 bits of the CRC: 0x6E7 = 1767.
        table.AddData("123456789", 9, Ptr(1));  // 0x0376E6E7 % 4096 = 1767
        ASSERT_EQ(table.GetHeadPosition(pos), 1);
        EXPECT_EQ(pos.bucket, 1767);
        EXPECT_EQ(pos.index, 0);
        EXPECT_EQ(table.GetDataAt(pos), Ptr(1));
        EXPECT_EQ(table.MoveHashPositionNext(pos), 0);
        // The end position has the bucket number equal to the bucket count, one past the last
        // valid bucket.
        EXPECT_EQ(pos.bucket, 4096);
    }
}

TEST(CCRCHashTable, ThreeAddsOfOneKeyAreFoundOnceEach) {
    CCRCHashTable table;
    for (uintptr_t i = 1; i <= 3; ++i) {
        table.AddData("sensor", 6, Ptr(i));
    }
    // FindFirstData starts the search and FindNextData carries on from the record found last, so
    // the calls must come in this order with no other lookup between them.
    std::multiset<const void*> found{table.FindFirstData("sensor", 6)};
    found.insert(table.FindNextData("sensor", 6));
    found.insert(table.FindNextData("sensor", 6));
    EXPECT_EQ(found, (std::multiset<const void*>{Ptr(1), Ptr(2), Ptr(3)}));
    // Three records were handed out, so the fourth request ends the search with null.
    EXPECT_EQ(table.FindNextData("sensor", 6), nullptr);
    EXPECT_EQ(table.GetCount(), 3);
}

TEST(CCRCHashTable, KeysAreCopiedAndComparedByLengthAndBytes) {
    CCRCHashTable table;
    char key[] = "radar";
    table.AddData(key, 5, Ptr(1));
    table.AddData(key, 3, Ptr(2));  // "rad": a prefix is a different key
    std::strcpy(key, "xxxxx");      // the table keeps its own copy
    EXPECT_EQ(AllOf(table, "radar"), std::multiset<const void*>{Ptr(1)});
    EXPECT_EQ(AllOf(table, "rad"), std::multiset<const void*>{Ptr(2)});
    // "rada" lies between the two stored lengths and shares its bytes with "radar", so comparing
    // bytes without the length would find it.
    EXPECT_EQ(table.IsDataAvailable("rada", 4), 0);
    EXPECT_EQ(table.IsDataAvailable("xxxxx", 5), 0);
    // Deleting the longer key must not touch the record of its prefix.
    table.DeleteAllData("radar", 5);
    EXPECT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.FindFirstData("rad", 3), Ptr(2));
}

// Null or a negative length is the empty key: a key of its own, never read through.
TEST(CCRCHashTable, NullKeyAndNegativeLengthAreTheEmptyKey) {
    CCRCHashTable table;
    table.AddData(nullptr, 10, Ptr(1));
    table.AddData("abc", -3, Ptr(2));
    table.AddData("abc", 0, Ptr(3));
    // The same pointer with its real length is an ordinary key, kept apart from the three empty
    // ones.
    table.AddData("abc", 3, Ptr(4));
    EXPECT_EQ(table.GetCount(), 4);
    EXPECT_EQ(AllOf(table, ""), (std::multiset<const void*>{Ptr(1), Ptr(2), Ptr(3)}));
    EXPECT_EQ(AllOf(table, "abc"), std::multiset<const void*>{Ptr(4)});
    table.DeleteAllData(nullptr, 0);
    EXPECT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.FindFirstData("abc", 3), Ptr(4));
}

TEST(CCRCHashTable, FindAllLeavesOutAloneForAbsentKeys) {
    CCRCHashTable table;
    table.AddData("one", 3, Ptr(1));
    CPtrArrayCtrl out;
    // This entry marks the array: it must survive both failed lookups, which shows that a miss
    // neither clears nor extends the output.
    out.AddData(Ptr(999), -1);
    table.FindAllCRCHashData(&out, "two", 3);
    table.FindAllCRCHashData(&out, "on", 2);
    ASSERT_EQ(out.GetCount(), 1);
    EXPECT_EQ(out.GetAt(0), Ptr(999));
    // The key exists here, so the null output array itself has to be tolerated.
    table.FindAllCRCHashData(nullptr, "one", 3);
}

TEST(CCRCHashTable, SetAndDeleteSingleRecords) {
    CCRCHashTable table;
    // SetData replaces the data of an existing record and does not create one, so the count stays
    // 0 on an empty table.
    table.SetData("k", 1, Ptr(1));
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.DeleteFirstData("k", 1), nullptr);
    EXPECT_EQ(table.DeleteNextData("k", 1), nullptr);
    table.AddData("k", 1, Ptr(1));
    table.SetData("k", 1, Ptr(2));
    EXPECT_EQ(table.FindFirstData("k", 1), Ptr(2));
    table.AddData("k", 1, Ptr(3));
    // Either record may count as the first. After it is removed the other takes that place, so two
    // calls must yield both.
    std::multiset<const void*> removed{table.DeleteFirstData("k", 1)};
    removed.insert(table.DeleteFirstData("k", 1));
    EXPECT_EQ(removed, (std::multiset<const void*>{Ptr(2), Ptr(3)}));
    EXPECT_EQ(table.GetCount(), 0);
}

TEST(CCRCHashTable, SharedBucketKeepsOtherKeysAndWalkSeesAll) {
    // With a single bucket all keys collide, so finding and deleting the right records depends on
    // the key comparison alone.
    CCRCHashTable table(1);
    table.AddData("a", 1, Ptr(1));
    table.AddData("b", 1, Ptr(2));
    table.AddData("a", 1, Ptr(3));
    table.AddData("c", 1, Ptr(4));
    EXPECT_EQ(Walk(table), (std::multiset<const void*>{Ptr(1), Ptr(2), Ptr(3), Ptr(4)}));
    table.DeleteAllData("a", 1);
    EXPECT_EQ(Walk(table), (std::multiset<const void*>{Ptr(2), Ptr(4)}));
    table.DeleteAll();
    EXPECT_EQ(table.GetCount(), 0);
    tagHASHPOSITION pos;
    EXPECT_EQ(table.GetHeadPosition(pos), 0);
}

TEST(CCRCHashTable, RandomOperationsAgreeWithUnorderedMultimap) {
    std::mt19937 rng(777);
    // Keys of 0 to 3 letters over three letters give 1 + 3 + 9 + 27 = 40 possibilities for 32
    // buckets, so some of them must share one.
    CCRCHashTable table(32);
    std::unordered_multimap<std::string, const void*> model;
    auto modelAll = [&](const std::string& key) {
        std::multiset<const void*> items;
        auto range = model.equal_range(key);
        for (auto it = range.first; it != range.second; ++it) {
            items.insert(it->second);
        }
        return items;
    };
    // Each added record gets a new number, so a lost, doubled or misplaced record shows up in the
    // sets.
    uintptr_t nextData = 1;
    for (int step = 0; step < 4000; ++step) {
        // Short keys over a small alphabet: prefixes, repeats and the empty key all occur.
        std::string key(rng() % 4, ' ');
        for (char& c : key) {
            c = static_cast<char>('a' + rng() % 3);
        }
        const int length = static_cast<int>(key.size());
        // Half of the steps add, so the table tends to hold records for the deletions and lookups
        // to work on.
        switch (rng() % 6) {
        case 0:
        case 1:
        case 2: {
            const void* data = Ptr(nextData++);
            table.AddData(key.data(), length, data);
            model.emplace(key, data);
            break;
        }
        case 3: {
            const void* removed = table.DeleteFirstData(key.data(), length);
            if (model.count(key) == 0) {
                EXPECT_EQ(removed, nullptr);
                break;
            }
            // The table may remove any record of the key, so the model looks up the very pointer
            // that was returned and drops that one.
            auto range = model.equal_range(key);
            auto it = range.first;
            while (it != range.second && it->second != removed) {
                ++it;
            }
            // A fatal check is needed, because erasing the end iterator below would be undefined.
            ASSERT_NE(it, range.second) << "removed data was not a record of the key";
            model.erase(it);
            break;
        }
        case 4:
            table.DeleteAllData(key.data(), length);
            model.erase(key);
            break;
        default:
            EXPECT_EQ(table.IsDataAvailable(key.data(), length), model.count(key) ? 1 : 0);
            EXPECT_EQ(AllOf(table, key), modelAll(key));
            break;
        }
        // Stopping at the first wrong count keeps later steps from reporting follow-on errors.
        ASSERT_EQ(table.GetCount(), static_cast<int>(model.size()));
    }
    std::multiset<const void*> everything;
    for (const auto& entry : model) {
        everything.insert(entry.second);
    }
    EXPECT_EQ(Walk(table), everything);
}

TEST(CCRCHashTable, FailedAllocationsAddNothing) {
    CCRCHashTable table;
    for (int failing = 0; failing < 3; ++failing) {  // record, key copy, bucket
        SCOPED_TRACE(failing);
        // The argument is the number of allocations that still succeed, so 2 lets the record and
        // the key copy through and fails the bucket.
        FailNothrowNewAfter(failing);
        table.AddData("key", 3, Ptr(1));
        StopFailingNothrowNew();
        EXPECT_EQ(table.GetCount(), 0);
        EXPECT_EQ(table.FindFirstData("key", 3), nullptr);
    }
    // After three failed adds the same table must still accept the key.
    table.AddData("key", 3, Ptr(1));
    EXPECT_EQ(table.FindFirstData("key", 3), Ptr(1));
}
