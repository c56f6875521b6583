// Random operation sequences on both container kinds, checked after every step against a
// std::vector that follows the documented rules of each kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "common/base/CPtrArrayCtrl.h"
#include "common/base/CPtrListCtrl.h"
#include "ptr_ctrl_test_util.h"

namespace {

using Model = std::vector<uintptr_t>;

int OrderByValue(void* a, void* b) { return V(a) < V(b) ? -1 : V(a) > V(b) ? 1 : 0; }

// A container and the vector that predicts its content. The flag must match the real type: it
// selects the expected return values, and Check casts by it.
struct Subject {
    std::unique_ptr<CPtrCtrl> c;
    Model m;
    bool isArray;
};

// Runs random operations on four containers, two arrays and two lists, which also serve as sources
// for each other. Apply performs a step on a container and its model and compares the return
// value; Check then compares the whole content.
class Differential {
public:
    explicit Differential(unsigned seed) : mRng(seed) {
        for (int i = 0; i < 4; ++i) {
            bool array = i % 2 == 0;
            Subject s;
            s.isArray = array;
            if (array)
                s.c = std::make_unique<CPtrArrayCtrl>();
            else
                s.c = std::make_unique<CPtrListCtrl>();
            // The vector is not resized after construction, so references and pointers to its
            // elements stay valid during a step.
            mSubjects.push_back(std::move(s));
        }
    }

