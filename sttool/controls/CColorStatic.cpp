/*
 * Paints a static control in layers: a background colour, an optional picture scaled to the client
 * area, and text on top. The picture comes from a bitmap, a PNG resource or the frames of a GIF,
 * which a timer decodes one by one; all of them pass through ReplacePicture, which marks the
 * picture as changed. On the next paint PreparePicture converts a changed picture into a cairo
 * surface that later paints reuse. Text is drawn as one block or line by line, depending on
 * mLineSpacing, with two Pango descriptions that DescribeFonts must rebuild whenever the font
 * changes.
 */
#include "sttool/controls/CColorStatic.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "common/platform/process_wide/gdi_objects.h"
#include "common/platform/text_convert.h"
#include "sttool/gdiplus/GdiplusBitmaps.h"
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

// COLORREF keeps red in the low byte while ARGB keeps blue there, so the channels are swapped:
// RGB(0, 51, 153), stored as 0x993300, becomes 0xFF003399.
Gdiplus::ARGB Opaque(COLORREF c) {
    return 0xFF000000u | static_cast<Gdiplus::ARGB>(GetRValue(c)) << 16 | static_cast<Gdiplus::ARGB>(GetGValue(c)) << 8 |
           GetBValue(c);
}

// The GDI+ font of a GDI font: the same face (as drawn), pixel size and boldness.
Gdiplus::Font FontFromGdi(HFONT handle) {
    ui::LOGFONTW description{};
    ui::GetFontDescription(handle, &description);
    const std::string family = ui::FontFamilyForFace(description.lfFaceName);
    // The sign of the GDI height is dropped and 0 becomes 12 pixels. Weights below 700 count as
    // regular, so 600 is not drawn bold.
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
    // There is no window yet, so this describes mFont; the descriptions exist before any paint
    // needs them.
    DescribeFonts();
}

CColorStatic::~CColorStatic() {
    // The window goes first: OnDestroy stops the timer while the decoder is still loaded, and the
    // font is deleted after the window that uses it.
    DestroyWindow();
    DeleteObject(mFont);
    Gdiplus_DeleteBitmap(mPicture);
    mDecoder.Unload();
    if (mPictureSurface != nullptr) cairo_surface_destroy(mPictureSurface);
    pango_font_description_free(mMeasureFont);
    pango_font_description_free(mTextFont);
}

void CColorStatic::DescribeFonts() {
    pango_font_description_free(mMeasureFont);
    pango_font_description_free(mTextFont);
    // The window's own font wins once there is one; mFont serves until then.
    const HFONT shown = IsCreated() && GetFont() != nullptr ? GetFont() : mFont;
    mMeasureFont = ui::NewFontDescription(shown);
    const Gdiplus::Font font = FontFromGdi(shown);
    mTextFont = Gdiplus::DescribeFont(&font);
}

void CColorStatic::OnFontChanged() { DescribeFonts(); }

// Takes ownership of the new picture, or clears it with null. The bitmap already held must not be
// passed in, since it is deleted first.
void CColorStatic::ReplacePicture(Gdiplus::Bitmap* picture) {
    Gdiplus_DeleteBitmap(mPicture);
    mPicture = picture;
    // Marked, not compared by address: a new picture may take the old one's memory.
    mPictureChanged = true;
}

bool CColorStatic::Create(ui::Window* parent, int id, const RECT& rect, const std::wstring& text) {
    if (!ui::Window::Create(parent, id, rect, text, ui::WINDOW_STATIC)) return false;
    // SetContent may have made the font before the window existed; it is applied now.
    if (mFont != nullptr) SetFont(mFont, true);
    return true;
}

// Also drops a still picture, so callers set the new one afterwards.
void CColorStatic::StopAnimation() {
    KillTimer(kTimerAnimation);
    ReplacePicture(nullptr);
    mDecoder.Unload();
}

void CColorStatic::SetContent(Gdiplus::Bitmap* picture, COLORREF background, const wchar_t* text, int pointSize,
                              int weight, int alignment) {
    mTextRect = RECT{0, 0, 0, 0};
    DeleteObject(mFont);
    mFont = ui::CreateFontW(-ui::MulDiv(pointSize, ui::kScreenDpi, 72), 0, weight, L"黑体");
    // With a window, the descriptions are refreshed through the font change that reaches
    // OnFontChanged; without one, DescribeFonts has to be called directly.
    if (IsCreated())
        SetFont(mFont, true);
    else
        DescribeFonts();
    mFormat.SetAlignment(static_cast<Gdiplus::StringAlignment>(alignment));
    mFormat.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    mFormat.SetFormatFlags(0);
    // Zero selects line-by-line drawing with the free height shared out evenly between the lines.
    mLineSpacing = 0;
    mTextColor = 0;
    StopAnimation();
    // The caller keeps its bitmap, as a copy is stored. StopAnimation has already deleted the held
    // picture, so that one must not be passed in.
    ReplacePicture(picture != nullptr ? Gdiplus_CopyBitmap(picture) : nullptr);
    mBackground = background;
    // Null keeps the present text, while an empty string clears it.
    if (text != nullptr) SetWindowText(text);
    Invalidate(false);
}

