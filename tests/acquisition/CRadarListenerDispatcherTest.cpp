/*
 * Checks what a listener dispatcher does when its list changes, above all while a round of
 * callbacks is running. Recording listeners are added with a user value, a round calls them in
 * order, and hooks inside the callbacks remove or add entries. The values each listener collected
 * then show who was called and how often. A last case adds from a second thread and expects that
 * add to wait until the round is over.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "common/base/MSTime.h"
#include "dataprocess/acquisition/CRadarListenerDispatcher.h"
#include "tests/support/PipelineTestKit.h"

namespace {

// Stores the user value before running the hook, so a call counts even when its hook removes this
// very listener.
struct Recorder : IRadarDeviceListener {
    std::vector<uint64_t> users;
    std::function<void()> hook;
    void OnRadarDeviceDisconnect(uint64_t user) override {
        users.push_back(user);
        if (hook) hook();
    }
};

void Round(CRadarListenerDispatcher& dispatcher) {
    dispatcher.Dispatch<IRadarDeviceListener>(
        [](IRadarDeviceListener* listener, uint64_t user) { listener->OnRadarDeviceDisconnect(user); });
}

TEST(CRadarListenerDispatcher, AddingTwiceReplacesTheUserValue) {
    CRadarListenerDispatcher dispatcher;
    Recorder a;
    dispatcher.AddListener(static_cast<IRadarDeviceListener*>(&a), 1);
    dispatcher.AddListener(static_cast<IRadarDeviceListener*>(&a), 2);
    EXPECT_EQ(dispatcher.GetCount(), 1);
    Round(dispatcher);
    // One entry with the new value: the listener's address is the key, so the second add neither
    // doubles the call nor keeps the 1.
    EXPECT_EQ(a.users, std::vector<uint64_t>{2});
}

TEST(CRadarListenerDispatcher, RemovingAnAbsentListenerChangesNothing) {
    CRadarListenerDispatcher dispatcher;
    Recorder a, b, absent;
    dispatcher.AddListener(static_cast<IRadarDeviceListener*>(&a), 10);
    dispatcher.AddListener(static_cast<IRadarDeviceListener*>(&b), 20);
    dispatcher.DelListener(static_cast<IRadarDeviceListener*>(&absent));
    dispatcher.DelListener(nullptr);
    Round(dispatcher);
    EXPECT_EQ(a.users, std::vector<uint64_t>{10});
    EXPECT_EQ(b.users, std::vector<uint64_t>{20});
    EXPECT_TRUE(absent.users.empty());
}

struct RemovalCase {
    const char* name;
    int remover;  // index of the listener whose callback removes
    int removed;  // index of the listener it removes
};

class RemovalInCallback : public ::testing::TestWithParam<RemovalCase> {};

// Two rounds are run: the first with a removal from inside a callback, the second to show that the
// list is still whole afterwards.
TEST_P(RemovalInCallback, NoNullCallAndOneCallToEachRemaining) {
    const RemovalCase& c = GetParam();
    CRadarListenerDispatcher dispatcher;
    Recorder listeners[4];
    for (int i = 0; i < 4; ++i) dispatcher.AddListener(static_cast<IRadarDeviceListener*>(&listeners[i]), i);
    listeners[c.remover].hook = [&] {
        dispatcher.DelListener(static_cast<IRadarDeviceListener*>(&listeners[c.removed]));
        // The removal happens only once, so the second round runs over an unchanging list.
        listeners[c.remover].hook = nullptr;
    };
    Round(dispatcher);
    for (int i = 0; i < 4; ++i) {
        // An entry before the remover was called already; one after it is skipped.
        const size_t expected = (i == c.removed && c.removed > c.remover) ? 0 : 1;
        EXPECT_EQ(listeners[i].users.size(), expected) << "listener " << i;
    }
    EXPECT_EQ(dispatcher.GetCount(), 3);
    Round(dispatcher);
    for (int i = 0; i < 4; ++i) {
        // Adds up both rounds. A remaining listener has 1 + 1 = 2 calls, one removed after its
        // turn has 0 + 1 = 1, and one removed before its turn has 0.
        const size_t expected =
            (i == c.removed ? 0 : 1) + ((i == c.removed && c.removed > c.remover) ? 0 : 1);
        EXPECT_EQ(listeners[i].users.size(), expected) << "listener " << i;
        for (uint64_t user : listeners[i].users) EXPECT_EQ(user, static_cast<uint64_t>(i));
    }
}

// Covers both sides of the remover's position. The entry right after it is the one most easily hit
// by a step that has already been worked out.
const RemovalCase kRemovalCases[] = {
    {"Itself", 1, 1},
    {"AnEarlierEntry", 2, 0},
    {"ALaterEntry", 1, 3},
    {"TheNextEntry", 1, 2},
};

// The names become part of the test names, where gtest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, RemovalInCallback, ::testing::ValuesIn(kRemovalCases),
                         [](const ::testing::TestParamInfo<RemovalCase>& info) { return info.param.name; });

TEST(CRadarListenerDispatcher, RemoveAllInACallbackEndsTheRound) {
    CRadarListenerDispatcher dispatcher;
    Recorder a, b;
    dispatcher.AddListener(static_cast<IRadarDeviceListener*>(&a), 1);
    dispatcher.AddListener(static_cast<IRadarDeviceListener*>(&b), 2);
    a.hook = [&] { dispatcher.DelAllListener(); };
    Round(dispatcher);
    EXPECT_EQ(a.users.size(), 1u);
    EXPECT_TRUE(b.users.empty());
    EXPECT_EQ(dispatcher.GetCount(), 0);
}

// The new entry is in the list by the end of the first round but gets no call from it. The second
// round calls both, which gives the first listener two calls and the new one a single call.
TEST(CRadarListenerDispatcher, AnAddInACallbackIsFirstCalledByTheNextRound) {
    CRadarListenerDispatcher dispatcher;
    Recorder a, added;
    dispatcher.AddListener(static_cast<IRadarDeviceListener*>(&a), 1);
    a.hook = [&] {
        dispatcher.AddListener(static_cast<IRadarDeviceListener*>(&added), 7);
        a.hook = nullptr;
    };
    Round(dispatcher);
    EXPECT_TRUE(added.users.empty());
    Round(dispatcher);
    EXPECT_EQ(added.users, std::vector<uint64_t>{7});
    EXPECT_EQ(a.users.size(), 2u);
}

TEST(CRadarListenerDispatcher, AnAddFromAnotherThreadWaitsForTheRound) {
    CRadarListenerDispatcher dispatcher;
    Recorder a, other;
    std::atomic<bool> inCallback{false}, added{false};
    std::atomic<bool> addedDuringCallback{false};
    dispatcher.AddListener(static_cast<IRadarDeviceListener*>(&a), 1);
    a.hook = [&] {
        inCallback = true;
        // Holds the round open long enough for the other thread's add to get through if nothing
        // blocked it. The flag is then sampled before the callback returns.
        MS_Sleep(150);
        addedDuringCallback = added.load();
    };
    std::thread round([&] { Round(dispatcher); });
    // The add must start while the callback is running, or the test would prove nothing about
    // waiting.
    ASSERT_TRUE(zolt_test::WaitUntil([&] { return inCallback.load(); }, 20000));
    dispatcher.AddListener(static_cast<IRadarDeviceListener*>(&other), 2);
    added = true;
    round.join();
    EXPECT_FALSE(addedDuringCallback.load());
    // The add took effect only after the round, so that round never reached the new listener.
    EXPECT_TRUE(other.users.empty());
}

}  // namespace
