#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "common/base/CBaseBuffer.h"
#include "dataprocess/math/CSmartArray.h"
#include "dataprocess/math/CSmartPtr.h"

namespace {
std::atomic<int> gAlive{0};
std::atomic<int> gDestroyed{0};

struct CountedBase {
    CountedBase() { ++gAlive; }
    virtual ~CountedBase() { --gAlive; }
};
struct Counted : CountedBase {
    ~Counted() override { ++gDestroyed; }
};

class CSmartHandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        gAlive = 0;
        gDestroyed = 0;
    }
};
}  // namespace

TEST_F(CSmartHandleTest, CopiesShareOneArrayUntilTheLastRelease) {
    auto* cells = new tagComplex[3]{{1, 2}, {3, 4}, {5, 6}};
    CSmartArray<tagComplex> a(cells);
    {
        CSmartArray<tagComplex> b(a);
        CSmartArray<tagComplex> c;
        c = b;
        EXPECT_EQ(b.GetArray(), cells);
        EXPECT_EQ(c.GetArray(), cells);
        c.GetArray()[1].re = 9;
        c = c;  // self-assignment keeps the share
        EXPECT_EQ(c.GetArray(), cells);
    }
    EXPECT_EQ(a.GetArray()[1].re, 9);  // still alive: a holds it (ASan reports a use after free)
}

TEST_F(CSmartHandleTest, AssignmentReleasesTheOldObjectThroughItsVirtualDestructor) {
    CSmartPtr<CountedBase> p(new Counted);
    CSmartPtr<CountedBase> q(p);
    EXPECT_EQ(gAlive, 1);
    p = CSmartPtr<CountedBase>(new Counted);
    EXPECT_EQ(gAlive, 2);  // q still holds the first
    q = p;
    EXPECT_EQ(gAlive, 1);
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(q.GetPtr(), p.GetPtr());
}

TEST_F(CSmartHandleTest, DefaultHandleHoldsNothing) {
    CSmartPtr<CBaseBuffer> block;
    EXPECT_EQ(block.GetPtr(), nullptr);
    CSmartArray<tagComplex> cells;
    EXPECT_EQ(cells.GetArray(), nullptr);
}

TEST_F(CSmartHandleTest, BufferBlockIsReachableThroughArrow) {
    CSmartPtr<CBaseBuffer> block(new CBaseBuffer);
    CSmartPtr<CBaseBuffer> copy = block;
    EXPECT_EQ(copy.operator->(), block.GetPtr());
}

TEST_F(CSmartHandleTest, HandlesCopiedAndReleasedFromFourThreadsCountExactly) {
    CSmartPtr<CountedBase> shared(new Counted);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!go) std::this_thread::yield();
            std::vector<CSmartPtr<CountedBase>> held;
            for (int i = 0; i < 20000; ++i) {
                held.emplace_back(shared);
                if (held.size() > 16) held.erase(held.begin(), held.begin() + 8);
                CSmartPtr<CountedBase> other;
                other = held.back();
            }
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    // One handle is left: the object must still be alive, and go with it exactly once.
    EXPECT_EQ(gAlive, 1);
    EXPECT_EQ(gDestroyed, 0);
    shared = CSmartPtr<CountedBase>();
    EXPECT_EQ(gAlive, 0);
    EXPECT_EQ(gDestroyed, 1);
}

namespace {
// A chain of objects, each holding the next through a handle.
struct Link : CountedBase {
    CSmartPtr<Link> next;
};

CSmartPtr<Link> Chain(int length) {
    CSmartPtr<Link> head;
    for (int i = 0; i < length; ++i) {
        CSmartPtr<Link> link(new Link);
        link->next = head;
        head = link;
    }
    return head;
}
}  // namespace

// Assigning a handle from inside the object the target alone holds: the old object (and the
// source with it) goes only after the new share is taken (ASan reports a use after free).
TEST_F(CSmartHandleTest, AssignmentFromInsideTheReleasedObjectKeepsTheSource) {
    for (bool move : {false, true}) {
        SCOPED_TRACE(move);
        CSmartPtr<Link> head = Chain(3);
        Link* second = head->next.GetPtr();
        if (move)
            head = std::move(head->next);
        else
            head = head->next;
        EXPECT_EQ(head.GetPtr(), second);
        EXPECT_EQ(gAlive, 2);
        head = CSmartPtr<Link>();
        EXPECT_EQ(gAlive, 0);
    }
}

TEST_F(CSmartHandleTest, MovesHandTheObjectOverAndLeaveAnEmptyHandle) {
    CSmartPtr<CountedBase> a(new Counted);
    CountedBase* object = a.GetPtr();
    CSmartPtr<CountedBase> b(std::move(a));
    EXPECT_EQ(a.GetPtr(), nullptr);
    EXPECT_EQ(b.GetPtr(), object);
    EXPECT_TRUE(b.IsOnlyHandle());
    CSmartPtr<CountedBase> c(new Counted);
    c = std::move(b);  // drops c's own object
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(c.GetPtr(), object);
    CSmartPtr<CountedBase>& alias = c;
    c = std::move(alias);
    EXPECT_EQ(c.GetPtr(), object);
    EXPECT_EQ(gAlive, 1);
    b = a;  // an empty handle copies as empty
    EXPECT_EQ(b.GetPtr(), nullptr);
}

// A holder that sees it is the only one left may reuse the object: the writes of the holders
// that went on other threads are seen (ThreadSanitizer reports the race otherwise).
TEST_F(CSmartHandleTest, OnlyHandleSeesTheWritesOfCopiesDroppedOnOtherThreads) {
    CSmartPtr<CBaseBuffer> block(new CBaseBuffer);
    ASSERT_EQ(block->SetBufferSize(64), 1);
    EXPECT_TRUE(block.IsOnlyHandle());
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        CSmartPtr<CBaseBuffer> copy = block;
        threads.emplace_back([copy = std::move(copy), t]() mutable {
            copy->GetBuffer()[t] = static_cast<unsigned char>(t + 1);
            copy = CSmartPtr<CBaseBuffer>();
        });
    }
    while (!block.IsOnlyHandle()) std::this_thread::yield();
    for (int t = 0; t < 3; ++t) EXPECT_EQ(block->GetBuffer()[t], t + 1);
    for (auto& thread : threads) thread.join();
}
