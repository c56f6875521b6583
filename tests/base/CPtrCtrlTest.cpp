// Behaviour both pointer container kinds share, checked on each.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>

#include "common/base/CBaseBuffer.h"
#include "common/base/CPtrArrayCtrl.h"
#include "common/base/CPtrListCtrl.h"
#include "ptr_ctrl_test_util.h"

namespace {

// The suite runs each test body twice, with TypeParam as CPtrArrayCtrl and then as CPtrListCtrl,
// so a rule checked here must hold for both. The fixture has no state of its own: each test builds
// its own containers.
template <class T>
class PtrCtrlBoth : public ::testing::Test {};
using Kinds = ::testing::Types<CPtrArrayCtrl, CPtrListCtrl>;
TYPED_TEST_SUITE(PtrCtrlBoth, Kinds);

TYPED_TEST(PtrCtrlBoth, IndicesOutsideTheRangeGiveNeutralResults) {
    TypeParam c;
    Fill(c, {1, 2, 3});
    // With three items the valid indices are 0 to 2, so -1 and 3 lie just outside. INT_MIN and
    // INT_MAX catch bounds checks that add to or subtract from the index and overflow.
    for (int index : {-1, 3, 100, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(c.Set(index, P(9)), -1);
        EXPECT_EQ(c.GetAt(index), nullptr);
        EXPECT_EQ(c.DeleteAt(index, 1), nullptr);
        EXPECT_FALSE(c.IsDataAvailable(index));
    }
    EXPECT_EQ(Items(c), (std::vector<uintptr_t>{1, 2, 3}));
    // An empty container has no valid index at all: reads and deletes give null, searches give -1
    // and a move reports false, with the null compare accepted as usual.
    TypeParam empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetHead(), nullptr);
    EXPECT_EQ(empty.GetTail(), nullptr);
    EXPECT_EQ(empty.DeleteHead(), nullptr);
    EXPECT_EQ(empty.DeleteTail(), nullptr);
    EXPECT_EQ(empty.FindFirst(P(1), nullptr), -1);
    EXPECT_EQ(empty.FindNext(P(1), nullptr), -1);
    EXPECT_FALSE(empty.MoveData(0, 1, 1));
}

// AddData returns the index where the item landed. Index 100 is past the count and -7 is negative,
// so both append, at 3 and then 4. An index inside the range inserts in front of the item now
// there: after 0xA goes to the front, index 2 holds item 2, so 0xB lands between 1 and 2.
TYPED_TEST(PtrCtrlBoth, AddDataBeyondTheCountAppendsAndZeroInsertsAtTheFront) {
    TypeParam c;
    Fill(c, {1, 2, 3});
    EXPECT_EQ(c.AddData(P(4), 100), 3);
    EXPECT_EQ(c.AddData(P(5), -7), 4);
    EXPECT_EQ(c.AddData(P(0xA), 0), 0);
    EXPECT_EQ(c.AddData(P(0xB), 2), 2);
    EXPECT_EQ(Items(c), (std::vector<uintptr_t>{0xA, 1, 0xB, 2, 3, 4, 5}));
    EXPECT_EQ(V(c.GetHead()), 0xAu);
    EXPECT_EQ(V(c.GetTail()), 5u);
    EXPECT_EQ(V(c.DeleteHead()), 0xAu);
    EXPECT_EQ(V(c.DeleteTail()), 5u);
    EXPECT_EQ(c.GetCount(), 5);
}

// A search starts at the remembered position, which GetAt sets, and then alternates one step
// forward and one step back at growing distance, wrapping at both ends. For six items from index 4
// the indices are 4, 5, 3, 0 (4+2 wrapped), 2 and 1, which are the items 5, 6, 4, 1, 3, 2.
TYPED_TEST(PtrCtrlBoth, SearchWalksOutwardFromTheRememberedPosition) {
    struct Case {
        int count;
        int remembered;
        std::vector<uintptr_t> order;  // items are 1-based positions
    };
    const Case cases[] = {
        {5, 2, {3, 4, 2, 5, 1}},
        {6, 4, {5, 6, 4, 1, 3, 2}},
        {1, 0, {1}},
        {2, 1, {2, 1}},
        {4, 0, {1, 2, 4, 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.count);
        TypeParam c;
        for (int i = 1; i <= k.count; ++i) c.AddData(P(static_cast<uintptr_t>(i)), -1);
        c.GetAt(k.remembered);
        TestLog::Seen().clear();
        // UINTPTR_MAX equals no stored item, so the search can't stop early and the log shows the
        // complete visiting order.
        EXPECT_EQ(c.FindFirst(P(UINTPTR_MAX), &TestLog::Record), -1);
        EXPECT_EQ(TestLog::Seen(), k.order);
        TestLog::Seen().clear();
        EXPECT_EQ(c.FindNext(P(UINTPTR_MAX), &TestLog::Record), -1);
        // Once a search has run through every position it stays finished: FindNext returns -1
        // without calling the compare function again.
        EXPECT_TRUE(TestLog::Seen().empty());
    }
}

TYPED_TEST(PtrCtrlBoth, NullCompareMatchesThePointerItself) {
    TypeParam c;
    Fill(c, {10, 20, 30, 20});
    // From index 0 the four positions are visited as 0, 1, 3, 2, so the two matches come out as 1
    // and then 3. The last FindNext still has index 2 to test before it gives up.
    c.GetAt(0);
    EXPECT_EQ(c.FindFirst(P(20), nullptr), 1);
    EXPECT_EQ(c.FindNext(P(20), nullptr), 3);
    EXPECT_EQ(c.FindNext(P(20), nullptr), -1);
    EXPECT_EQ(c.FindFirst(P(40), nullptr), -1);
}

// Every size up to 12, every start, every set of matching positions: FindFirst and then
// FindNext report each match exactly once, then -1.
TYPED_TEST(PtrCtrlBoth, FindFirstAndFindNextReportEveryMatchOnce) {
    // Items hold their 1-based position, so the item at index r tests bit r of the mask behind the
    // key. For mask 5 the items 1 and 3 match, which are the indices 0 and 2. The lambda captures
    // nothing, so it converts to a plain function pointer.
    auto byMask = [](const void* item, const void* key) -> int {
        return static_cast<int>((*static_cast<const uint32_t*>(key) >> (V(item) - 1)) & 1);
    };
    for (int count = 1; count <= 12; ++count) {
        TypeParam c;
        for (int i = 1; i <= count; ++i) c.AddData(P(static_cast<uintptr_t>(i)), -1);
        for (int start = 0; start < count; ++start) {
            for (uint32_t mask = 0; mask < (1u << count); ++mask) {
                // The start must be set again for each mask, because the previous search moved the
                // remembered position.
                c.GetAt(start);
                uint32_t found = 0;
                int hits = 0;
                for (int r = c.FindFirst(&mask, byMask); r != -1; r = c.FindNext(&mask, byMask)) {
                    ASSERT_TRUE(r >= 0 && r < count) << r;
                    // A bit already set in found means the same index was reported twice.
                    ASSERT_FALSE(found & (1u << r)) << "count " << count << " start " << start << " mask " << mask;
                    found |= 1u << r;
                    // Bounds the loop: a search that never returned -1 would fail here and not
                    // hang the test.
                    ASSERT_LE(++hits, count);
                }
                // The indices collected must be the mask itself, so no match is missed and no
                // other position is reported.
                ASSERT_EQ(found, mask) << "count " << count << " start " << start;
                ASSERT_EQ(c.FindNext(&mask, byMask), -1);
            }
        }
    }
}

TYPED_TEST(PtrCtrlBoth, FindNextAfterRemovalsStaysInRange) {
    TypeParam c;
    Fill(c, {1, 1, 1, 1, 1, 1, 1, 1});
    // Starting on index 6 makes the first test a match at once, so the search is left with most of
    // its positions still to visit when the items go.
    c.GetAt(6);
    EXPECT_EQ(c.FindFirst(P(1), nullptr), 6);
    c.DeleteAt(1, 6);  // the search state now points past the end
    // Only indices 0 and 1 remain after the removal. Which of them FindNext reports, or whether it
    // ends, is left open; what counts is that no stale index such as 5 or 7 comes back.
    for (int i = 0; i < 4; ++i) {
        int r = c.FindNext(P(1), nullptr);
        EXPECT_TRUE(r == -1 || r == 0 || r == 1) << r;
    }
}

TYPED_TEST(PtrCtrlBoth, FindAllListsMatchingIndicesAscending) {
    TypeParam c;
    Fill(c, {5, 7, 5, 9, 11});
    // FindFirst would begin at index 3 here and report 3 before 1. FindAll has to give ascending
    // order whatever the remembered position is.
    c.GetAt(3);
    auto isSeven = [](const void* item, const void*) -> int { return V(item) == 7 || V(item) == 9; };
    CPtrListCtrl out;
    // The 99 must be gone afterwards: FindAll replaces what the output held. The indices
    // themselves are stored as pointer values, so Items reads back 1 and 3.
    Fill(out, {99});
    c.FindAll(&out, nullptr, isSeven);
    EXPECT_EQ(Items(out), (std::vector<uintptr_t>{1, 3}));
    c.FindAll(nullptr, nullptr, isSeven);  // nothing to fill: no effect, no crash
}

// Compare needs equal counts and equal items at each index, and it reaches the other container
// through CPtrCtrl alone, so array and list can be mixed. Comparing with itself is true, with null
// false.
TYPED_TEST(PtrCtrlBoth, CompareReadsAnyKindThroughTheInterface) {
    TypeParam c;
    Fill(c, {1, 2, 3});
    CPtrArrayCtrl array;
    CPtrListCtrl list;
    Fill(array, {1, 2, 3});
    Fill(list, {1, 2, 3});
    EXPECT_TRUE(c.Compare(&array, nullptr));
    EXPECT_TRUE(c.Compare(&list, nullptr));
    EXPECT_TRUE(c.Compare(&c, nullptr));
    EXPECT_FALSE(c.Compare(nullptr, nullptr));
    list.AddData(P(4), -1);
    EXPECT_FALSE(c.Compare(&list, nullptr));
    array.Set(1, P(20));
    EXPECT_FALSE(c.Compare(&array, nullptr));
    // The compare function answers nonzero for equal, unlike the order functions of QuickSort,
    // where 0 means equal. Here 12 and 2 agree in their last digit, so the containers match
    // although the pointers differ.
    auto sameTens = [](const void* a, const void* b) { return V(a) % 10 == V(b) % 10; };
    array.Set(1, P(12));
    EXPECT_TRUE(c.Compare(&array, sameTens));
}

TYPED_TEST(PtrCtrlBoth, DumpTracesEveryItemInTheAskedOrder) {
    TypeParam c;
    // UINTPTR_MAX shows that items are printed as unsigned decimals at full 64-bit width; a signed
    // format would print -1.
    Fill(c, {1, 2, UINTPTR_MAX});
    std::vector<std::string> lines;
    {
        TraceCapture capture;
        c.Dump(true);
        c.Dump(false);
        lines = capture.Lines();
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"2:Dump, Asce\r\n", "2:1\r\n", "2:2\r\n", "2:18446744073709551615\r\n",
                                                "2:Dump, Desc\r\n", "2:18446744073709551615\r\n", "2:2\r\n", "2:1\r\n"}));
    TypeParam empty;
    TraceCapture capture;
    empty.Dump(true);
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"2:Dump, Asce\r\n"}));
}

