/*
 * Scales a window's children from the rectangles and fonts recorded for them rather than from
 * their current ones, so repeated resizes do not add up rounding errors. The caller fills in
 * mRecordedWidth, mRecordedHeight and mEnabled itself, next to calling RecordChildWindows, before
 * ResizeChildWindows acts. Fonts made here belong to their record and are deleted with it or when
 * replaced.
 */
#include "sttool/controls/CWndResizeTool.h"

#include <algorithm>
#include <cmath>

#include "common/platform/process_wide/gdi_objects.h"

CWndResizeTool::~CWndResizeTool() { ForgetChildWindows(); }

void CWndResizeTool::RecordChildWindows(ui::Window* window) {
    if (window == nullptr) return;
    // The recursion passes children, so this test keeps the outermost window as mParent.
    if (mParent == nullptr) mParent = window;
    for (ui::Window* child : window->GetChildren()) {
        tagCHILDRECORD record{};
        record.window = child->GetSafeHwnd();
        record.rect = child->GetWindowRect();
        ui::GetFontDescription(child->GetFont(), &record.font);
        mRecords.push_back(record);
        RecordChildWindows(child);
    }
}

void CWndResizeTool::ForgetChildWindows() {
    while (!mRecords.empty()) {
        DeleteObject(mRecords.back().madeFont);
        mRecords.pop_back();
    }
}

bool CWndResizeTool::ResizeChildWindows(int cx, int cy, double* sx, double* sy) {
    if (sx != nullptr) *sx = 1.0;
    if (sy != nullptr) *sy = 1.0;
    // A size recorded as 0 has no scale to offer.
    if (mEnabled == 0 || mRecordedWidth <= 0 || mRecordedHeight <= 0) return false;
    if (mParent != nullptr) mParent->SetRedraw(false);
    double fy = static_cast<double>(cy) / mRecordedHeight, fx = static_cast<double>(cx) / mRecordedWidth;
    // From 800 x 600 to 1200 x 1200 the factors are 1.5 and 2, and fonts take 1.5; with mUniform
    // both axes take 1.5 as well.
    const double m = std::min(fx, fy);
    if (mUniform != 0) fx = fy = m;
    for (tagCHILDRECORD& record : mRecords) {
        ui::Window* child = ui::Window::FromHandle(record.window);
        if (child == nullptr) continue;
        if (mFilter == nullptr || mFilter->MayMove(child, mUser)) {
            const int x = static_cast<int>(std::trunc(record.rect.left * fx));
            const int y = static_cast<int>(std::trunc(record.rect.top * fy));
            // Each edge is truncated on its own and the size taken from the difference, so
            // neighbours that shared an edge still share it.
            const int w = static_cast<int>(std::trunc(record.rect.right * fx)) - x;
            const int h = static_cast<int>(std::trunc(record.rect.bottom * fy)) - y;
            child->MoveWindow(RECT{x, y, x + w, y + h}, false);
        } else {
            // A child that may not move keeps its font as well.
            continue;
        }
        if ((mFilter == nullptr || mFilter->MayReFont(child, mUser)) && record.font.lfHeight != 0) {
            DeleteObject(record.madeFont);
            ui::LOGFONTW font = record.font;
            font.lfHeight = static_cast<int32_t>(std::trunc(record.font.lfHeight * m));
            font.lfWidth = static_cast<int32_t>(std::trunc(record.font.lfWidth * m));
            record.madeFont = ui::CreateFontIndirectW(&font);
            child->SetFont(record.madeFont, false);
        }
    }
    if (mParent != nullptr) {
        mParent->SetRedraw(true);
        mParent->Invalidate(true);
    }
    if (sx != nullptr) *sx = fx;
    if (sy != nullptr) *sy = fy;
    return true;
}