    void Run(int steps) {
        for (int step = 0; step < steps; ++step) {
            Subject& s = mSubjects[Pick(0, static_cast<int>(mSubjects.size()) - 1)];
            int op = Pick(0, 15);
            // Keep sizes around the array's 32/64/128 capacity steps: inserting a container into
            // itself doubles it.
            if (s.m.size() > 140 && (op < 3 || op == 8 || op == 9)) op = 3;
            SCOPED_TRACE(::testing::Message() << "step " << step << " op " << op << " array " << s.isArray);
            Apply(s, op);
            // A failed ASSERT returns only from the helper it stands in, so Run has to ask for the
            // failure and stop before the model and the container diverge further.
            if (::testing::Test::HasFatalFailure()) return;
            Check(s);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

private:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(mRng); }
    // Just 25 values make duplicates common, which the searches need; 0 also stores a null pointer
    // as an ordinary item.
    uintptr_t Value() { return static_cast<uintptr_t>(Pick(0, 24)); }

    void Apply(Subject& s, int op) {
        CPtrCtrl& c = *s.c;
        Model& m = s.m;
        const int n = static_cast<int>(m.size());
        switch (op) {
            case 0:
            case 1:
            case 2: {
                // The range reaches two past either end: negative indexes and those above n must
                // append, and n itself gives the same place.
                int index = Pick(-2, n + 2);
                uintptr_t v = Value();
                int at = index < 0 || index > n ? n : index;
                ASSERT_EQ(c.AddData(P(v), index), at);
                m.insert(m.begin() + at, v);
                break;
            }
            case 3: {
                int index = Pick(-1, n);
                // Small counts from -1 to 6 are usual and also cover counts below 1; one time in
                // ten the count may run past the end.
                int count = n > 140 || Pick(0, 9) == 0 ? Pick(1, n + 1) : Pick(-1, 6);
                const void* got = c.DeleteAt(index, count);
                if (index < 0 || index >= n) {
                    ASSERT_EQ(got, nullptr);
                } else if (count < 1) {
                    // The kinds differ for a count below 1: the array returns the item without
                    // deleting it, the list returns null.
                    ASSERT_EQ(got, s.isArray ? P(m[static_cast<size_t>(index)]) : nullptr);
                } else {
                    ASSERT_EQ(got, P(m[static_cast<size_t>(index)]));
                    m.erase(m.begin() + index, m.begin() + index + std::min(count, n - index));
                }
                break;
            }
            case 4:
                if (Pick(0, 1)) {
                    ASSERT_EQ(c.DeleteHead(), n ? P(m.front()) : nullptr);
                    if (n) m.erase(m.begin());
                } else {
                    ASSERT_EQ(c.DeleteTail(), n ? P(m.back()) : nullptr);
                    if (n) m.pop_back();
                }
                break;
            case 5: {
                int index = Pick(-1, n);
                uintptr_t v = Value();
                bool in = index >= 0 && index < n;
                ASSERT_EQ(c.Set(index, P(v)), in ? index : -1);
                if (in) m[static_cast<size_t>(index)] = v;
                break;
            }
            case 6:
                MoveData(s);
                break;
            case 7: {
                int first = Pick(-2, n + 1);
                int last = Pick(-2, n + 1);
                c.QuickSort(first, last, OrderByValue);
                if (n >= 2) {
                    // The last bound is settled first because the first one is limited to it. With
                    // n = 5, bounds 6 and -2 become 4 and 4, a range of one item that leaves the
                    // order alone.
                    if (last < 0 || last > n - 1) last = n - 1;
                    first = std::max(0, std::min(first, last));
                    std::sort(m.begin() + first, m.begin() + last + 1);
                }
                break;
            }
            case 8: {
                Subject* src = Source(s);
                if (src == nullptr) {
                    // Copying from null returns 0 and must keep the content: the model is left
                    // unchanged, and Check compares it afterwards.
                    ASSERT_EQ(c.CopyPtrCtrl(nullptr), 0);
                    break;
                }
                Model copy = src->m;
                ASSERT_EQ(c.CopyPtrCtrl(src->c.get()), static_cast<int>(copy.size()));
                m = copy;
                break;
            }
            case 9: {
                Subject* src = Source(s);
                int index = Pick(-2, n + 2);
                int got = c.AddPtrCtrl(src ? src->c.get() : nullptr, index);
                if (src == nullptr || src->m.empty()) {
                    ASSERT_EQ(got, s.isArray ? -1 : 0);
                    break;
                }
                // The source may be this same subject, and a vector must not insert a range of its
                // own elements, so they are copied first.
                Model items = src->m;
                // Index n counts as an insertion, not as appending, although the items land in the
                // same place. An array of 3 taking a list of 2 reports 5 for index 3, but -1 for
                // index 4.
                const bool appending = index < 0 || index > n;
                const int at = appending ? n : index;
                m.insert(m.begin() + at, items.begin(), items.end());
                const int k = static_cast<int>(items.size());
                if (!s.isArray)
                    ASSERT_EQ(got, k);
                else if (src->isArray)
                    ASSERT_EQ(got, at);
                else
                    ASSERT_EQ(got, appending ? -1 : at + k);
                break;
            }
            case 10:
            case 11: {
                int index = Pick(-1, n);
                bool in = index >= 0 && index < n;
                ASSERT_EQ(c.GetAt(index), in ? P(m[static_cast<size_t>(index)]) : nullptr);
                ASSERT_EQ(c.IsDataAvailable(index), in);
                // On the array, reading the head or tail also moves the remembered position, so
                // later searches start from varied places.
                ASSERT_EQ(c.GetHead(), n ? P(m.front()) : nullptr);
                ASSERT_EQ(c.GetTail(), n ? P(m.back()) : nullptr);
                break;
            }
            case 12:
            case 13:
                Search(s);
                break;
            case 14: {
                // A FindNext on a stale search state works on positions: any answer must match.
                uintptr_t key = Value();
                int r = c.FindNext(P(key), nullptr);
                ASSERT_TRUE(r == -1 || (r >= 0 && r < n && m[static_cast<size_t>(r)] == key)) << r;
                break;
            }
            case 15: {
                Subject* other = Source(s);
                if (other == nullptr) {
                    ASSERT_FALSE(c.Compare(nullptr, nullptr));
                } else {
                    // The other subject may be of the other kind or this very one; equality
                    // depends only on the items and their order.
                    Model theirs = other->m;
                    ASSERT_EQ(c.Compare(other->c.get(), nullptr), m == theirs);
                }
                break;
            }
        }
    }

    // Another subject, this one, or null.
    Subject* Source(Subject& self) {
        // The draw runs from -1 to 4: -1 is null, 4 is this subject, and 0 to 3 pick a subject by
        // index, which may again be this one.
        int k = Pick(-1, static_cast<int>(mSubjects.size()));
        if (k < 0) return nullptr;
        if (k == static_cast<int>(mSubjects.size())) return &self;
        return &mSubjects[static_cast<size_t>(k)];
    }

    void MoveData(Subject& s) {
        const int n = static_cast<int>(s.m.size());
        int from = Pick(-1, n);
        int count = Pick(-1, 4);
        int to = Pick(-2, n + 1);
        bool expect = true;
        // Works on a copy that replaces the model only at the end, so a refused move leaves the
        // model as it was.
        Model m = s.m;
        if (n < 2 || count <= 0 || from < 0) {
            expect = false;
        } else {
            from = std::min(from, n - 1);
            count = std::min(count, n - from);
            // Only the array target is kept low enough for the whole run to fit: with n = 5 and
            // count 2, target 4 becomes 3. The list target keeps 4, and a negative one stays
            // negative, which means appending.
            if (s.isArray) {
                to = std::max(0, std::min(to, n - 1));
                to = std::min(to, n - count);
            } else {
                to = std::min(to, n - 1);
            }
            // Compared after the limits, so a target past the end can also count as no move: with
            // n = 5, moving item 4 to 6 becomes 4 to 4.
            if (from == to) expect = false;
        }
        bool got = s.c->MoveData(from, count, to);
        ASSERT_EQ(got, expect) << from << " " << count << " " << to;
        if (!expect) return;
        Model run(m.begin() + from, m.begin() + from + count);
        // The run is taken out before it is put back, so the target counts positions among the
        // remaining items.
        m.erase(m.begin() + from, m.begin() + from + count);
        if (s.isArray) {
            m.insert(m.begin() + to, run.begin(), run.end());
        } else {
            // The list inserts the run item by item at to, to + 1, ..., each clamped to the end.
            for (int i = 0; i < count; ++i) {
                // Moving AB of ABCDE to 4 leaves CDE: A goes to min(4, 3) = 3 and B to min(5, 4) =
                // 4, giving CDEAB. A negative target appends each item in turn, which keeps their
                // order.
                int at = to < 0 ? static_cast<int>(m.size()) : std::min(to + i, static_cast<int>(m.size()));
                m.insert(m.begin() + at, run[static_cast<size_t>(i)]);
            }
        }
        s.m = m;
    }

    // FindFirst followed by FindNext until -1 must report every position of the key exactly once,
    // wherever the search happens to start.
    void Search(Subject& s) {
        const int n = static_cast<int>(s.m.size());
        uintptr_t key = Value();
        std::vector<int> want;
        for (int i = 0; i < n; ++i)
            if (s.m[static_cast<size_t>(i)] == key) want.push_back(i);
        std::vector<int> got;
        for (int r = s.c->FindFirst(P(key), nullptr); r != -1; r = s.c->FindNext(P(key), nullptr)) {
            got.push_back(r);
            // Also ends the loop if the container keeps returning positions and never gives -1.
            ASSERT_LE(got.size(), want.size());
        }
        // A search may begin in the middle of the container, so the positions need not arrive in
        // ascending order.
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got, want);
    }

