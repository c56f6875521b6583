#include "sttool/controls/CColorStatic.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/platform/process_wide/gdi_objects.h"
#include "common/platform/text_convert.h"
#include "sttool/gdiplus/GdiplusBitmaps.h"
#include "sttool/gdiplus/GdiplusDraw.h"
#include "sttool/gdiplus/GdiplusLoad.h"
#include "sttool/gdiplus/GdiplusPixels.h"
#include "sttool/picture/Graphics.h"
#include "sttool/picture/ResourceTable.h"
#include "sttool/ui/SysColors.h"

namespace {

// A GIF delay below this would make a timer that starves the interface: such files play at
// the decoder's default instead.
constexpr int kShortestFrameMs = 10;
constexpr int kDefaultFrameMs = 100;

Gdiplus::ARGB Opaque(COLORREF c) {
    return 0xFF000000u | static_cast<Gdiplus::ARGB>(GetRValue(c)) << 16 | static_cast<Gdiplus::ARGB>(GetGValue(c)) << 8 |
           GetBValue(c);
}

// The GDI+ font of a GDI font: the same face (as drawn) and pixel size.
Gdiplus::Font FontFromGdi(HFONT handle) {
    ui::LOGFONTW description{};
    ui::GetFontDescription(handle, &description);
    const std::string family = ui::FontFamilyForFace(description.lfFaceName);
    const float pixels = static_cast<float>(description.lfHeight != 0 ? std::abs(description.lfHeight) : 12);
    return Gdiplus::Font(Utf8ToWide(family.data(), family.size()).c_str(), pixels,
                         description.lfWeight >= 700 ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
}

}  // namespace

CColorStatic::CColorStatic()
    : mBackground(ui::GetSysColor(ui::COLOR_BTNFACE)),
      mTextColor(ui::GetSysColor(ui::COLOR_BTNTEXT)),
      mFormat(Gdiplus::StringFormatFlagsLineLimit) {
    mFormat.SetAlignment(Gdiplus::StringAlignmentCenter);
    mFormat.SetLineAlignment(Gdiplus::StringAlignmentCenter);
}

CColorStatic::~CColorStatic() {
    DestroyWindow();
    DeleteObject(mFont);
    Gdiplus_DeleteBitmap(mPicture);
    mDecoder.Unload();
}

bool CColorStatic::Create(ui::Window* parent, int id, const RECT& rect, const std::wstring& text) {
    if (!ui::Window::Create(parent, id, rect, text, ui::WINDOW_STATIC)) return false;
    if (mFont != nullptr) SetFont(mFont, true);
    return true;
}

void CColorStatic::StopAnimation() {
    KillTimer(kTimerAnimation);
    Gdiplus_DeleteBitmap(mPicture);
    mPicture = nullptr;
    mDecoder.Unload();
}

void CColorStatic::SetContent(Gdiplus::Bitmap* picture, COLORREF background, const wchar_t* text, int pointSize,
                              int weight, int alignment) {
    mTextRect = RECT{0, 0, 0, 0};
    DeleteObject(mFont);
    mFont = ui::CreateFontW(-ui::MulDiv(pointSize, ui::kScreenDpi, 72), 0, weight, L"黑体");
    if (IsCreated()) SetFont(mFont, true);
    mFormat.SetAlignment(static_cast<Gdiplus::StringAlignment>(alignment));
    mFormat.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    mFormat.SetFormatFlags(0);
    mLineSpacing = 0;
    mTextColor = 0;
    StopAnimation();
    mPicture = picture != nullptr ? Gdiplus_CopyBitmap(picture) : nullptr;
    mBackground = background;
    if (text != nullptr) SetWindowText(text);
    Invalidate(false);
}

void CColorStatic::SetContentFromPng(int resourceId, COLORREF background, const wchar_t* text, int pointSize,
                                     int weight, int alignment) {
    Gdiplus::Bitmap* loaded = nullptr;
    if (resourceId >= 1) {
        loaded = Gdiplus_LoadBitmapFromResourceW(nullptr, L"PNG", resourceId);
        if (loaded != nullptr && Gdiplus_BitmapOK(loaded) == 0) {
            Gdiplus_DeleteBitmap(loaded);
            loaded = nullptr;
        }
    }
    SetContent(loaded, background, text, pointSize, weight, alignment);
    Gdiplus_DeleteBitmap(loaded);
}

void CColorStatic::SetPicture(Gdiplus::Bitmap* picture) {
    StopAnimation();
    mPicture = picture;
    Invalidate(false);
}

void CColorStatic::ShowCanvas() {
    Gdiplus_DeleteBitmap(mPicture);
    const int width = mDecoder.GetGifWidth();
    mPicture = Gdiplus_LoadBitmapFromImageBits(mDecoder.GetGifFrameBuffer(), width, mDecoder.GetGifHeight(),
                                               width * 4, Gdiplus::PixelFormat32bppARGB);
    Invalidate(false);
}

bool CColorStatic::SetAnimation(const unsigned char* gif, int length) {
    StopAnimation();
    if (!mDecoder.LoadFromGifData(gif, length)) return false;
    mDecoder.DecNextFrame(false);
    ShowCanvas();
    mDecoder.ResetGifFrameIndex();
    const int delay = mDecoder.GetDelayTimeMS();
    SetTimer(kTimerAnimation, static_cast<UINT>(delay < kShortestFrameMs ? kDefaultFrameMs : delay));
    return true;
}

void CColorStatic::OnTimer(UINT id) {
    if (id != kTimerAnimation) return;
    if (!IsWindowVisible() || !mDecoder.IsLoad()) return;
    mDecoder.DecNextFrame(false);
    bool stop = false;
    if (mDecoder.GetCurFrameIndex() == 0 && mLoop == 0) {
        if (mReturnToFirst != 0) {
            mDecoder.ResetGifFrameIndex();
            mDecoder.DecNextFrame(false);
        }
        stop = true;
    }
    ShowCanvas();
    if (stop) KillTimer(kTimerAnimation);
}

void CColorStatic::OnDestroy() { KillTimer(kTimerAnimation); }

std::vector<double> CColorStatic::LayoutLines(const std::vector<int>& heights, double top, double height,
                                              int spacing, int lineAlignment) {
    double sum = 0;
    for (int h : heights) sum += h;
    const double n = static_cast<double>(heights.size());
    const double g = spacing > 0 ? spacing : (height - sum) / (n + 1);
    double y;
    switch (lineAlignment) {
        case 0: y = top + g; break;
        case 1: y = top + g + (height - sum - (n + 1) * g) / 2; break;
        case 2: y = top + height - sum - n * g; break;
        default: y = 0; break;
    }
    std::vector<double> tops;
    for (int h : heights) {
        tops.push_back(y);
        y += h + g;
    }
    return tops;
}

void CColorStatic::DrawTextLines(Gdiplus::Graphics& graphics, const std::wstring& text, const RECT& area) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(L'\n', start);
        lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    uint32_t scratch = 0;
    ui::DC measure(&scratch, 1, 1, 4);
    measure.SelectFont(mFont);
    std::vector<int> heights;
    for (const std::wstring& line : lines) heights.push_back(measure.GetTextExtent(line.empty() ? L" " : line).cy);
    const std::vector<double> tops =
        LayoutLines(heights, area.top, area.bottom - area.top, mLineSpacing, mFormat.GetLineAlignment());
    const Gdiplus::Font font = FontFromGdi(mFont);
    const Gdiplus::Color color{Opaque(mTextColor)};
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const Gdiplus::RectF layout{static_cast<float>(area.left), static_cast<float>(tops[i]),
                                    static_cast<float>(area.right - area.left), static_cast<float>(heights[i])};
        Gdiplus_DrawText(&graphics, lines[i].c_str(), &layout, &color, &mFormat, &font);
    }
}

