#include <gtest/gtest.h>

#include <atomic>
#include <thread>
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