TYPED_TEST(PtrCtrlBoth, CopyingOntoItselfKeepsTheItems) {
    TypeParam c;
    Fill(c, {4, 5, 6});
    // A copy that emptied the target before reading the source would lose the items here. The
    // result is the number of items now held.
    EXPECT_EQ(c.CopyPtrCtrl(&c), 3);
    EXPECT_EQ(Items(c), (std::vector<uintptr_t>{4, 5, 6}));
    // A null source changes nothing, whereas an empty container as source empties the target, as
    // the next test shows.
    EXPECT_EQ(c.CopyPtrCtrl(nullptr), 0);
    EXPECT_EQ(Items(c), (std::vector<uintptr_t>{4, 5, 6}));
}

TYPED_TEST(PtrCtrlBoth, CopyAndConstructFromEitherKind) {
    CPtrListCtrl list;
    Fill(list, {1, 2, 3});
    CPtrArrayCtrl array;
    Fill(array, {7, 8});
    TypeParam fromList(&list);
    TypeParam fromArray(&array);
    TypeParam fromNull(static_cast<CPtrCtrl*>(nullptr));
    list.Set(0, P(100));  // the copies own their slots
    EXPECT_EQ(Items(fromList), (std::vector<uintptr_t>{1, 2, 3}));
    EXPECT_EQ(Items(fromArray), (std::vector<uintptr_t>{7, 8}));
    EXPECT_TRUE(fromNull.IsEmpty());
    TypeParam copy(fromList);
    // Emptying the source after the copy shows that the copy constructor gave the new container
    // its own storage.
    fromList.DeleteAll();
    EXPECT_EQ(Items(copy), (std::vector<uintptr_t>{1, 2, 3}));
    EXPECT_EQ(copy.CopyPtrCtrl(&array), 2);
    EXPECT_EQ(Items(copy), (std::vector<uintptr_t>{7, 8}));
    CPtrListCtrl emptyList;
    EXPECT_EQ(copy.CopyPtrCtrl(&emptyList), 0);
    EXPECT_TRUE(copy.IsEmpty());
}