void CColorStatic::SetContentFromPng(int resourceId, COLORREF background, const wchar_t* text, int pointSize,
                                     int weight, int alignment) {
    Gdiplus::Bitmap* loaded = nullptr;
    // An id below 1 means no picture. A resource that fails to load or decode is treated the same
    // way, so the text and colours still apply.
    if (resourceId >= 1) {
        loaded = Gdiplus_LoadBitmapFromResourceW(nullptr, L"PNG", resourceId);
        if (loaded != nullptr && Gdiplus_BitmapOK(loaded) == 0) {
            Gdiplus_DeleteBitmap(loaded);
            loaded = nullptr;
        }
    }
    SetContent(loaded, background, text, pointSize, weight, alignment);
    // SetContent made its own copy, so the loaded bitmap is released here.
    Gdiplus_DeleteBitmap(loaded);
}

// Unlike SetContent, this takes ownership of the bitmap, and it leaves text, font and colours as
// they are.
void CColorStatic::SetPicture(Gdiplus::Bitmap* picture) {
    StopAnimation();
    ReplacePicture(picture);
    Invalidate(false);
}

void CColorStatic::ShowCanvas() {
    const int width = mDecoder.GetGifWidth();
    // A new bitmap is made for each frame, and replacing the old one is what makes the next paint
    // convert the pixels again.
    ReplacePicture(Gdiplus_LoadBitmapFromImageBits(mDecoder.GetGifFrameBuffer(), width, mDecoder.GetGifHeight(),
                                                   width * 4, Gdiplus::PixelFormat32bppARGB));
    Invalidate(false);
}

bool CColorStatic::SetAnimation(const unsigned char* gif, int length) {
    StopAnimation();
    // The previous picture is already gone by now, so a failed load leaves the control without
    // one.
    if (!mDecoder.LoadFromGifData(gif, length)) return false;
    mDecoder.DecNextFrame(false);
    ShowCanvas();
    // The first frame is on show already; the reset makes the timer start from the beginning of
    // the file.
    mDecoder.ResetGifFrameIndex();
    const int delay = mDecoder.GetDelayTimeMS();
    // A delay of 0 becomes 100 ms, while 10 or 40 is kept. OnTimer never sets the timer again, so
    // this one period serves the whole animation.
    SetTimer(kTimerAnimation, static_cast<UINT>(delay < kShortestFrameMs ? kDefaultFrameMs : delay));
    return true;
}

void CColorStatic::OnTimer(UINT id) {
    if (id != kTimerAnimation) return;
    // While hidden, ticks pass without decoding, so the animation resumes at the frame where it
    // paused.
    if (!IsWindowVisible() || !mDecoder.IsLoad()) return;
    mDecoder.DecNextFrame(false);
    bool stop = false;
    // Index 0 after a decode means that the file has wrapped round. Without looping that ends the
    // run, either on the frame just decoded or, with mReturnToFirst, on a first frame decoded
    // afresh.
    if (mDecoder.GetCurFrameIndex() == 0 && mLoop == 0) {
        if (mReturnToFirst != 0) {
            mDecoder.ResetGifFrameIndex();
            mDecoder.DecNextFrame(false);
        }
        stop = true;
    }
    // Shown before the timer stops, so the final frame still reaches the screen.
    ShowCanvas();
    if (stop) KillTimer(kTimerAnimation);
}

void CColorStatic::OnDestroy() { KillTimer(kTimerAnimation); }

// Convenience form that allocates its result; painting uses the pointer form with buffers it
// keeps.
std::vector<double> CColorStatic::LayoutLines(const std::vector<int>& heights, double top, double height,
                                              int spacing, int lineAlignment) {
    std::vector<double> tops(heights.size());
    LayoutLines(heights.data(), heights.size(), top, height, spacing, lineAlignment, tops.data());
    return tops;
}

void CColorStatic::LayoutLines(const int* heights, size_t count, double top, double height, int spacing,
                               int lineAlignment, double* tops) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += heights[i];
    const double n = static_cast<double>(count);
    // Without a fixed spacing the free height is split into n + 1 gaps: two lines of 20 in 100
    // leave 60 / 3 = 20, so the tops are 20 and 60 under all three alignments. Lines taller than
    // the area give a negative gap and overlap. The + 1 also avoids dividing by zero when there
    // are no lines.
    const double g = spacing > 0 ? spacing : (height - sum) / (n + 1);
    double y;
    // With a fixed spacing of 10, the same two lines start at 10 and 40 for alignment 0, at 25 and
    // 55 for 1, and at 40 and 70 for 2, which leaves one gap below the last line.
    switch (lineAlignment) {
        case 0: y = top + g; break;
        case 1: y = top + g + (height - sum - (n + 1) * g) / 2; break;
        case 2: y = top + height - sum - n * g; break;
        default: y = 0; break;
    }
    for (size_t i = 0; i < count; ++i) {
        tops[i] = y;
        y += heights[i] + g;
    }
}