    void Check(Subject& s) {
        ASSERT_EQ(s.c->GetCount(), static_cast<int>(s.m.size()));
        ASSERT_EQ(s.c->IsEmpty(), s.m.empty());
        Model items;
        if (s.isArray) {
            auto& array = static_cast<CPtrArrayCtrl&>(*s.c);
            // Reads the storage directly, because GetAt would move the remembered position and so
            // change what the next random step tests.
            const void* const* data = array.GetDataPtr();
            for (int i = 0; i < array.GetCount(); ++i) items.push_back(V(data[i]));
            const int cap = array.GetCapability();
            ASSERT_GE(cap, array.GetCount());
            // Capacity is 0 or 32 times a power of two: 128 gives 4 & 3 = 0 and passes, while 96
            // gives 3 & 2 = 2 and fails.
            ASSERT_TRUE(cap == 0 || (cap >= 32 && cap % 32 == 0 && ((cap / 32) & (cap / 32 - 1)) == 0)) << cap;
        } else {
            // The copy walks the nodes without moving the remembered position.
            CPtrListCtrl copy(static_cast<CPtrListCtrl&>(*s.c));
            items = Items(copy);
        }
        ASSERT_EQ(items, s.m);
    }

    // The single source of randomness, so a seed fixes the whole sequence of operations for a
    // given standard library.
    std::mt19937 mRng;
    std::vector<Subject> mSubjects;
};

TEST(PtrCtrlModel, RandomOperationsFollowTheVectorModel) {
    // Each seed starts with four empty containers. The traced seed, together with the step number
    // traced in Run, is enough to find a failing operation again.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        Differential(seed).Run(4000);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
