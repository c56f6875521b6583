/*
 * Checks what is particular to the linked list: how moves and deletes treat their limits, what the
 * calls return, and which node stays remembered after each operation. The remembered position
 * serves as a shortcut for positioned access and as the start of searches, so a structural change
 * must leave it on a live node or on none. Many tests therefore compare the items, the tail and
 * RememberedPosition after a change. The last test makes allocations fail to show that an
 * insertion happens completely or not at all.
 */
#include <gtest/gtest.h>

#include "common/base/CPtrArrayCtrl.h"
#include "common/base/CPtrListCtrl.h"
#include "FailingNothrowNew.h"
#include "ptr_ctrl_test_util.h"

namespace {

// Values start at 100, so an item tells its original index and can't be confused with the small
// values that tests add.
std::vector<uintptr_t> Range(int n) {
    std::vector<uintptr_t> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<uintptr_t>(100 + i));
    return v;
}

TEST(CPtrListCtrl, MoveDataToANegativeTargetGoesToTheEnd) {
    struct Case {
        int from, count, to;
        bool moved;
        const char* result;
    };
    // The target index counts in the list left after the block is taken out. For {1, 2, 2},
    // removing BC leaves ADE, and inserting at 2 gives ADBCE. For {0, 2, 4}, only CDE is left, so
    // 4 is limited to 3, the end. A start of 9 becomes the last index 4, and a count of 9 from
    // index 3 covers just D and E.
    const Case cases[] = {
        {0, 1, 3, true, "BCDAE"},
        {3, 1, 0, true, "DABCE"},
        {2, 1, -1, true, "ABDEC"},   // unlike the array: the end
        {0, 2, -1, true, "CDEAB"},
        {0, 2, 4, true, "CDEAB"},    // inserts clamp to the end
        {3, 9, 0, true, "DEABC"},
        {9, 1, 0, true, "EABCD"},
        {1, 2, 2, true, "ADBCE"},
        {4, 1, 9, false, "ABCDE"},   // limited to the last index: already there
        {1, 0, 3, false, "ABCDE"},
        {-1, 1, 3, false, "ABCDE"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.from << "," << k.count << "," << k.to);
        CPtrListCtrl l;
        Fill(l, {'A', 'B', 'C', 'D', 'E'});
        EXPECT_EQ(l.MoveData(k.from, k.count, k.to), k.moved);
        std::string text;
        for (uintptr_t v : Items(l)) text += static_cast<char>(v);
        EXPECT_EQ(text, k.result);
        // The tail is checked separately because it's reached without walking the nodes: a move
        // could give the right sequence and still leave a stale tail.
        EXPECT_EQ(static_cast<char>(V(l.GetTail())), k.result[4]);
    }
}

TEST(CPtrListCtrl, DeleteAtBelowOneReturnsNull) {
    CPtrListCtrl l;
    Fill(l, {1, 2, 3});
    EXPECT_EQ(l.DeleteAt(1, 0), nullptr);
    EXPECT_EQ(l.DeleteAt(1, -1), nullptr);
    EXPECT_EQ(l.GetCount(), 3);
    // The count is cut to what follows the index, so 2 and 3 both go; the return value is the
    // first item removed.
    EXPECT_EQ(V(l.DeleteAt(1, 100)), 2u);
    EXPECT_EQ(Items(l), (std::vector<uintptr_t>{1}));
}

TEST(CPtrListCtrl, AddPtrCtrlReturnsTheNumberInserted) {
    CPtrListCtrl l;
    Fill(l, {1, 2, 3});
    CPtrArrayCtrl array;
    Fill(array, {8, 9});
    CPtrListCtrl empty;
    EXPECT_EQ(l.AddPtrCtrl(nullptr, 0), 0);
    EXPECT_EQ(l.AddPtrCtrl(&empty, 0), 0);
    EXPECT_EQ(l.AddPtrCtrl(&array, 1), 2);
    EXPECT_EQ(Items(l), (std::vector<uintptr_t>{1, 8, 9, 2, 3}));
    // Adding the list to itself must take the five items present at the start. Reading until the
    // source ends would never finish, as the source grows too.
    EXPECT_EQ(l.AddPtrCtrl(&l, -1), 5);
    EXPECT_EQ(Items(l), (std::vector<uintptr_t>{1, 8, 9, 2, 3, 1, 8, 9, 2, 3}));
    EXPECT_EQ(V(l.GetTail()), 3u);
}

