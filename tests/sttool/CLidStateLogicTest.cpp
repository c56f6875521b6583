// Light levels and the lid state machine without windows: the level rules, every transition
// with its trace line and picture, and the nobody countdown tick by tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sttool/dialog/CLidStateLogic.h"
#include "tests/support/TraceLines.h"

namespace {

// Checks how a range maps to a light level and how the lid state machine moves between its states,
// all without a window. A recording sink stands where the pictures would be shown, and a trace
// capture collects the state lines, so each test compares plain lists of strings. The transition
// test calls SetLidState directly after Reach has brought the logic to a starting state. The
// countdown tests instead feed ranges and gestures through Tick, one call per timer step, using
// the four zone limits below. Each case builds its own logic and sink, so no state leaks between
// cases.
const tagLIGHTZONES kDefaultZones{20, 60, 130, 200};

class RecordingSink : public ILidPictureSink {
public:
    // The name is copied into a string, so the entry stays valid whatever happens to the pointer
    // after the call. The prefix tells a still picture from an animation in one shared, ordered
    // list.
    void ShowLidStill(const wchar_t* file) override { shown.push_back(L"still " + std::wstring(file)); }
    void PlayLidAnimation(const wchar_t* file) override { shown.push_back(L"play " + std::wstring(file)); }
    std::vector<std::wstring> shown;
};

// One line for each of the ten rows with a picture in the transition table. The trailing \r\n is
// part of the text that is compared.
const std::vector<std::string> kStateLines = {
    "State Change from init -> init\r\n",   "State Change from close -> init\r\n",
    "State Change from open1 -> init\r\n",  "State Change from open2 -> init\r\n",
    "State Change from init -> open1\r\n",  "State Change from close -> open1\r\n",
    "State Change from open1 -> open2\r\n", "State Change from open2 -> open2\r\n",
    "State Change from open1 -> close\r\n", "State Change from open2 -> close\r\n",
};

// Drives the logic to a starting state through its own transitions.
void Reach(CLidStateLogic& logic, int state) {
    // Asking for init again from init is a real transition: it shows the nobody picture and writes
    // a line, so callers must discard what was recorded here.
    logic.SetLidState(LID_STATE_INIT);
    if (state == LID_STATE_CLOSE) {
        // Close is reached through open1, a route on which every step has a picture and a line;
        // init straight to close changes the state silently.
        logic.SetLidState(LID_STATE_OPEN1);
        logic.SetLidState(LID_STATE_CLOSE);
    } else if (state == LID_STATE_OPEN1) {
        logic.SetLidState(LID_STATE_OPEN1);
    } else if (state == LID_STATE_OPEN2) {
        logic.SetLidState(LID_STATE_OPEN1);
        logic.SetLidState(LID_STATE_OPEN2);
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(logic.GetLidState(), state);
}

}  // namespace

// The upper limits belong to the nearer zone: 60 is still level 1 and 61 is level 2, and the same
// holds at 130 and 200. The first limit, 20, does not split a level, since 1, 10, 20 and 60 all
// give 1. Zero and negative ranges give 4, the same level as anything beyond 200.
TEST(LightLevelTest, DefaultThresholds) {
    const struct {
        int range;
        int level;
    } cases[] = {{10, 1}, {60, 1}, {61, 2}, {130, 2}, {131, 3}, {200, 3}, {201, 4}, {0, 4}, {-5, 4}, {1, 1}, {20, 1}};
    for (const auto& c : cases) EXPECT_EQ(GetLightLevel(c.range, kDefaultZones), c.level) << "range " << c.range;
}

TEST(CLidStateLogicTest, EveryTransitionWithItsPictureAndLine) {
    const struct {
        // States by number: 0 init, 1 close, 2 open1, 3 open2. The table holds all 16 pairs.
        // Repeating open2 plays its animation again, while repeating open1 shows nothing.
        int from, request;
        const wchar_t* picture;  // null: nothing shown, no line
        const char* line;
    } cases[] = {
        {0, 0, L"still nobody.png", "State Change from init -> init\r\n"},
        {1, 0, L"still nobody.png", "State Change from close -> init\r\n"},
        {2, 0, L"still nobody.png", "State Change from open1 -> init\r\n"},
        {3, 0, L"still nobody.png", "State Change from open2 -> init\r\n"},
        {0, 2, L"play open1.gif", "State Change from init -> open1\r\n"},
        {1, 2, L"play open1.gif", "State Change from close -> open1\r\n"},
        {2, 2, nullptr, nullptr},
        {2, 3, L"play open2.gif", "State Change from open1 -> open2\r\n"},
        {3, 3, L"play open2.gif", "State Change from open2 -> open2\r\n"},
        {0, 3, nullptr, nullptr},
        {1, 3, nullptr, nullptr},
        {2, 1, L"play close1.gif", "State Change from open1 -> close\r\n"},
        {3, 1, L"play close2.gif", "State Change from open2 -> close\r\n"},
        {0, 1, nullptr, nullptr},
        {1, 1, nullptr, nullptr},
        {3, 2, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.request));
        RecordingSink sink;
        CLidStateLogic logic(&sink);
        Reach(logic, c.from);
        // Drops the pictures of the setup transitions, and the trace starts after them too, so
        // only the one requested change is compared.
        sink.shown.clear();
        zolt_test::TraceLines trace;
        logic.SetLidState(c.request);
        // Checked for the silent rows as well: a request without a picture or line still changes
        // the state.
        EXPECT_EQ(logic.GetLidState(), c.request);
        const std::vector<std::string> lines = trace.Matching(kStateLines);
        if (c.picture == nullptr) {
            EXPECT_TRUE(sink.shown.empty());
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_EQ(sink.shown, std::vector<std::wstring>{c.picture});
            EXPECT_EQ(lines, std::vector<std::string>{c.line});
        }
    }
    // A number outside the four states gets a fallback name instead of reading past the known
    // ones.
    EXPECT_STREQ(CLidStateLogic::LidStateName(7), "unknown");
}

