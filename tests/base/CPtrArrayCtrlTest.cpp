/*
 * Checks the rules particular to the array container: how its capacity grows and shrinks, what its
 * insert and delete calls return, how a move is limited to the array, and which calls change the
 * remembered position where searches start. Most tests fill an array with small numbers disguised
 * as pointers, run one operation and compare the whole content afterwards. Several use a table of
 * cases, with a trace naming the case that failed. A list container serves as a second kind of
 * source, because the array reports a different result for it.
 */
#include <gtest/gtest.h>

#include "common/base/CPtrArrayCtrl.h"
#include "common/base/CPtrListCtrl.h"
#include "ptr_ctrl_test_util.h"

namespace {

// Distinct letters let a moved array be read as a string, so a wrong order is visible in the
// failure text.
std::vector<uintptr_t> Letters() { return {'A', 'B', 'C', 'D', 'E'}; }

TEST(CPtrArrayCtrl, CapacityGrowsByDoublingAndShrinksOnlyAboveThirtyTwo) {
    struct Case {
        const char* what;
        int before;  // items added one by one
        int after;   // items left after deleting from the end in one call
        int capacityBefore;
        int capacityAfter;
    };
    // Growth goes 32, 64, 128, 256. Shrinking halves as often as it can in one call: 33 items left
    // in 256 slots end in 64, not 128. An array exactly half full, 64 items in 128 slots, keeps
    // its capacity, and so does one left with 32 items or fewer, even when it becomes empty.
    const Case cases[] = {
        {"first item", 1, 1, 32, 32},
        {"33rd item", 33, 33, 64, 64},
        {"64 slots down to 31", 64, 31, 64, 64},
        {"64 slots, 40 down to 20", 40, 20, 64, 64},
        {"128 slots, 100 down to 40", 100, 40, 128, 64},
        {"256 slots, 129 down to 33", 129, 33, 256, 64},
        {"128 slots, 100 down to 0", 100, 0, 128, 128},
        {"exactly 32", 32, 32, 32, 32},
        {"65 down to 64", 65, 64, 128, 128},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CPtrArrayCtrl a;
        EXPECT_EQ(a.GetCapability(), 0);
        EXPECT_EQ(a.GetDataPtr(), nullptr);
        for (int i = 0; i < k.before; ++i) a.AddData(P(static_cast<uintptr_t>(i)), -1);
        EXPECT_EQ(a.GetCapability(), k.capacityBefore);
        // Deletes the tail in a single call, for example DeleteAt(40, 60) to go from 100 items to
        // 40.
        if (k.after < k.before) a.DeleteAt(k.after, k.before - k.after);
        EXPECT_EQ(a.GetCapability(), k.capacityAfter);
        EXPECT_EQ(a.GetCount(), k.after);
        // Each item equals its index, so this shows that the survivors kept their order when the
        // storage was resized.
        for (int i = 0; i < k.after; ++i) ASSERT_EQ(V(a.GetDataPtr()[i]), static_cast<uintptr_t>(i));
    }
    CPtrArrayCtrl a;
    Fill(a, {1, 2});
    // DeleteAll gives up the storage, unlike DeleteAt down to 0 items, which kept its 128 slots
    // above.
    a.DeleteAll();
    EXPECT_EQ(a.GetCapability(), 0);
    EXPECT_EQ(a.GetDataPtr(), nullptr);
}

TEST(CPtrArrayCtrl, AddPtrCtrlReturnsWhereTheItemsWent) {
    struct Case {
        bool fromArray;
        int index;
        int result;
        std::vector<uintptr_t> items;
    };
    // An array source reports the index of the first inserted item. A list source at index 1
    // reports 1 + 2 = 3, the position behind its two items. Index 50 lies past the 3 items and so
    // appends.
    const Case cases[] = {
        {true, 1, 1, {1, 8, 9, 2, 3}},
        {true, -1, 3, {1, 2, 3, 8, 9}},
        {true, 50, 3, {1, 2, 3, 8, 9}},
        {false, 1, 3, {1, 8, 9, 2, 3}},   // the position after the last inserted item
        {false, 3, 5, {1, 2, 3, 8, 9}},
        {false, -1, -1, {1, 2, 3, 8, 9}}, // appending reports -1
        {false, 50, -1, {1, 2, 3, 8, 9}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.fromArray << " " << k.index);
        CPtrArrayCtrl a;
        Fill(a, {1, 2, 3});
        CPtrArrayCtrl arraySource;
        CPtrListCtrl listSource;
        Fill(arraySource, {8, 9});
        Fill(listSource, {8, 9});
        CPtrCtrl* source = k.fromArray ? static_cast<CPtrCtrl*>(&arraySource) : &listSource;
        EXPECT_EQ(a.AddPtrCtrl(source, k.index), k.result);
        EXPECT_EQ(Items(a), k.items);
    }
    CPtrArrayCtrl a;
    Fill(a, {1, 2});
    CPtrListCtrl empty;
    EXPECT_EQ(a.AddPtrCtrl(nullptr, 0), -1);
    EXPECT_EQ(a.AddPtrCtrl(&empty, 0), -1);
    // Inserting an array into itself must use the items as they were before the call: {1, 2} at
    // index 1 gives 1, then 1 2, then 2.
    EXPECT_EQ(a.AddPtrCtrl(&a, 1), 1);
    EXPECT_EQ(Items(a), (std::vector<uintptr_t>{1, 1, 2, 2}));
}

TEST(CPtrArrayCtrl, DeleteAtBelowOneReturnsTheItemAndKeepsIt) {
    CPtrArrayCtrl a;
    Fill(a, {1, 2, 3});
    EXPECT_EQ(V(a.DeleteAt(1, 0)), 2u);
    EXPECT_EQ(V(a.DeleteAt(1, -5)), 2u);
    EXPECT_EQ(a.GetCount(), 3);
    // The count is limited to the items that remain, so 100 removes just the 2 and the 3, and the
    // result is still the first item removed.
    EXPECT_EQ(V(a.DeleteAt(1, 100)), 2u);
    EXPECT_EQ(Items(a), (std::vector<uintptr_t>{1}));
}

TEST(CPtrArrayCtrl, MoveDataKeepsTheRunInsideTheArray) {
    struct Case {
        int from, count, to;
        bool moved;
        const char* result;
    };
    // The target is the index where the run starts after the move: A moved to 3 gives BCDAE. Two
    // letters in an array of five can start at 3 at the latest, so target 4 becomes 3.
    const Case cases[] = {
        {0, 1, 3, true, "BCDAE"},
        {3, 1, 0, true, "DABCE"},
        {2, 1, -1, true, "CABDE"},   // a negative target means 0
        {0, 2, 4, true, "CDEAB"},    // limited so the run ends at the last item
        {3, 9, 0, true, "DEABC"},    // count limited to the items from `from`
        {9, 1, 0, true, "EABCD"},    // from limited to the last index
        {4, 1, 9, false, "ABCDE"},   // already there
        {1, 0, 3, false, "ABCDE"},
        {-1, 1, 3, false, "ABCDE"},
        {0, 5, 2, false, "ABCDE"},   // the whole array has nowhere to go
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.from << "," << k.count << "," << k.to);
        CPtrArrayCtrl a;
        Fill(a, Letters());
        EXPECT_EQ(a.MoveData(k.from, k.count, k.to), k.moved);
        std::string text;
        for (uintptr_t v : Items(a)) text += static_cast<char>(v);
        EXPECT_EQ(text, k.result);
    }
    CPtrArrayCtrl one;
    Fill(one, {1});
    EXPECT_FALSE(one.MoveData(0, 1, 1));
}