// Positioning walks from the head, the tail or the remembered node; whichever it takes, the
// item must be the right one, including right after the structure changed.
TEST(CPtrListCtrl, PositionedAccessReachesTheRightNodeFromEveryStart) {
    const std::vector<uintptr_t> items = Range(10);
    CPtrListCtrl l;
    Fill(l, items);
    // Tries all 100 pairs of remembered and wanted index, so that each way of choosing the
    // starting point is used in both directions.
    for (int from = 0; from < 10; ++from) {
        for (int to = 0; to < 10; ++to) {
            l.GetAt(from);
            ASSERT_EQ(V(l.GetAt(to)), items[static_cast<size_t>(to)]) << from << "->" << to;
        }
    }
    l.GetAt(8);
    EXPECT_EQ(V(l.GetAt(7)), items[7]);
    EXPECT_EQ(RememberedPosition(l, items), 7);
}

// The node that goes is the remembered one, so keeping it would leave a dangling pointer. The
// successor takes over, or the new last node if there is none, and a list that becomes empty
// remembers nothing (-1) yet accepts new items.
TEST(CPtrListCtrl, RemovingTheRememberedNodeMovesItToANeighbour) {
    const std::vector<uintptr_t> items = Range(6);
    {
        CPtrListCtrl l;
        Fill(l, items);
        l.DeleteAt(2, 1);  // successor at the same index
        EXPECT_EQ(RememberedPosition(l, {100, 101, 103, 104, 105}), 2);
    }
    {
        CPtrListCtrl l;
        Fill(l, items);
        l.DeleteTail();  // the new last item
        EXPECT_EQ(RememberedPosition(l, {100, 101, 102, 103, 104}), 4);
    }
    {
        CPtrListCtrl l;
        Fill(l, {7});
        l.DeleteHead();
        EXPECT_EQ(RememberedPosition(l, {}), -1);
        l.AddData(P(8), -1);
        EXPECT_EQ(V(l.GetAt(0)), 8u);
    }
}

TEST(CPtrListCtrl, HeadAndTailLeaveTheRememberedPositionAlone) {
    const std::vector<uintptr_t> items = Range(6);
    CPtrListCtrl l;
    Fill(l, items);
    l.GetAt(3);
    EXPECT_EQ(V(l.GetHead()), 100u);
    EXPECT_EQ(V(l.GetTail()), 105u);
    EXPECT_EQ(RememberedPosition(l, items), 3);
}

TEST(CPtrListCtrl, FindFirstLeavesTheRememberedPositionOnTheLastTest) {
    const std::vector<uintptr_t> items = Range(6);
    CPtrListCtrl l;
    Fill(l, items);
    // From index 4 of six the search tests 4, 5, 3, 0 and then 2, where it matches and stops.
    // Index 1 is never tested.
    l.GetAt(4);
    TestLog::Seen().clear();
    EXPECT_EQ(l.FindFirst(P(102), &TestLog::Record), 2);
    EXPECT_EQ(TestLog::Seen(), (std::vector<uintptr_t>{104, 105, 103, 100, 102}));
    EXPECT_EQ(RememberedPosition(l, items), 2);
    // A search without a match ends on the last position it tested.
    l.GetAt(0);
    l.FindFirst(P(1), nullptr);  // tests 0 1 5 2 4 3
    EXPECT_EQ(RememberedPosition(l, items), 3);
}