TYPED_TEST(PtrCtrlBoth, QuickSortSortsTheWholeContainerWithMinusOne) {
    TypeParam c;
    Fill(c, {5, 3, 9, 1, 7, 3});
    // As first index -1 stands for the start, as last index for the end of the container.
    c.QuickSort(-1, -1, [](void* a, void* b) { return V(a) < V(b) ? -1 : V(a) > V(b) ? 1 : 0; });
    EXPECT_EQ(Items(c), (std::vector<uintptr_t>{1, 3, 3, 5, 7, 9}));
    c.QuickSort(0, -1, nullptr);  // no order: nothing happens
    EXPECT_EQ(Items(c), (std::vector<uintptr_t>{1, 3, 3, 5, 7, 9}));
}

// A large sorted input once overflowed a recursive quicksort's stack.
TYPED_TEST(PtrCtrlBoth, QuickSortOnLargeSortedInputKeepsItsStack) {
    TypeParam c;
    const int n = 200000;
    for (int i = 0; i < n; ++i) c.AddData(P(static_cast<uintptr_t>(i)), -1);
    // The input ascends and the order asks for descending, so the result is the exact reverse and
    // each item has to change place.
    c.QuickSort(0, -1, [](void* a, void* b) { return V(a) > V(b) ? -1 : V(a) < V(b) ? 1 : 0; });
    EXPECT_EQ(V(c.GetHead()), static_cast<uintptr_t>(n - 1));
    EXPECT_EQ(V(c.GetTail()), 0u);
    // Reading in ascending order keeps this loop cheap for the list too, since each GetAt is one
    // step from the position remembered by the last.
    for (int i = 0; i < n; ++i) ASSERT_EQ(V(c.GetAt(i)), static_cast<uintptr_t>(n - 1 - i));
}

