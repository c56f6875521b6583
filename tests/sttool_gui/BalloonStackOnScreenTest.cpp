// Error messages stacked in one balloon, read back from the X server: between the icons' column
// and the texts' column there is nothing but the balloon's white (no line joins an icon to the
// text above it).
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <memory>
#include <string>
#include <vector>

#include "ScreenInput.h"
#include "ScreenPixels.h"
#include "sttool/uiwx/WxBackend.h"
#include "tests/support/SampleDialog.h"

namespace {

TEST(BalloonStackOnScreenTest, StackedErrorMessagesLeaveTheGapBesideTheirIconsWhite) {
    if (!ui::WxBackend::OpenToolkit()) GTEST_SKIP() << "no display";
    auto backend = std::make_unique<ui::WxBackend>();
    ui::SetBackend(backend.get());
    {
        zolt_test::SampleDialog dialog;
        ASSERT_TRUE(dialog.CreateFromTemplate(nullptr, zolt_test::kSampleTemplate));
        ASSERT_TRUE(backend->RunUntil([&] { return ReadXWindow(XWindowOf(backend->GetNative(&dialog)->GetHandle())).viewable; },
                                      10000));
        CBalloonWnd& balloon = dialog.box.GetBalloon();
        ASSERT_TRUE(balloon.Create(&dialog.box));
        balloon.mDisplayTime = 600000;
        const POINT at = dialog.box.ClientToScreen(POINT{0, 20});
        // Three errors (icon type 3), the newest on top.
        for (const wchar_t* text : {L"Input out of range: 300 > 250", L"Invalid character 'x'", L"Input out of range: 400 > 250"})
            balloon.ShowMessage(at, L"Data Invalid", text, 3);
        ASSERT_EQ(balloon.GetMessages().size(), 3u);
        wxWindow* popup = backend->GetNative(&balloon);
        ASSERT_NE(popup, nullptr);
        const unsigned long x = XWindowOf(popup->GetHandle());
        ASSERT_TRUE(backend->RunUntil([&] { return ReadXWindow(x).viewable; }, 10000));
        const std::vector<CBalloonWnd::tagBALLOONMESSAGE> messages = balloon.GetMessages();
        tagXWINDOWINFO shown{};
        std::vector<uint32_t> pixels;
        // Not vacuous: the icons themselves reached the screen (their red fill beside the gap);
        // a busy machine may take a while to paint them.
        const auto iconFill = [&](const RECT& r) {
            return pixels[static_cast<size_t>((r.top + r.bottom) / 2) * shown.width + r.left + 4] & 0xFFFFFF;
        };
        EXPECT_TRUE(backend->RunUntil(
            [&] {
                shown = ReadXWindow(x);
                pixels = ScreenPixels(shown.x, shown.y, shown.width, shown.height);
                if (pixels.size() != static_cast<size_t>(shown.width) * shown.height) return false;
                for (const CBalloonWnd::tagBALLOONMESSAGE& m : messages)
                    if (iconFill(m.iconRect) != 0xF03A17u) return false;
                return true;
            },
            10000));
        backend->RunFor(300);
        shown = ReadXWindow(x);
        pixels = ScreenPixels(shown.x, shown.y, shown.width, shown.height);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(shown.width) * shown.height);
        // From the first icon's top to the last one's bottom, right of the icons (x 14 to 44) and
        // left of the titles and texts (from x 54).
        std::string stray;
        for (int y = messages.front().iconRect.top; y < messages.back().iconRect.bottom; ++y)
            for (int column = 46; column < 53; ++column) {
                const uint32_t c = pixels[static_cast<size_t>(y) * shown.width + column] & 0xFFFFFF;
                if (c != 0xFFFFFF && stray.size() < 200) stray += std::to_string(column) + "," + std::to_string(y) + " ";
            }
        EXPECT_TRUE(stray.empty()) << "not white: " << stray;
        for (const CBalloonWnd::tagBALLOONMESSAGE& m : messages) EXPECT_EQ(iconFill(m.iconRect), 0xF03A17u);
    }
    backend->RunFor(50);
    ui::SetBackend(nullptr);
}

}  // namespace