namespace {

struct Step {
    int range;
    int gesture;
    int ticks;
};

// Runs the steps tick by tick; returns what the sink showed.
std::vector<std::wstring> RunTicks(CLidStateLogic& logic, RecordingSink& sink, const std::vector<Step>& steps,
                              int debounce = 1000) {
    // A gesture goes in on the first tick of its step only, so {40, 5, 10} would be one gesture
    // followed by nine ticks without one. The sink is not cleared, so repeated calls build up one
    // history.
    for (const Step& s : steps)
        for (int i = 0; i < s.ticks; ++i) logic.Tick(s.range, i == 0 ? s.gesture : 0, kDefaultZones, debounce);
    return sink.shown;
}

}  // namespace

TEST(CLidStateLogicTest, PersonArrivesGesturesAndLeaves) {
    RecordingSink sink;
    CLidStateLogic logic(&sink);
    // Zone 1 from nobody opens once; staying shows nothing; a gesture opens further; zone 2 only
    // changes lights; leaving closes through close2 on the 20th nobody tick.
    RunTicks(logic, sink, {{0, 0, 1}, {40, 0, 10}, {40, 5, 1}, {100, 0, 5}});
    // The opening nobody tick shows nothing. Range 40 is level 1 and plays open1 once over its ten
    // ticks, gesture 5 plays open2, and range 100 is level 2, which adds no picture.
    EXPECT_EQ(sink.shown, (std::vector<std::wstring>{L"play open1.gif", L"play open2.gif"}));
    // With the default debounce of 1000 the lid closes on tick 20, so 19 ticks must leave it open
    // and the single tick after that must close it.
    RunTicks(logic, sink, {{0, 0, 19}});
    EXPECT_EQ(logic.GetLidState(), LID_STATE_OPEN2);
    RunTicks(logic, sink, {{0, 0, 1}});
    EXPECT_EQ(logic.GetLidState(), LID_STATE_CLOSE);
    EXPECT_EQ(sink.shown.back(), L"play close2.gif");
    // Nobody on after the close: no second close.
    const size_t shown = sink.shown.size();
    // Sixty ticks are three full countdowns, enough to expose a close that repeats.
    RunTicks(logic, sink, {{0, 0, 60}});
    EXPECT_EQ(sink.shown.size(), shown);
}