// An order function that answers at random must not lead the sort outside first..last
// (AddressSanitizer watches the reads) nor lose or duplicate items.
TYPED_TEST(PtrCtrlBoth, QuickSortWithRandomOrderStaysInRange) {
    // A static generator can be used by a lambda without captures, which QuickSort needs as a
    // plain function pointer. The fixed seed makes a failing run repeatable.
    static std::mt19937 rng(7);
    auto coin = [](void*, void*) { return static_cast<int>(rng() % 3) - 1; };
    for (int n : {2, 3, 17, 33, 1000}) {
        TypeParam c;
        for (int i = 0; i < n; ++i) c.AddData(P(static_cast<uintptr_t>(i + 1)), -1);
        // Leaves items on both sides unsorted once n is large enough: for 17 items the range is 4
        // to 13, for 2 items it is 0 to 1, the whole container.
        const int first = n / 4;
        const int last = n - 1 - n / 5;
        c.QuickSort(first, last, coin);
        std::vector<uintptr_t> items = Items(c);
        for (int i = 0; i < n; ++i) {
            // Items outside first..last must still be in their original places.
            if (i < first || i > last) {
                ASSERT_EQ(items[static_cast<size_t>(i)], static_cast<uintptr_t>(i + 1));
            }
        }
        // With such an order the result has no defined sequence, so sorting the items properly and
        // finding 1..n again proves that none was lost or doubled.
        std::sort(items.begin(), items.end());
        for (int i = 0; i < n; ++i) ASSERT_EQ(items[static_cast<size_t>(i)], static_cast<uintptr_t>(i + 1));
    }
}

