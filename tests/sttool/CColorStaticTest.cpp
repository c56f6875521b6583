// The colour static on the fake window backend: colour and text, evenly spread lines, and GIF
// animations stepped by its timer on the manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sttool/controls/CColorStatic.h"
#include "sttool/gdiplus/GdiplusPixels.h"
#include "sttool/ui/FakeBackend.h"
#include "tests/support/PeerRun.h"
#include "tests/support/TempFolder.h"

namespace {

// Five frames, each one solid colour (frame k: red 40 k), made by PIL.
std::vector<unsigned char> FiveFrameGif(int durationMs) {
    TempFolder folder;
    const std::string path = folder / "five.gif";
    // Frame reds are 40, 80, 120, 160 and 200, so a colour names its frame. loop=0 asks for
    // endless repetition in the file, yet the control's own mLoop decides in the tests. The path
    // sits in a raw Python string so that backslashes in it stay as they are.
    zolt_test::RunPythonPeer("from PIL import Image\n"
                  "frames = [Image.new('RGB', (8, 6), (40 * (k + 1), 0, 0)) for k in range(5)]\n"
                  "frames[0].save(r'''" + path + "''', save_all=True, append_images=frames[1:], duration=" +
                      std::to_string(durationMs) + ", loop=0)\n",
                  std::string("five_frame_gif_") + testing::UnitTest::GetInstance()->current_test_info()->name());
    const std::string bytes = ReadText(path);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

class CColorStaticTest : public testing::Test {
protected:
    void SetUp() override {
        ui::SetBackend(&backend);
        dialog.Create(nullptr, 0, RECT{0, 0, 300, 200}, L"", ui::WINDOW_DIALOG);
        // 120 by 60 pixels, the size the painting test counts on.
        ASSERT_TRUE(control.Create(&dialog, 1030, RECT{10, 10, 130, 70}, L""));
    }
    void TearDown() override {
        control.DestroyWindow();
        dialog.DestroyWindow();
        ui::SetBackend(nullptr);
    }
    // Every frame is one solid colour, so the top left pixel is enough to tell which one is
    // showing. Returns -1 without a picture, a value no frame can give.
    int FrameRed() {
        Gdiplus::Bitmap* picture = control.GetPicture();
        if (picture == nullptr) return -1;
        uint32_t pixel = 0;
        const RECT one{0, 0, 1, 1};
        Gdiplus_GetBitmapBuffer(picture, &one, Gdiplus::PixelFormat32bppARGB, reinterpret_cast<unsigned char*>(&pixel), 4);
        return (pixel >> 16) & 0xFF;
    }

    ui::FakeBackend backend;
    ui::Window dialog;
    CColorStatic control;
};

TEST_F(CColorStaticTest, ColourAndCentredBlackText) {
    control.SetContent(nullptr, RGB(0, 128, 255), L"0 cm", 20, 700, 1);
    EXPECT_EQ(control.GetWindowText(), L"0 cm");
    const std::vector<uint32_t> pixels = backend.Paint(&control);
    ASSERT_EQ(pixels.size(), 120u * 60u);
    // RGB keeps red in the low byte while the painted pixels hold it in bits 16 to 23, so RGB(0,
    // 128, 255) is compared with 0x0080FF.
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x0080FFu);
    EXPECT_EQ(pixels[119 + 59 * 120] & 0xFFFFFF, 0x0080FFu);
    // Dark text pixels, and their box centred both ways.
    int left = 120, right = -1, top = 60, bottom = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            const uint32_t p = pixels[y * 120 + x];
            // Smoothed edges count only while mostly black: a fifth of background gives (0, 26,
            // 51) and passes, a half gives (0, 64, 128) and does not.
            if (((p >> 16) & 0xFF) < 40 && ((p >> 8) & 0xFF) < 40 && (p & 0xFF) < 60) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    // right stays -1 when no dark pixel was found, which would make the centre checks meaningless.
    ASSERT_GE(right, 0) << "no text drawn";
    EXPECT_NEAR((left + right) / 2.0, 60, 4);
    EXPECT_NEAR((top + bottom) / 2.0, 30, 5);
}

TEST_F(CColorStaticTest, LinesSpreadEvenly) {
    // Two lines of 20 in 60: gaps of 20 / 3 above, between and below.
    const std::vector<double> centred = CColorStatic::LayoutLines({20, 20}, 0, 60, 0, 1);
    ASSERT_EQ(centred.size(), 2u);
    EXPECT_NEAR(centred[0], 20.0 / 3, 1e-9);
    // Two gaps and one line lie above it: 20 + 2 * 20 / 3 = 33.3.
    EXPECT_NEAR(centred[1], 20 + 40.0 / 3, 1e-9);
    const std::vector<double> near = CColorStatic::LayoutLines({20, 20}, 5, 60, 0, 0);
    EXPECT_NEAR(near[0], 5 + 20.0 / 3, 1e-9);
    const std::vector<double> far = CColorStatic::LayoutLines({20, 20}, 0, 60, 4, 2);
    // With a gap of 4 given, the lines start at 12 and 36 and the last ends at 56, which leaves
    // one gap below it.
    EXPECT_NEAR(far[0], 60 - 40 - 8, 1e-9);
    EXPECT_NEAR(far[1], 60 - 40 - 8 + 24, 1e-9);
}

TEST_F(CColorStaticTest, AnimationStopsLoopsOrReturns) {
    const std::vector<unsigned char> gif = FiveFrameGif(200);
    ASSERT_FALSE(gif.empty());
    struct Case {
        const char* name;
        int loop, returnToFirst;
        int redAfterTenSteps;
        bool timerLeft;
    } cases[] = {
        {"stops on the last frame", 0, 0, 200, false},
        {"returns to the first", 0, 1, 40, false},
        {"loops", 1, 0, 200, true},  // ten steps: two whole rounds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control.mLoop = c.loop;
        control.mReturnToFirst = c.returnToFirst;
        ASSERT_TRUE(control.SetAnimation(gif.data(), static_cast<int>(gif.size())));
        EXPECT_EQ(FrameRed(), 40);
        EXPECT_EQ(backend.TimerPeriod(&control, CColorStatic::kTimerAnimation), 200u);
        backend.Advance(200 * 3);
        // The first tick shows frame one again, so tick n shows frame n: three ticks give the
        // third, red 120, and ten ticks of a loop end on the fifth.
        EXPECT_EQ(FrameRed(), 120);
        backend.Advance(200 * 7);
        EXPECT_EQ(FrameRed(), c.redAfterTenSteps);
        EXPECT_EQ(backend.HasTimer(&control, CColorStatic::kTimerAnimation), c.timerLeft);
    }
}

TEST_F(CColorStaticTest, ZeroDelayPlaysAtTheDefault) {
    const std::vector<unsigned char> gif = FiveFrameGif(0);
    ASSERT_TRUE(control.SetAnimation(gif.data(), static_cast<int>(gif.size())));
    // The file gives a delay of 0, which cannot pace the frames, so 100 ms take its place.
    EXPECT_EQ(backend.TimerPeriod(&control, CColorStatic::kTimerAnimation), 100u);
}

TEST_F(CColorStaticTest, HiddenControlDoesNotStep) {
    const std::vector<unsigned char> gif = FiveFrameGif(200);
    ASSERT_TRUE(control.SetAnimation(gif.data(), static_cast<int>(gif.size())));
    // Only the parent is hidden, and that alone has to hold the animation. Had the three ticks
    // counted, the first one after showing would give the fourth frame, 160.
    dialog.ShowWindow(ui::SW_HIDE);
    backend.Advance(200 * 3);
    EXPECT_EQ(FrameRed(), 40);
    dialog.ShowWindow(ui::SW_SHOW);
    backend.Advance(200);
    EXPECT_EQ(FrameRed(), 40);
    backend.Advance(200);
    EXPECT_EQ(FrameRed(), 80);
}

}  // namespace