TEST(CPtrListCtrl, AddDataMakesTheNewNodeRemembered) {
    const std::vector<uintptr_t> items = Range(5);
    CPtrListCtrl l;
    Fill(l, items);
    // The insertion at 1 shifts the node remembered at index 4 to index 5. If the old node were
    // kept with its old index, the GetAt(5) below would walk to the wrong item.
    l.GetAt(4);
    EXPECT_EQ(l.AddData(P(7), 1), 1);
    EXPECT_EQ(RememberedPosition(l, {100, 7, 101, 102, 103, 104}), 1);
    EXPECT_EQ(V(l.GetAt(5)), 104u);
}

TEST(CPtrListCtrl, QuickSortWritesTheSortedItemsBack) {
    CPtrListCtrl l;
    Fill(l, {9, 8, 7, 6, 5, 4});
    // Both bounds are included: 7, 6, 5 at indices 2 to 4 become 5, 6, 7, while 9, 8 and 4 stay.
    l.QuickSort(2, 4, [](void* x, void* y) { return V(x) < V(y) ? -1 : V(x) > V(y) ? 1 : 0; });
    EXPECT_EQ(Items(l), (std::vector<uintptr_t>{9, 8, 5, 6, 7, 4}));
    EXPECT_EQ(V(l.GetTail()), 4u);
}

TEST(CPtrListCtrl, FindAllWithoutCompareMatchesPointers) {
    CPtrListCtrl l;
    Fill(l, {1, 2, 1, 3, 1});
    CPtrArrayCtrl out;
    l.FindAll(&out, P(1), nullptr);
    EXPECT_EQ(Items(out), (std::vector<uintptr_t>{0, 2, 4}));
}

TEST(CPtrListCtrl, CopiesShareThePointersInNewNodes) {
    int a = 0, b = 0, c = 0;
    CPtrListCtrl l;
    l.AddData(&a, -1);
    l.AddData(&b, -1);
    l.AddData(&c, -1);
    CPtrListCtrl copy(static_cast<CPtrCtrl*>(&l));
    // Changing a slot and removing a node in the source must not show in the copy, which has its
    // own nodes but the same pointers.
    l.Set(1, nullptr);
    l.DeleteHead();
    ASSERT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.GetAt(0), &a);
    EXPECT_EQ(copy.GetAt(1), &b);
    EXPECT_EQ(copy.GetAt(2), &c);
    EXPECT_STREQ(copy.GetPtrCtrlName(), "ListCtrl");
}

// Nodes are all made before any is linked: a failure part way leaves the list as it was.
TEST(CPtrListCtrl, OutOfMemoryLeavesTheListUnchanged) {
    const std::vector<uintptr_t> items{1, 2, 3};
    CPtrListCtrl l;
    Fill(l, items);
    CPtrArrayCtrl source;
    Fill(source, {7, 8, 9, 10});

    // Two nodes can be made and the third fails, in the middle of the four needed. Failing is
    // switched off right after the call so that the checks run normally.
    FailNothrowNewAfter(2);
    EXPECT_EQ(l.AddPtrCtrl(&source, 1), 0);
    StopFailingNothrowNew();
    EXPECT_EQ(Items(l), items);

    // Here the very last node fails. The old items must still be there, so the copy may not drop
    // them before all new nodes exist.
    FailNothrowNewAfter(3);
    EXPECT_EQ(l.CopyPtrCtrl(&source), 0);
    StopFailingNothrowNew();
    EXPECT_EQ(Items(l), items);

    FailNothrowNewAfter(0);
    EXPECT_EQ(l.AddData(P(4), 0), -1);
    StopFailingNothrowNew();
    EXPECT_EQ(Items(l), items);
    EXPECT_EQ(V(l.GetTail()), 3u);

    // With memory available the same list takes the copy, which shows the failures left it usable.
    EXPECT_EQ(l.CopyPtrCtrl(&source), 4);
    EXPECT_EQ(Items(l), (std::vector<uintptr_t>{7, 8, 9, 10}));
}

}  // namespace
