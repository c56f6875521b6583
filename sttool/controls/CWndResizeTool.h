#pragma once
// Makes a dialog's layout scale with its size: each child's rectangle and font are recorded
// once; a resize moves every child to its rectangle times the scale factors and gives it the
// font scaled by the smaller factor.
#include <cstdint>
#include <vector>

#include "sttool/ui/Window.h"

class IWndResizeFilter {
public:
    virtual ~IWndResizeFilter() = default;
    virtual bool MayMove(ui::Window* window, uint64_t user) = 0;
    virtual bool MayReFont(ui::Window* window, uint64_t user) = 0;
};

class CWndResizeTool {
public:
    struct tagCHILDRECORD {
        HWND window;
        RECT rect;
        HFONT madeFont;
        ui::LOGFONTW font;  // all zero when the child had none
    };

    CWndResizeTool() = default;
    virtual ~CWndResizeTool();
    CWndResizeTool(const CWndResizeTool&) = delete;
    CWndResizeTool& operator=(const CWndResizeTool&) = delete;

    // Records the window's children and theirs, depth first in child order.
    void RecordChildWindows(ui::Window* window);
    // Forgets the records, last to first, deleting the fonts they made.
    void ForgetChildWindows();
    // False (and factors 1) when it does not act.
    bool ResizeChildWindows(int cx, int cy, double* sx, double* sy);
    const std::vector<tagCHILDRECORD>& GetRecords() const { return mRecords; }

    IWndResizeFilter* mFilter = nullptr;
    uint64_t mUser = 0;
    int mEnabled = 0;
    int mUniform = 0;
    ui::Window* mParent = nullptr;
    int mRecordedWidth = 0;
    int mRecordedHeight = 0;

private:
    std::vector<tagCHILDRECORD> mRecords;
};
