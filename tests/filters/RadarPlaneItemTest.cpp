/*
 * Checks the items that carry decoded planes to a listener: how an index packs Rx and component,
 * who owns the values, what empty input gives, which tick an item is stamped with and how long its
 * memory lasts. The earlier tests build items by hand and read them back through the getters. The
 * last one runs a real decoder into a sink, destroys the decoder, then reads and frees the held
 * items on another thread. That test works through the global gRadarParameter, which it fills
 * before the decoder is made and initialises again once the decoder is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "dataprocess/filters/CRadarDataFilter_Quillet_2DFFT.h"
#include "dataprocess/filters/RadarPlaneItem.h"
#include "dataprocess/parameter/RadarParameter.h"
#include "tests/support/DecoderTestRun.h"
#include "tests/support/PipelineTestKit.h"
#include "tests/support/RadarMapStreamGenerator.h"

// The component takes the lowest place and Rx the rest, so Rx 7 with Q gives 2 * 7 + 1 = 15, and
// both getters must undo that.
TEST(RadarPlaneItem, SubIndexNamesRxAndComponent) {
    for (int rx = 0; rx < 16; ++rx) {
        for (int c : {RADAR_PLANE_I, RADAR_PLANE_Q}) {
            const int sub = RadarPlaneItem_SubIndex(rx, c);
            EXPECT_EQ(sub, 2 * rx + c);
            EXPECT_EQ(RadarPlaneItem_RxIndex(sub), rx);
            EXPECT_EQ(RadarPlaneItem_Component(sub), c);
        }
    }
}

TEST(RadarPlaneItem, ItemOwnsAPrivateCopyAndListCountsItsBytes) {
    std::vector<int16_t> plane = {1, -2, 32767, -32768, 0, 7};
    CDataFollowBufferList list;
    RadarPlaneItem_Append(&list, 5, 1, RadarPlaneItem_SubIndex(1, RADAR_PLANE_Q), plane.data(),
                          static_cast<uint32_t>(plane.size()));
    plane[0] = 99;  // the decoder overwrites its planes at once

    ASSERT_EQ(list.GetCount(), 1);
    // Six 16-bit values make 12 bytes; the total counts value bytes only, not the item itself.
    EXPECT_EQ(list.GetTotalBytes(), 12);
    tagDATAFOLLOWBUFFER* item = list.GetHead();
    EXPECT_EQ(item->frameIndex, 5u);
    EXPECT_EQ(item->channel, 1);
    EXPECT_EQ(item->subIndex, 3);
    ASSERT_EQ(RadarPlaneItem_GetValueCount(item), 6u);
    const int16_t* v = RadarPlaneItem_GetValues(item);
    EXPECT_EQ(std::vector<int16_t>(v, v + 6), (std::vector<int16_t>{1, -2, 32767, -32768, 0, 7}));
}

TEST(RadarPlaneItem, NullValuesGiveZerosAndEmptyItemsReadAsNothing) {
    tagDATAFOLLOWBUFFER* zeros = RadarPlaneItem_Create(1, 0, 0, nullptr, 4);
    ASSERT_EQ(RadarPlaneItem_GetValueCount(zeros), 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(RadarPlaneItem_GetValues(zeros)[i], 0);
    // An item from RadarPlaneItem_Create belongs to the caller until it is handed to a list, so it
    // is deleted here.
    delete zeros;

    // An item without data reads as a null pointer with a count of 0, so a loop over the count
    // never touches the pointer.
    tagDATAFOLLOWBUFFER bare;
    EXPECT_EQ(RadarPlaneItem_GetValues(&bare), nullptr);
    EXPECT_EQ(RadarPlaneItem_GetValueCount(&bare), 0u);
    EXPECT_EQ(RadarPlaneItem_GetValueCount(nullptr), 0u);
    RadarPlaneItem_Append(nullptr, 1, 0, 0, nullptr, 1);  // ignored
}

// A frame's items are stamped once: under an open stamp every item carries its tick however long
// the build takes; stamps nest, and without one each item reads the clock.
TEST(RadarPlaneItem, ItemsBuiltUnderAStampShareItsTick) {
    // Returns the tick a new item gets; the item is freed at once, since its one zero value does
    // not matter.
    auto stampOf = [](uint64_t frame) {
        tagDATAFOLLOWBUFFER* item = RadarPlaneItem_Create(frame, 0, 0, nullptr, 1);
        const uint64_t stamp = item->timeStamp;
        delete item;
        return stamp;
    };
    uint64_t outerTick;
    {
        const CRadarPlaneItemStamp outer;
        outerTick = outer.GetTimeStamp();
        EXPECT_EQ(stampOf(1), outerTick);
        // Lets the clock move on, so that an item which read the clock itself could not match
        // outerTick by chance.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        {
            const CRadarPlaneItemStamp inner;
            EXPECT_NE(inner.GetTimeStamp(), outerTick);  // 30 ms later
            EXPECT_EQ(stampOf(2), inner.GetTimeStamp());
        }
        // Closing the inner stamp must bring back the outer one, not clear it.
        EXPECT_EQ(stampOf(1), outerTick);
        // The open stamp belongs to the thread that made it, so decoders on other threads are not
        // stamped with this tick.
        std::thread other([&] { EXPECT_NE(stampOf(3), outerTick); });  // another thread reads the clock
        other.join();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_NE(stampOf(4), outerTick);
}

// A listener may keep a decoder's planes after the decoder is gone: the blocks stay whole and
// their memory goes back (and with the last one, the decoder's pool) from another thread.
TEST(RadarPlaneItem, ItemsOutliveTheirDecoder) {
    const zolt_test::RadarMapStreamGenerator gen{zolt_test::RadarMapSettings()};
    gen.ApplyTo(&gRadarParameter);
    const size_t perFrame = gen.ItemsPerFrame();
    auto decoder = std::make_unique<CRadarDataFilter_Quillet_2DFFT>();
    std::vector<zolt_test::DecodedFrame> frames;
    std::vector<tagDATAFOLLOWBUFFER> held;
    {
        zolt_test::DecoderTestRun run(*decoder);
        run.Push(gen.Bytes(2));
        frames = run.Frames(2, perFrame);
        run.Stop();
        held = run.Sink().Items();
    }
    decoder.reset();
    ZOLT_Interface_RadarParameter_Init(&gRadarParameter);
    // Checked before the thread starts, because the loop there indexes frames from the item
    // number, and leaving the test with an unjoined thread would end the process.
    ASSERT_EQ(frames.size(), 2u);
    ASSERT_EQ(held.size(), 2 * perFrame);
    std::thread listener([&] {
        for (size_t i = 0; i < held.size(); ++i) {
            // Items lie frame after frame, so the quotient is the frame and the remainder the
            // plane: with 8 items a frame, item 11 is plane 3 of the second frame.
            const std::vector<int16_t>& plane = frames[i / perFrame].planes[i % perFrame];
            const int16_t* values = RadarPlaneItem_GetValues(&held[i]);
            // Stops the lambda on a size mismatch, before std::equal could read past the end of
            // the item's values.
            ASSERT_EQ(RadarPlaneItem_GetValueCount(&held[i]), plane.size());
            EXPECT_TRUE(std::equal(plane.begin(), plane.end(), values)) << "item " << i;
        }
        // Gives back the last blocks on this thread, after the decoder has been destroyed.
        held.clear();
    });
    listener.join();
}