bool CColorStatic::PreparePicture() {
    if (mPicture == nullptr) return false;
    // After a failed surface creation the flag is already cleared, so later paints skip the
    // picture instead of retrying until a new one arrives.
    if (!mPictureChanged) return mPictureSurface != nullptr;
    mPictureChanged = false;
    const int width = mPicture->GetWidth(), height = mPicture->GetHeight();
    // A surface of the right size is kept, so GIF frames of equal size do not allocate a new one
    // each time.
    if (mPictureSurface != nullptr && (cairo_image_surface_get_width(mPictureSurface) != width ||
                                       cairo_image_surface_get_height(mPictureSurface) != height)) {
        cairo_surface_destroy(mPictureSurface);
        mPictureSurface = nullptr;
    }
    if (mPictureSurface == nullptr) {
        mPictureSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        // cairo reports failure through a surface in an error state rather than a null pointer,
        // and that surface must be destroyed too.
        if (cairo_surface_status(mPictureSurface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(mPictureSurface);
            mPictureSurface = nullptr;
            return false;
        }
    }
    // cairo's ARGB32 format expects colour channels already multiplied by alpha.
    return Gdiplus::CopyPremultiplied(*mPicture, mPictureSurface);
}

// One text (up to its first NUL, as a C string ends) in a layout rectangle, as Gdiplus_DrawText
// draws it.
void CColorStatic::DrawText(cairo_t* cr, const wchar_t* text, size_t length, const Gdiplus::RectF& layout) {
    length = static_cast<size_t>(std::find(text, text + length, L'\0') - text);
    // Text that is empty or cannot be converted draws nothing.
    if (length == 0 || !WideToUtf8(text, length, mUtf8)) return;
    Gdiplus::DrawLaidOutString(cr, mUtf8.data(), static_cast<int>(mUtf8.size()), mTextFont, layout, mFormat,
                               Opaque(mTextColor), Gdiplus::TextRenderingHintAntiAlias);
}

void CColorStatic::DrawTextLines(cairo_t* cr, const std::wstring& text, const RECT& area) {
    mLines.clear();
    for (size_t start = 0;;) {
        const size_t end = text.find(L'\n', start);
        // Lines are kept as offsets into the text: "a\n\nb" gives (0,1), (2,2) and (3,4). An empty
        // text still gives one empty line, and a trailing newline adds another.
        mLines.emplace_back(start, end == std::wstring::npos ? text.size() : end);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    // Each line's height as measured with the GDI font; an empty line measures as a blank.
    mLineHeights.clear();
    PangoLayout* measure = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(measure, mMeasureFont);
    for (const auto& [start, end] : mLines) {
        // A line that fails to convert is also measured as a blank, so it keeps its place in the
        // layout although DrawText will skip it.
        if (start == end || !WideToUtf8(text.data() + start, end - start, mUtf8)) mUtf8.assign(1, ' ');
        pango_layout_set_text(measure, mUtf8.data(), static_cast<int>(mUtf8.size()));
        int width = 0, height = 0;
        pango_layout_get_pixel_size(measure, &width, &height);
        mLineHeights.push_back(height);
    }
    g_object_unref(measure);
    mLineTops.resize(mLines.size());
    LayoutLines(mLineHeights.data(), mLines.size(), area.top, area.bottom - area.top, mLineSpacing,
                mFormat.GetLineAlignment(), mLineTops.data());
    for (size_t i = 0; i < mLines.size(); ++i) {
        const auto [start, end] = mLines[i];
        if (start == end) continue;
        // The rectangle spans the full width of the area, so the horizontal alignment in mFormat
        // places the line within it.
        const Gdiplus::RectF layout{static_cast<float>(area.left), static_cast<float>(mLineTops[i]),
                                    static_cast<float>(area.right - area.left), static_cast<float>(mLineHeights[i])};
        DrawText(cr, text.data() + start, end - start, layout);
    }
}

void CColorStatic::OnPaint(ui::DC& dc) {
    const RECT r = GetClientRect();
    cairo_t* cr = dc.GetCairo();
    if (r.right <= 0 || r.bottom <= 0 || cr == nullptr) return;
    // The background colour under everything: a picture with transparent parts shows it.
    dc.FillSolidRect(r, mBackground);
    if (PreparePicture())
        Gdiplus::PaintImage(cr, mPictureSurface, 0, 0, r.right, r.bottom, 0, 0, mPicture->GetWidth(),
                            mPicture->GetHeight(), 1.0);
    const std::wstring& text = GetWindowText();
    // An empty mTextRect, as SetContent leaves it, means the whole client area.
    const RECT area = (mTextRect.right > mTextRect.left && mTextRect.bottom > mTextRect.top) ? mTextRect : r;
    // A negative spacing lays the whole text out as one block in the area; zero or more places
    // each line separately.
    if (mLineSpacing < 0) {
        const Gdiplus::RectF layout{static_cast<float>(area.left), static_cast<float>(area.top),
                                    static_cast<float>(area.right - area.left), static_cast<float>(area.bottom - area.top)};
        DrawText(cr, text.data(), text.size(), layout);
    } else {
        DrawTextLines(cr, text, area);
    }
}
