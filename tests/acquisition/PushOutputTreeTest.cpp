/*
 * Runs trees of push nodes with real forward threads and checks how data, start, stop and reset
 * travel from a root to its sinks. A test links nodes while they are stopped, starts the root,
 * pushes items in and waits on the sinks, since delivery happens on other threads. Stopping takes
 * two passes over the tree, PrepareStop and then FinishStop, which StopTree performs. The
 * remaining tests cover the drain check HasIncompleteData, the performance dump, and thread
 * clean-up when a tree is destroyed or restarted many times.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/base/DbgOutput.h"
#include "tests/support/PipelineTestKit.h"

using namespace zolt_test;

namespace {

// A tree of depth 3 and fan-out 2 under a root the test pushes into:
// Root -> A, B; A -> A1, A2; B -> B1, B2 (the leaves capture).
struct Tree {
    // Children are declared before their parents, so the root is destroyed first and no node
    // outlives an output it still points to. The other tests declare their nodes in the same
    // bottom-up order.
    CapturingSink a1{"A1"}, a2{"A2"}, b1{"B1"}, b2{"B2"};
    PassThroughNode a{"A"}, b{"B"};
    TestRootNode root{"Root"};
    Tree() {
        a.AddOutput(&a1);
        a.AddOutput(&a2);
        b.AddOutput(&b1);
        b.AddOutput(&b2);
        root.AddOutput(&a);
        root.AddOutput(&b);
    }
    // Stops the threads before the members go. A test may already have stopped the tree; a second
    // stop just leaves a trace.
    ~Tree() { StopTree(root); }
    std::vector<CapturingSink*> Sinks() { return {&a1, &a2, &b1, &b2}; }
};

// Compares block pointers, not contents: the fan-out must hand the same memory to all four sinks
// without copying it. The sent items are kept until the end for that comparison.
TEST(PushOutputTree, SinksGetTheVeryBlocksInOrder) {
    Tree tree;
    tree.root.Start();
    std::vector<tagDATAFOLLOWBUFFER> sent;
    for (int i = 0; i < 50; ++i) {
        // Sizes, patterns and indices vary from item to item, so a swapped or repeated item cannot
        // pass as its neighbour.
        sent.push_back(MakeItem(PatternBytes(100 + i, i), i + 1, i % 3, i % 5));
        tree.root.Push(sent.back());
    }
    for (CapturingSink* sink : tree.Sinks()) {
        ASSERT_TRUE(sink->WaitForCount(sent.size())) << sink->GetName();
        std::vector<tagDATAFOLLOWBUFFER> got = sink->Items();
        ASSERT_EQ(got.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(got[i].data.GetPtr(), sent[i].data.GetPtr()) << sink->GetName() << " item " << i;
            EXPECT_EQ(got[i].frameIndex, sent[i].frameIndex);
            EXPECT_EQ(got[i].channel, sent[i].channel);
            EXPECT_EQ(got[i].subIndex, sent[i].subIndex);
        }
    }
}

TEST(PushOutputTree, StartAndTwoPassStopTraceInTreeOrder) {
    Tree tree;
    TraceRecorder traces;
    tree.root.Start();
    StopTree(tree.root);
    // Keeps the start lines and those that mention a stop, and leaves out other traces that are
    // not part of the order under test.
    std::vector<std::string> lifecycle;
    for (const std::string& m : traces.Messages())
        if (m.find("Filter<") == 0 || m.find("Stop") != std::string::npos) lifecycle.push_back(m);
    // Start runs depth first: a node finishes its own OnStart, then starts its children one after
    // another, and writes its closing line after the last of them. Stopping walks the tree the
    // same way twice, and FinishStop begins at the root only once PrepareStop has closed there.
    const std::vector<std::string> expected = {
        "Filter<Root> Start +++\r\n",   "Filter<Root> OnStart Over\r\n", "Filter<A> Start +++\r\n",
        "Filter<A> OnStart Over\r\n",   "Filter<A1> Start +++\r\n",      "Filter<A1> OnStart Over\r\n",
        "Filter<A1> Start ---\r\n",     "Filter<A2> Start +++\r\n",      "Filter<A2> OnStart Over\r\n",
        "Filter<A2> Start ---\r\n",     "Filter<A> Start ---\r\n",       "Filter<B> Start +++\r\n",
        "Filter<B> OnStart Over\r\n",   "Filter<B1> Start +++\r\n",      "Filter<B1> OnStart Over\r\n",
        "Filter<B1> Start ---\r\n",     "Filter<B2> Start +++\r\n",      "Filter<B2> OnStart Over\r\n",
        "Filter<B2> Start ---\r\n",     "Filter<B> Start ---\r\n",       "Filter<Root> Start ---\r\n",
        "<Root> PrepareStop +++ !\r\n", "<A> PrepareStop +++ !\r\n",     "<A1> PrepareStop +++ !\r\n",
        "<A1> PrepareStop --- !\r\n",   "<A2> PrepareStop +++ !\r\n",    "<A2> PrepareStop --- !\r\n",
        "<A> PrepareStop --- !\r\n",    "<B> PrepareStop +++ !\r\n",     "<B1> PrepareStop +++ !\r\n",
        "<B1> PrepareStop --- !\r\n",   "<B2> PrepareStop +++ !\r\n",    "<B2> PrepareStop --- !\r\n",
        "<B> PrepareStop --- !\r\n",    "<Root> PrepareStop --- !\r\n",  "<Root> FinishStop +++ !\r\n",
        "<A> FinishStop +++ !\r\n",     "<A1> FinishStop +++ !\r\n",     "<A1> FinishStop --- !\r\n",
        "<A2> FinishStop +++ !\r\n",    "<A2> FinishStop --- !\r\n",     "<A> FinishStop --- !\r\n",
        "<B> FinishStop +++ !\r\n",     "<B1> FinishStop +++ !\r\n",     "<B1> FinishStop --- !\r\n",
        "<B2> FinishStop +++ !\r\n",    "<B2> FinishStop --- !\r\n",     "<B> FinishStop --- !\r\n",
        "<Root> FinishStop --- !\r\n",
    };
    EXPECT_EQ(lifecycle, expected);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Filter<Root> Start +++"), 1);
}

TEST(PushOutputTree, StartTwiceAndStopWhenStoppedTraceAndChangeNothing) {
    CapturingSink sink("Sink");
    TestRootNode root("Root");
    root.AddOutput(&sink);
    TraceRecorder traces;
    root.Start();
    // The second start must leave a trace and nothing more, so that the single stop below still
    // ends the tree.
    root.Start();
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "<Root> Already Start!\r\n"));
    StopTree(root);
    root.PrepareStop();
    EXPECT_TRUE(traces.Has(DBG_LEVEL_INFO, "<Root> Has Stopped!\r\n"));
    // State 0 means stopped; a running node reports 1.
    EXPECT_EQ(root.GetState(), 0);
}

TEST(PushOutputTree, OutputChangesAreRefusedWhileStarted) {
    CapturingSink sink("Sink"), other("Other");
    PassThroughNode mid("Mid");
    TestRootNode root("Root");
    TraceRecorder traces;
    EXPECT_EQ(root.AddOutput(&mid), 1);
    // Adding the same output again counts as success but links it just once, as the single add
    // trace shows. Removing an output that was not linked gives 0.
    EXPECT_EQ(root.AddOutput(&mid), 1);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, "Root: Output<Mid> Already add!\r\n"));
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Root: Add Output <Mid>!"), 1);
    EXPECT_EQ(mid.AddOutput(&sink), 1);
    EXPECT_EQ(root.DelOutput(&other), 0);
    EXPECT_TRUE(traces.Has(DBG_LEVEL_WARNING, "Root: Output<Other> Not found!\r\n"));

    root.Start();
    traces.Clear();
    EXPECT_EQ(root.AddOutput(&other), 0);
    EXPECT_EQ(root.DelOutput(&mid), 0);
    root.DelAllOutput();
    // The three refused calls, one add and two removals, share the same wording, hence a count of
    // 3.
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "Root: Cannot add output when source started!\r\n"), 3);
    // The running tree is still whole: data reaches the sink.
    root.Push(MakeItem({1, 2, 3}, 1));
    EXPECT_TRUE(sink.WaitForCount(1));
    StopTree(root);

    // Stopped, the tree comes apart from the bottom up.
    root.DelAllOutput();
    // Both calls return 0 because nothing is left to remove: DelAllOutput on the root has also
    // unlinked the sink from the node below it.
    EXPECT_EQ(root.DelOutput(&mid), 0);
    EXPECT_EQ(mid.DelOutput(&sink), 0);
}

TEST(PushOutputTree, ReceiveFirstFrameAndTheListCases) {
    TraceRecorder traces;
    TestRootNode lonely("Lonely");
    CDataFollowBufferList list;
    // This item stays in the list through the first two phases, so it is the first byte the sink
    // receives in the third.
    list.AddCopy(MakeItem({1}, 1));
    // Stopped: traced all the same, 0, list untouched.
    EXPECT_EQ(lonely.OutputDataList(1, &list), 0);
    EXPECT_EQ(traces.Count(DBG_LEVEL_INFO, "Receive First Frame\r\n"), 1);
    EXPECT_EQ(list.GetCount(), 1);
    // Started without children: 1, list untouched.
    lonely.Start();
    EXPECT_EQ(lonely.OutputDataList(2, &list), 1);
    EXPECT_EQ(list.GetCount(), 1);
    StopTree(lonely);

    CapturingSink sink("Sink");
    TestRootNode root("Root");
    root.AddOutput(&sink);
    root.Start();
    list.AddCopy(MakeItem({}, 1));  // an empty block is dropped, not forwarded
    list.AddCopy(MakeItem({2, 3}, 1));
    EXPECT_EQ(root.OutputDataList(1, &list), 1);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetTotalBytes(), 0);
    // Three entries were in the list, but the empty one is dropped, so two arrive: {1} and {2, 3}.
    ASSERT_TRUE(sink.WaitForCount(2));
    EXPECT_EQ(sink.Bytes(), (std::vector<uint8_t>{1, 2, 3}));
    StopTree(root);
}

TEST(PushOutputTree, ResetFlagSkipsTheItemAndEmptiesTheQueueOnTheNextTake) {
    BlockingNode gate("Gate");
    TestRootNode root("Root");
    root.AddOutput(&gate);
    root.Start();
    root.Push(MakeItem({1}, 1));
    // The reset may come only after the gate holds item 1. If that item were still queued, it
    // could be emptied out together with the rest.
    ASSERT_TRUE(gate.WaitEntered());
    // Queued behind the held item: 2 and 3. The reset push itself is not processed.
    root.Push(MakeItem({2}, 2));
    root.Push(MakeItem({3}, 3));
    root.Push(MakeItem({4}, 4), 1);
    gate.Release();
    ASSERT_TRUE(gate.WaitForCount(1));
    // The gate's count alone cannot show that items 2 and 3 will not arrive later; waiting until
    // the whole tree is idle can.
    ASSERT_TRUE(WaitUntil([&] { return root.HasIncompleteData() == 0; }, 20000));
    // Item 2 was taken with the flag set: the queue (3) was emptied and 2 went on flagged,
    // so the gate skipped it as well.
    std::vector<tagDATAFOLLOWBUFFER> got = gate.Items();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].frameIndex, 1u);
    // The reset is used up by one take: an ordinary push afterwards passes through again.
    root.Push(MakeItem({5}, 5));
    ASSERT_TRUE(gate.WaitForCount(2));
    EXPECT_EQ(gate.Items()[1].frameIndex, 5u);
    StopTree(root);
}

TEST(PushOutputTree, DumpPerformancePrefixesByDepth) {
    PassThroughNode d4("D4");
    PassThroughNode d3("D3");
    PassThroughNode d2("D2");
    TestRootNode d1("D1");
    d3.AddOutput(&d4);
    d2.AddOutput(&d3);
    d1.AddOutput(&d2);
    TraceRecorder traces;
    // The tree was not started, so the times are a predictable 0.000. The bar of the first column
    // is carried down to deeper lines, while each level past the second adds four spaces.
    d1.DumpPerformance("  ", 1);
    const std::vector<std::string> expected = {
        "  |---D1 transfer used 0.000s, \r\n",
        "  |   |---D2 transfer used 0.000s, \r\n",
        "  |       |---D3 transfer used 0.000s, \r\n",
        "  |           |---D4 transfer used 0.000s, \r\n",
    };
    EXPECT_EQ(traces.Messages("transfer used"), expected);
}

TEST(PushOutputTree, HasIncompleteDataWhileBusyQueuedOrAChildHoldsData) {
    // A sink whose private backlog the test sets by hand, standing for a node that keeps data
    // outside the common queue.
    struct Holding : CapturingSink {
        using CapturingSink::CapturingSink;
        std::atomic<int> unprocessed{0};
        int HasUnprocessedData() override { return unprocessed; }
    };
    Holding leaf("Leaf");
    BlockingNode gate("Gate");
    TestRootNode root("Root");
    gate.AddOutput(&leaf);
    root.AddOutput(&gate);
    EXPECT_EQ(root.HasIncompleteData(), 0);
    root.Start();
    root.Push(MakeItem({1}, 1));
    ASSERT_TRUE(gate.WaitEntered());
    EXPECT_EQ(gate.HasIncompleteData(), 1);  // busy in ProcessData
    root.Push(MakeItem({2}, 2));
    EXPECT_EQ(root.HasIncompleteData(), 1);  // queued at the root
    gate.Release();
    ASSERT_TRUE(leaf.WaitForCount(2));
    // Polls because the leaf may count its last item before the threads above it have cleared
    // their busy marks.
    ASSERT_TRUE(WaitUntil([&] { return root.HasIncompleteData() == 0; }, 20000));
    leaf.unprocessed = 1;
    EXPECT_EQ(root.HasIncompleteData(), 1);  // a grandchild's private queue
    EXPECT_EQ(gate.HasIncompleteData(), 1);
    leaf.unprocessed = 0;
    StopTree(root);
}

// Between the forward thread's take and the child's work, the item is in no queue: a drain wait
// that looked only at queues and busy flags ended with the item still on its way.
TEST(PushOutputTree, AnItemOnItsWayToAChildIsStillIncomplete) {
    // Holds the caller inside PushData. That caller is the root's forward thread, so the item has
    // left the root's queue but has not entered the child's. The flags are atomic because the test
    // thread and the forward thread share them.
    struct LateChild : CapturingSink {
        using CapturingSink::CapturingSink;
        void PushData(tagDATAFOLLOWBUFFER* item, int resetFlag) override {
            entered = true;
            while (!letGo) std::this_thread::yield();
            CapturingSink::PushData(item, resetFlag);
        }
        std::atomic<bool> entered{false};
        std::atomic<bool> letGo{false};
    };
    LateChild leaf("Leaf");
    TestRootNode root("Root");
    root.AddOutput(&leaf);
    root.Start();
    root.Push(MakeItem({1}, 1));
    ASSERT_TRUE(WaitUntil([&] { return leaf.entered.load(); }, 20000));
    EXPECT_EQ(root.HasIncompleteData(), 1);
    // Must be set before the tree is stopped, or the forward thread would go on spinning in
    // PushData and could not end.
    leaf.letGo = true;
    ASSERT_TRUE(leaf.WaitForCount(1));
    ASSERT_TRUE(WaitUntil([&] { return root.HasIncompleteData() == 0; }, 20000));
    StopTree(root);
}

TEST(PushOutputTree, DestroyingAStartedTreeReturnsAndEndsItsThreads) {
    const int before = ProcessThreadCount();
    {
        auto sink = std::make_unique<CapturingSink>("Sink");
        auto mid = std::make_unique<PassThroughNode>("Mid");
        auto root = std::make_unique<TestRootNode>("Root");
        mid->AddOutput(sink.get());
        root->AddOutput(mid.get());
        root->Start();
        for (int i = 0; i < 20; ++i) root->Push(MakeItem({1, 2}, i + 1));
        ASSERT_TRUE(sink->WaitForCount(20));
        // Proves that starting added threads; otherwise the final comparison with the earlier
        // count would mean nothing.
        EXPECT_GT(ProcessThreadCount(), before);
        // No stop is called first: destroying the root has to end its own threads and stop its
        // child, whose state is checked next. The child and the sink still exist at this point.
        root.reset();  // forward threads parked on their data events
        EXPECT_EQ(mid->GetState(), 0);
    }
    EXPECT_TRUE(WaitUntil([&] { return ProcessThreadCount() == before; }, 20000));
}

TEST(PushOutputTree, StopFromProcessDataIsRefusedAndALaterStopWorks) {
    CapturingSink sink("Sink");
    PassThroughNode mid("Mid");
    TestRootNode root("Root");
    mid.AddOutput(&sink);
    root.AddOutput(&mid);
    TraceRecorder traces;
    // The hook runs on a thread of the pipeline itself. A stop from there would have to wait for
    // the very thread it runs on, so both passes are refused, which gives the two warnings counted
    // below.
    sink.SetHook([&](tagDATAFOLLOWBUFFER*) {
        root.PrepareStop();
        root.FinishStop();
    });
    root.Start();
    root.Push(MakeItem({1}, 1));
    ASSERT_TRUE(sink.WaitForCount(1));
    EXPECT_EQ(traces.Count(DBG_LEVEL_WARNING, "<Root> Stop refused on a pipeline thread!\r\n"), 2);
    EXPECT_EQ(root.GetState(), 1);
    // With the hook removed, the second item passes normally, which shows that the refused calls
    // left the tree running.
    sink.SetHook(nullptr);
    root.Push(MakeItem({2}, 2));
    ASSERT_TRUE(sink.WaitForCount(2));
    StopTree(root);
    EXPECT_EQ(root.GetState(), 0);
    EXPECT_EQ(sink.GetState(), 0);
}

TEST(PushOutputTree, ThousandStartStopCyclesWithDataFlowing) {
    CapturingSink sink("Sink");
    PassThroughNode mid("Mid");
    TestRootNode root("Root");
    mid.AddOutput(&sink);
    root.AddOutput(&mid);
    const int before = ProcessThreadCount();
    const std::vector<uint8_t> bytes = PatternBytes(256, 1);
    for (int cycle = 0; cycle < 1000; ++cycle) {
        root.Start();
        // Nothing waits for these items, so each stop can catch them queued, in transit or
        // delivered.
        for (int i = 0; i < 3; ++i) root.Push(MakeItem(bytes, cycle * 3 + i + 1));
        StopTree(root);
    }
    EXPECT_TRUE(WaitUntil([&] { return ProcessThreadCount() == before; }, 20000));
    // An upper bound instead of an exact count, because a stop may discard items still on their
    // way; more than 3 x 1000 would mean that some were delivered twice.
    EXPECT_LE(sink.Count(), 3000u);
}

}  // namespace