void CColorStatic::OnPaint(ui::DC& dc) {
    const RECT r = GetClientRect();
    if (r.right <= 0 || r.bottom <= 0) return;
    Gdiplus::Bitmap* canvas = Gdiplus_CreateColorBmp(r.right, r.bottom, Opaque(mBackground));
    if (canvas == nullptr) return;
    std::unique_ptr<Gdiplus::Graphics> graphics(Gdiplus::Graphics::FromImage(canvas));
    if (graphics != nullptr) {
        if (mPicture != nullptr) Gdiplus_DrawBitmap(graphics.get(), &r, mPicture, nullptr, 4);
        const std::wstring text = GetWindowText();
        const RECT area = (mTextRect.right > mTextRect.left && mTextRect.bottom > mTextRect.top) ? mTextRect : r;
        if (mLineSpacing < 0) {
            if (!text.empty()) {
                const Gdiplus::Font font = FontFromGdi(mFont);
                const Gdiplus::Color color{Opaque(mTextColor)};
                const Gdiplus::RectF layout{static_cast<float>(area.left), static_cast<float>(area.top),
                                            static_cast<float>(area.right - area.left),
                                            static_cast<float>(area.bottom - area.top)};
                Gdiplus_DrawText(graphics.get(), text.c_str(), &layout, &color, &mFormat, &font);
            }
        } else {
            DrawTextLines(*graphics, text, area);
        }
        graphics.reset();
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(r.right) * r.bottom);
    Gdiplus_GetBitmapBuffer(canvas, nullptr, Gdiplus::PixelFormat32bppARGB,
                            reinterpret_cast<unsigned char*>(pixels.data()), r.right * 4);
    Gdiplus_DeleteBitmap(canvas);
    dc.BitBlt(0, 0, r.right, r.bottom, pixels.data(), r.right * 4);
}