TEST(CLidStateLogicTest, NobodyCountdown) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        // The cases fit 50 units of debounce per tick: 1000 gives 20 ticks and 50 gives one, while
        // 49 and 0 give no whole tick and leave the lid open through all 500.
        int debounce;
        int state;
    } cases[] = {
        {"closes on the 20th tick", {{40, 0, 1}, {0, 0, 20}}, 1000, LID_STATE_CLOSE},
        {"19 ticks then zone 2 keeps it open", {{40, 0, 1}, {0, 0, 19}, {100, 0, 1}}, 1000, LID_STATE_OPEN1},
        {"the count starts again after zone 2", {{40, 0, 1}, {0, 0, 19}, {100, 0, 1}, {0, 0, 19}}, 1000, LID_STATE_OPEN1},
        {"and closes on its own 20th", {{40, 0, 1}, {0, 0, 19}, {100, 0, 1}, {0, 0, 20}}, 1000, LID_STATE_CLOSE},
        {"below one tick never closes", {{40, 0, 1}, {0, 0, 500}}, 49, LID_STATE_OPEN1},
        {"zero never closes", {{40, 0, 1}, {0, 0, 500}}, 0, LID_STATE_OPEN1},
        {"one tick closes at once", {{40, 0, 1}, {0, 0, 1}}, 50, LID_STATE_CLOSE},
        {"a gesture while closed opens without a picture", {{40, 0, 1}, {0, 0, 20}, {0, 9, 1}}, 1000, LID_STATE_OPEN2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        CLidStateLogic logic(&sink);
        RunTicks(logic, sink, c.steps, c.debounce);
        EXPECT_EQ(logic.GetLidState(), c.state);
    }
}

TEST(CLidStateLogicTest, GestureWhileClosedThenNobodyPlaysClose2) {
    RecordingSink sink;
    CLidStateLogic logic(&sink);
    zolt_test::TraceLines trace;
    // Traced: 40 opens, 20 nobody ticks close through close1, and gesture 7 moves close to open2
    // with no picture or line. The next 25 nobody ticks close through close2. Range 130 is still
    // level 2, so it does not open the closed lid, and the last 20 ticks have nothing to close.
    RunTicks(logic, sink, {{40, 0, 1}, {0, 0, 20}, {0, 7, 1}, {0, 0, 25}, {130, 0, 1}, {0, 0, 20}});
    EXPECT_EQ(sink.shown, (std::vector<std::wstring>{L"play open1.gif", L"play close1.gif", L"play close2.gif"}));
    EXPECT_EQ(trace.Matching(kStateLines),
              (std::vector<std::string>{"State Change from init -> open1\r\n", "State Change from open1 -> close\r\n",
                                        "State Change from open2 -> close\r\n"}));
}

TEST(CLidStateLogicTest, TickReportsLevelChanges) {
    // No sink is given, although range 50 opens the lid, so the logic has to work without one.
    CLidStateLogic logic;
    const int ranges[] = {0, 50, 50, 100, 150, 150, 300};
    // The level before each tick: 0 at first, when there is none yet, then the level of the
    // preceding range, such as 4 after range 0 and 1 after range 50. Equal neighbouring levels
    // mean nothing changed.
    const int previous[] = {0, 4, 1, 1, 2, 3, 3};
    for (size_t i = 0; i < sizeof(ranges) / sizeof(ranges[0]); ++i) {
        const CLidStateLogic::tagTICK tick = logic.Tick(ranges[i], 0, kDefaultZones, 1000);
        EXPECT_EQ(tick.level, GetLightLevel(ranges[i], kDefaultZones));
        EXPECT_EQ(tick.previousLevel, previous[i]) << i;
    }
}