TEST(CPtrArrayCtrl, QuickSortTouchesOnlyTheGivenRange) {
    CPtrArrayCtrl a;
    Fill(a, {9, 8, 7, 6, 5, 4});
    // Both bounds are inclusive: indexes 2 to 4 hold 7 6 5 and become 5 6 7, while 9, 8 and 4 stay
    // put.
    a.QuickSort(2, 4, [](void* x, void* y) { return V(x) < V(y) ? -1 : V(x) > V(y) ? 1 : 0; });
    EXPECT_EQ(Items(a), (std::vector<uintptr_t>{9, 8, 5, 6, 7, 4}));
    a.QuickSort(4, 2, [](void* x, void* y) { return V(x) < V(y) ? -1 : 1; });  // first limited to last
    EXPECT_EQ(Items(a), (std::vector<uintptr_t>{9, 8, 5, 6, 7, 4}));
}

TEST(CPtrArrayCtrl, AccessesMoveTheRememberedPositionAndSearchesDoNot) {
    const std::vector<uintptr_t> items{1, 2, 3, 4, 5, 6};
    CPtrArrayCtrl a;
    Fill(a, items);
    a.GetAt(2);
    EXPECT_EQ(RememberedPosition(a, items), 2);
    EXPECT_EQ(a.FindFirst(P(5), nullptr), 4);
    EXPECT_EQ(RememberedPosition(a, items), 2);
    a.GetTail();
    EXPECT_EQ(RememberedPosition(a, items), 5);
    a.GetHead();
    EXPECT_EQ(RememberedPosition(a, items), 0);
    a.Set(3, P(4));
    EXPECT_EQ(RememberedPosition(a, items), 3);
    // The move takes the remembered position along to the target: it was 3 after Set and is 4 now.
    a.MoveData(1, 1, 4);  // 1 3 4 5 2 6
    const std::vector<uintptr_t> moved{1, 3, 4, 5, 2, 6};
    EXPECT_EQ(RememberedPosition(a, moved), 4);
    // A copy takes over the items but not the remembered position, which starts at 0.
    CPtrArrayCtrl copy(&a);
    EXPECT_EQ(RememberedPosition(copy, moved), 0);
    a.DeleteAt(5, 1);  // the remembered position is now past the end: searches start at 0
    EXPECT_EQ(RememberedPosition(a, moved), 0);
}

TEST(CPtrArrayCtrl, FindAllWithoutCompareLeavesOutAlone) {
    CPtrArrayCtrl a;
    Fill(a, {1, 2, 1});
    CPtrArrayCtrl out;
    Fill(out, {7});
    a.FindAll(&out, P(1), nullptr);
    EXPECT_EQ(Items(out), (std::vector<uintptr_t>{7}));
    // The callback signals a match with a nonzero value, not with 0 as in sorting. The output
    // receives the indexes 0 and 2 stored as pointers, and the earlier 7 is replaced.
    a.FindAll(&out, P(1), [](const void* item, const void* key) -> int { return item == key; });
    EXPECT_EQ(Items(out), (std::vector<uintptr_t>{0, 2}));
}

}  // namespace