// A source that claims more items than an int-indexed container can take.
class HugeSource : public CPtrCtrl {
public:
    explicit HugeSource(int count) : mCount(count) {}
    int Set(int, const void*) override { return -1; }
    int AddData(const void*, int) override { return -1; }
    int AddPtrCtrl(CPtrCtrl*, int) override { return -1; }
    int CopyPtrCtrl(CPtrCtrl*) override { return 0; }
    bool IsDataAvailable(int) override { return false; }
    // Builds the item from its index, so the source needs no memory for the count it claims. The
    // +1 keeps item 0 from being null.
    const void* GetAt(int index) override { return P(static_cast<uintptr_t>(index) + 1); }
    const void* GetHead() override { return nullptr; }
    const void* GetTail() override { return nullptr; }
    int FindFirst(const void*, PtrCompareFunc) override { return -1; }
    int FindNext(const void*, PtrCompareFunc) override { return -1; }
    const void* DeleteAt(int, int) override { return nullptr; }
    const void* DeleteHead() override { return nullptr; }
    const void* DeleteTail() override { return nullptr; }
    void DeleteAll() override {}
    bool MoveData(int, int, int) override { return false; }
    bool Compare(CPtrCtrl*, PtrEqualFunc) override { return false; }
    void QuickSort(int, int, PtrOrderFunc) override {}
    int GetCount() const override { return mCount; }
    bool IsEmpty() const override { return mCount <= 0; }
    const char* GetPtrCtrlName() const override { return "HugeCtrl"; }
    void Dump(bool) override {}

private:
    int mCount;
};

TYPED_TEST(PtrCtrlBoth, GrowthPastTheIntRangeFailsAndChangesNothing) {
    TypeParam c;
    Fill(c, {1, 2});
    // Two items plus INT_MAX - 1 is one more than an int can hold, so the check has to come before
    // the sum is formed.
    HugeSource huge(INT_MAX - 1);
    // The kinds report failure differently: the array with -1, the list with 0 because it returns
    // the number of items inserted.
    const int refused = std::is_same<TypeParam, CPtrArrayCtrl>::value ? -1 : 0;
    // Both the append and the insert in the middle must be refused before any item moves.
    EXPECT_EQ(c.AddPtrCtrl(&huge, -1), refused);
    EXPECT_EQ(c.AddPtrCtrl(&huge, 1), refused);
    EXPECT_EQ(Items(c), (std::vector<uintptr_t>{1, 2}));
    if (std::is_same<TypeParam, CPtrArrayCtrl>::value) {
        // The array gives up before allocating anything: at most 2^30 slots.
        HugeSource tooMany((1 << 30) + 1);
        EXPECT_EQ(c.CopyPtrCtrl(&tooMany), 0);
        EXPECT_EQ(Items(c), (std::vector<uintptr_t>{1, 2}));
    }
}

// The container keeps only pointers, so the buffers are declared first and outlive it. The null
// entry and the empty buffer each add 0, giving 3 + 5 = 8. A null container counts as length 0.
TYPED_TEST(PtrCtrlBoth, BufferListLengthSumsValidBytesSkippingNulls) {
    CBaseBuffer three;
    CBaseBuffer five;
    CBaseBuffer empty;
    three.SetBuffer("abc", 3);
    five.SetBuffer("defgh", 5);
    TypeParam c;
    EXPECT_EQ(GetBufferListLength(&c), 0u);
    c.AddData(&three, -1);
    c.AddData(nullptr, -1);
    c.AddData(&five, -1);
    c.AddData(&empty, -1);
    EXPECT_EQ(GetBufferListLength(&c), 8u);
    EXPECT_EQ(GetBufferListLength(nullptr), 0u);
}

// The key is the 64-bit value itself carried in a pointer, not the address of one. That is why
// P(42) can be passed straight to FindFirst to look up a record by its id.
TEST(IsFirstFieldEqual, MatchesOnTheFirst64BitField) {
    struct Record {
        uint64_t id;
        int other;
    };
    Record a{0x1234567890ull, 1};
    Record b{42, 2};
    EXPECT_EQ(IsFirstFieldEqual(&a, P(0x1234567890ull)), 1);
    EXPECT_EQ(IsFirstFieldEqual(&b, P(0x1234567890ull)), 0);
    // A null item is no match even for key 0, so empty slots in a container can be searched.
    EXPECT_EQ(IsFirstFieldEqual(nullptr, P(0)), 0);
    CPtrListCtrl records;
    records.AddData(&a, -1);
    records.AddData(&b, -1);
    EXPECT_EQ(records.FindFirst(P(42), IsFirstFieldEqual), 1);
}

}  // namespace
