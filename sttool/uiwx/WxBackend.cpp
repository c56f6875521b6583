#include "sttool/uiwx/WxBackend.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <pixman.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/popupwin.h>
#include <wx/region.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <typeinfo>

#include "common/platform/process_wide/gdi_objects.h"
#include "sttool/picture/Region.h"
#include "sttool/ui/ComboBox.h"
#include "sttool/ui/Dialog.h"
#include "sttool/ui/Edit.h"
#include "sttool/ui/LayerPixels.h"
#include "sttool/ui/SysColors.h"
#include "sttool/ui/Window.h"
#include "sttool/uiwx/ForeignDestroy.h"
#include "sttool/uiwx/FramedWindows.h"
#include "sttool/uiwx/NativeFont.h"
#include "sttool/uiwx/WindowSystemWatch.h"

namespace ui {

namespace {

wxString ToWx(const std::wstring& text) { return wxString(text.c_str()); }

int Width(const RECT& r) { return std::max(0, static_cast<int>(r.right - r.left)); }
int Height(const RECT& r) { return std::max(0, static_cast<int>(r.bottom - r.top)); }

bool IsTopLevelKind(const Window* window) {
    return window->GetParent() == nullptr || window->GetKind() == WINDOW_DIALOG || window->GetKind() == WINDOW_POPUP;
}

// The layer's retained pixels (drawn again only when it was invalidated or resized, pre-filled
// with the dialog colour) put onto the toolkit's surface in one block copy. GTK hands the paint
// its cairo context, already clipped to the area to redraw; a wxPaintDC around it would only add
// a device context and a graphics context per paint.
void BlitLayer(wxWindow* native, Window* layer, LayerPixels& pixels) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const uint32_t fill = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
    if (!pixels.Render(layer, fill)) return;
    cairo_t* cr = native->GTKPaintContext();
    if (cr == nullptr) return;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, pixels.GetSurface(), 0, 0);
    cairo_rectangle(cr, 0, 0, pixels.GetWidth(), pixels.GetHeight());
    cairo_fill(cr);
    cairo_restore(cr);
}

MouseEvent ToMouse(eMOUSE_KIND kind, const wxMouseEvent& e) {
    return MouseEvent{kind, e.GetX(), e.GetY(), e.ControlDown(), e.GetWheelRotation()};
}

// The character a key makes, as the window layer sees it: Ctrl with a letter is its control
// code; keys that make no character (arrows, Home, Delete) give 0.
wchar_t CharOfKey(const wxKeyEvent& e) {
    int c = static_cast<int>(e.GetUnicodeKey());
    if (c == WXK_NONE) return 0;
    if (e.ControlDown() && !e.AltDown()) {
        if (c >= 'a' && c <= 'z') c = c - 'a' + 1;
        else if (c >= 'A' && c <= 'Z') c = c - 'A' + 1;
    }
    return c == WXK_DELETE ? 0 : static_cast<wchar_t>(c);
}

// Keys the layer consumes itself; other control codes (paste, cut, select all) stay native.
bool LayerTakesKey(wchar_t c) { return c >= 32 || c == 8 || c == 9 || c == 13; }

class LayerTimer : public wxTimer {
public:
    LayerTimer(WxBackend* backend, Window* window, UINT id) : mBackend(backend), mWindow(window), mId(id) {}
    void Notify() override { mBackend->TimerFired(mWindow, mId); }

private:
    WxBackend* mBackend;
    Window* mWindow;
    UINT mId;
};

// Dialog units assume the 8-point dialog font; GTK's larger default font and wide entry padding
// would leave a dialog-unit box room for one digit of "200" and cut the labels short.
void FitDialogUnits(wxWindow* native) {
    if (auto* label = dynamic_cast<wxStaticText*>(native)) {
        // A label wider than its box at 8 points takes a smaller size rather than lose its end.
        for (int points = 8; points >= 6; --points) {
            label->SetFont(wxFont(wxFontInfo(points)));
            if (label->GetTextExtent(label->GetLabel()).x <= label->GetSize().x) break;
        }
        return;
    }
    if (dynamic_cast<wxChoice*>(native) != nullptr) {
        // The closed list's button keeps GTK's padding and arrow size, which leave a dialog-unit
        // box no room for "COM7": named lists get narrow ones (descendant nodes need a screen rule).
        static const bool narrowListRule = [] {
            GtkCssProvider* css = gtk_css_provider_new();
            gtk_css_provider_load_from_data(css,
                                            "combobox#zolt-dlgunit-list button { padding: 0 1px 0 3px; min-height: 0; }"
                                            "combobox#zolt-dlgunit-list arrow { min-width: 8px; min-height: 8px; }",
                                            -1, nullptr);
            gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                      GTK_STYLE_PROVIDER_PRIORITY_USER);
            return true;
        }();
        (void)narrowListRule;
        gtk_widget_set_name(native->GetHandle(), "zolt-dlgunit-list");
        // The text cell's own margin would leave a half-size list room for "C..." of "COM7".
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(native->GetHandle()));
        for (GList* cell = cells; cell != nullptr; cell = cell->next)
            gtk_cell_renderer_set_padding(GTK_CELL_RENDERER(cell->data), 0, 0);
        g_list_free(cells);
        native->SetFont(wxFont(wxFontInfo(7)));
        return;
    }
    if (dynamic_cast<wxTextCtrl*>(native) == nullptr) {
        // A button's caption keeps its box (GTK's padding would take most of a small one).
        static GtkCssProvider* const narrowButton = [] {
            GtkCssProvider* css = gtk_css_provider_new();
            gtk_css_provider_load_from_data(css, "button { padding: 0 2px; min-height: 0; min-width: 0; }", -1, nullptr);
            return css;
        }();
        if (dynamic_cast<wxButton*>(native) != nullptr)
            gtk_style_context_add_provider(gtk_widget_get_style_context(native->GetHandle()),
                                           GTK_STYLE_PROVIDER(narrowButton), GTK_STYLE_PROVIDER_PRIORITY_USER);
        native->SetFont(wxFont(wxFontInfo(8)));
        return;
    }
    // Fonts come from SetFont, which a style rule of the screen's font size would override. The
    // value keeps a pixel off the border, whose corners are small enough to stay clear of it in a
    // half-size box. An edit box shows its selection only while it has the focus, as the
    // platform's do (the entry draws the selected text a second time over the first: in no
    // colour, lest it look bold).
    static GtkCssProvider* const narrowEntry = [] {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            css,
            "entry { padding-left: 1px; padding-right: 1px; min-height: 0; border-radius: 2px; }"
            "entry:not(:focus) selection { background-color: transparent; color: transparent; }",
            -1, nullptr);
        return css;
    }();
    native->SetFont(wxFont(wxFontInfo(7)));
    gtk_style_context_add_provider(gtk_widget_get_style_context(native->GetHandle()),
                                   GTK_STYLE_PROVIDER(narrowEntry), GTK_STYLE_PROVIDER_PRIORITY_USER);
}

// A pop-up shows no caption, but the X server knows it by its title (as window lists and
// tools that look windows up by name do).
void SetPopupTitle(wxWindow* popup, const wxString& title) {
    if (GTK_IS_WINDOW(popup->GetHandle())) gtk_window_set_title(GTK_WINDOW(popup->GetHandle()), title.utf8_str());
}

// An override-redirect window: above the others, never activated, shapeable.
class LayerPopup : public wxPopupWindow {
public:
    explicit LayerPopup(wxWindow* owner) : wxPopupWindow(owner, wxBORDER_NONE | wxFRAME_SHAPED) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
    }
};

class LayerCanvas : public wxWindow {
public:
    LayerCanvas(wxWindow* parent, int id, const wxPoint& at, const wxSize& size)
        : wxWindow(parent, id, at, size, wxBORDER_NONE | wxWANTS_CHARS) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
    }
};

}  // namespace

// The pointer-following tip: a small pop-up with one line of text.
class WxBackend::Tip : public wxPopupWindow {
public:
    Tip() : wxPopupWindow(wxTheApp->GetTopWindow(), wxBORDER_SIMPLE) {
        SetBackgroundColour(wxColour(255, 255, 225));
        mLabel = new wxStaticText(this, wxID_ANY, wxEmptyString, wxPoint(4, 2));
    }
    void ShowAt(const std::wstring& text, POINT screen) {
        if (mLabel->GetLabel() != ToWx(text)) mLabel->SetLabel(ToWx(text));
        const wxSize size = mLabel->GetBestSize();
        SetSize(screen.x + 12, screen.y + 20, size.x + 8, size.y + 4);
        if (!IsShown()) Show();
    }
    wxString Text() const { return IsShown() ? mLabel->GetLabel() : wxString(); }

private:
    wxStaticText* mLabel;
};

WxBackend::WxBackend() = default;

WxBackend::~WxBackend() {
    mWindowSystem.reset();
    for (auto& [window, region] : mRegions) DeleteObject(region);
    for (auto& [key, timer] : mTimers) timer->Stop();
    if (mTip != nullptr) mTip->Destroy();
}

namespace {
// 0 not tried, 1 open, -1 no display.
int gToolkitState = 0;
}  // namespace

bool WxBackend::OpenToolkit() {
    int& state = gToolkitState;
    if (state != 0) return state > 0;
    static int argc = 1;
    static char name[] = "ZOLT_ZyphK207_STTool";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        state = -1;
        return false;
    }
    // A failed toolkit check is a line on the error stream, never a box that waits for a click.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
        std::fprintf(stderr, "wx assertion %s:%d %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
                     static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
                     static_cast<const char*>(msg.utf8_str()));
    });
    state = 1;
    return true;
}

void WxBackend::CloseToolkit() {
    if (gToolkitState != 1) return;
    wxEntryCleanup();
    gToolkitState = 0;
}

bool WxBackend::RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    std::unique_ptr<wxGUIEventLoop> own;
    std::unique_ptr<wxEventLoopActivator> activate;
    if (loop == nullptr) {
        own = std::make_unique<wxGUIEventLoop>();
        activate = std::make_unique<wxEventLoopActivator>(own.get());
        loop = own.get();
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (done()) return true;
        const auto spent = std::chrono::steady_clock::now() - start;
        if (spent >= std::chrono::milliseconds(timeoutMs)) return false;
        loop->DispatchTimeout(5);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

void WxBackend::RunFor(uint32_t milliseconds) {
    RunUntil([] { return false; }, milliseconds);
}

wxWindow* WxBackend::GetNative(const Window* window) const {
    auto found = mNative.find(window);
    return found != mNative.end() ? found->second : nullptr;
}

Window* WxBackend::GetLayer(const wxWindow* native) const {
    auto found = mLayer.find(native);
    return found != mLayer.end() ? found->second : nullptr;
}

HRGN WxBackend::GetWindowRegion(Window* window) const {
    auto found = mRegions.find(window);
    return found != mRegions.end() ? found->second : nullptr;
}

int WxBackend::GetOpacity(Window* window) const {
    auto found = mOpacity.find(window);
    return found != mOpacity.end() ? found->second : 255;
}

std::wstring WxBackend::GetTrackingTip(Window* window) const {
    if (mTip == nullptr || mTipOwner != window) return std::wstring();
    return mTip->Text().ToStdWstring();
}

void WxBackend::WindowCreated(Window* window) {
    const RECT r = window->GetWindowRect();
    const wxPoint at(r.left, r.top);
    const wxSize size(Width(r), Height(r));
    wxWindow* parent = window->GetParent() != nullptr ? GetNative(window->GetParent()) : nullptr;
    const int id = window->GetDlgCtrlID() > 0 ? window->GetDlgCtrlID() : wxID_ANY;
    const wxString text = ToWx(window->GetWindowText());
    wxWindow* native = nullptr;
    bool ownerDrawn = false;

    if (window->GetKind() == WINDOW_POPUP && (window->GetStyle() & WS_CAPTION) != 0) {
        wxTopLevelWindow* framed = MakeFramedPopup(window->GetOwner() != nullptr ? GetNative(window->GetOwner()) : nullptr,
                                                   text, at, size);
        BindCloseBox(framed);
        native = framed;
        ownerDrawn = true;
    } else if (window->GetKind() == WINDOW_POPUP) {
        wxWindow* owner = mFocus != nullptr ? GetNative(mFocus->GetTopLevel()) : wxTheApp->GetTopWindow();
        native = new LayerPopup(owner);
        // Where and how big the layer made it (screen coordinates): a pop-up has no frame to
        // place it, so nothing else would.
        native->SetSize(at.x, at.y, std::max(1, size.x), std::max(1, size.y));
        SetPopupTitle(native, text);
        ownerDrawn = true;
    } else if (window->GetKind() == WINDOW_DIALOG || parent == nullptr) {
        wxTopLevelWindow* top;
        if (window->GetKind() == WINDOW_DIALOG)
            top = new wxDialog(parent != nullptr ? wxGetTopLevelParent(parent) : nullptr, id, text, at, wxDefaultSize,
                               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        else
            top = new wxFrame(nullptr, id, text, at, wxDefaultSize);
        top->SetBackgroundStyle(wxBG_STYLE_PAINT);
        top->SetClientSize(std::max(1, size.x), std::max(1, size.y));
        top->Bind(wxEVT_CONTEXT_MENU, [this, top](wxContextMenuEvent& e) {
            auto* dialog = dynamic_cast<Dialog*>(GetLayer(top));
            if (dialog == nullptr) return;
            const wxPoint p = e.GetPosition() == wxDefaultPosition ? wxGetMousePosition() : e.GetPosition();
            dialog->ShowContextMenu(POINT{p.x, p.y});
        });
        BindCloseBox(top);
        // A window another program destroyed is closed as by its close box, and goes whatever
        // the layer answers: there is nothing left to show.
        OnDestroyedByOthers(top, [this, top] {
            if (Window* layer = GetLayer(top)) layer->OnCommand(IDCANCEL, BN_CLICKED);
            if (Window* layer = GetLayer(top)) layer->DestroyWindow();
        });
        // The window manager's minimise and restore, its moves and its own hiding reach the
        // layer, which tells the window's pop-ups (a balloon must not stay over the desktop).
        top->Bind(wxEVT_ICONIZE, [this, top](wxIconizeEvent& e) {
            if (Window* layer = GetLayer(top)) layer->ToolkitChangedState(layer->IsShown(), e.IsIconized());
            e.Skip();
        });
        top->Bind(wxEVT_SHOW, [this, top](wxShowEvent& e) {
            if (Window* layer = GetLayer(top)) layer->ToolkitChangedState(e.IsShown(), layer->IsIconic());
            e.Skip();
        });
        // Nor does a window the window system hides in other ways (a workspace switch, a frame
        // unmapped) count as visible: the X server says so, not the toolkit's events.
        if (!mWindowSystem) mWindowSystem = std::make_unique<WindowSystemWatch>([this] { CheckWindowSystem(); });
        top->Bind(wxEVT_MOVE, [this, top](wxMoveEvent& e) {
            if (Window* layer = GetLayer(top)) layer->ToolkitMoved();
            e.Skip();
        });
        top->Bind(wxEVT_SIZE, [this, top](wxSizeEvent& e) {
            const wxSize client = top->GetClientSize();
            if (Window* layer = GetLayer(top)) NativeResized(layer, client.x, client.y);
            top->Refresh(false);
            e.Skip();
        });
        native = top;
        ownerDrawn = true;
    } else if (window->GetKind() == WINDOW_EDIT) {
        auto* edit = new wxTextCtrl(parent, id, text, at, size, wxTE_PROCESS_TAB | wxTE_PROCESS_ENTER);
        // The caret and the selection as the user left them, read before the entry acts on the
        // key (it takes the selection out before it would insert a character).
        edit->Bind(wxEVT_KEY_DOWN, [this, edit](wxKeyEvent& e) {
            if (auto* layer = dynamic_cast<Edit*>(GetLayer(edit))) {
                long from = 0, to = 0;
                edit->GetSelection(&from, &to);
                layer->SelChangedByControl(static_cast<int>(from), static_cast<int>(to));
            }
            e.Skip();
        });
        edit->Bind(wxEVT_CHAR, [this, edit](wxKeyEvent& e) {
            Window* layer = GetLayer(edit);
            const wchar_t c = CharOfKey(e);
            if (layer == nullptr || c == 0) {
                e.Skip();
                return;
            }
            layer->OnChar(c);
            if (!LayerTakesKey(c)) {
                e.Skip();
                return;
            }
            // The entry shows what the layer made of the key, also when it refused it.
            if (Window* still = GetLayer(edit)) WindowTextChanged(still);
            // Tab leaves a box that did not move the focus itself, as the dialog manager does.
            if (c == 9 && mFocus == layer) MoveFocusToNextControl(layer->GetTopLevel(), layer);
        });
        edit->Bind(wxEVT_TEXT, [this, edit](wxCommandEvent&) {
            auto* layer = dynamic_cast<Edit*>(GetLayer(edit));
            if (layer == nullptr) return;
            long from = 0, to = 0;
            edit->GetSelection(&from, &to);
            layer->TextChangedByControl(edit->GetValue().ToStdWstring(), static_cast<int>(from), static_cast<int>(to));
        });
        native = edit;
    } else if (window->GetKind() == WINDOW_BUTTON) {
        auto* button = new wxButton(parent, id, text, at, size);
        button->Bind(wxEVT_BUTTON, [this, button](wxCommandEvent&) {
            if (Window* layer = GetLayer(button)) layer->NotifyParent(BN_CLICKED);
        });
        native = button;
    } else if (window->GetKind() == WINDOW_COMBOBOX) {
        // The template's height holds the dropped list; the closed box's own height becomes the
        // window's (as the system's list reports it), which resizing then scales like any other.
        auto* list = new wxChoice(parent, id, at, wxSize(size.x, -1));
        list->Bind(wxEVT_CHOICE, [this, list](wxCommandEvent& e) {
            if (auto* layer = dynamic_cast<ComboBox*>(GetLayer(list))) layer->SelectByUser(e.GetSelection());
        });
        native = list;
    } else if (window->GetKind() == WINDOW_STATIC && typeid(*window) == typeid(Window)) {
        // A label the dialog made itself; the tool's own statics draw themselves.
        native = new wxStaticText(parent, id, text, at, size, wxST_NO_AUTORESIZE);
    } else {
        native = new LayerCanvas(parent, id, at, size);
        ownerDrawn = true;
    }

    if (!ownerDrawn) FitDialogUnits(native);
    if (window->GetKind() == WINDOW_COMBOBOX) {
        const int closed = native->GetBestSize().y;
        mSyncing.push_back(window);
        window->MoveWindow(RECT{r.left, r.top, r.right, r.top + closed}, false);
        mSyncing.pop_back();
    }
    if (ownerDrawn) {
        mPixels[window] = std::make_unique<LayerPixels>();
        native->Bind(wxEVT_PAINT, [this, native](wxPaintEvent&) {
            Window* layer = GetLayer(native);
            auto found = layer != nullptr ? mPixels.find(layer) : mPixels.end();
            if (found != mPixels.end()) BlitLayer(native, layer, *found->second);
        });
        const std::pair<const wxEventTypeTag<wxMouseEvent>*, eMOUSE_KIND> mouse[] = {
            {&wxEVT_LEFT_DOWN, MOUSE_LEFT_DOWN}, {&wxEVT_LEFT_UP, MOUSE_LEFT_UP}, {&wxEVT_LEFT_DCLICK, MOUSE_LEFT_DOUBLE},
            {&wxEVT_MOTION, MOUSE_MOVE},         {&wxEVT_MOUSEWHEEL, MOUSE_WHEEL}, {&wxEVT_LEAVE_WINDOW, MOUSE_LEAVE},
        };
        for (const auto& [type, kind] : mouse) {
            const eMOUSE_KIND k = kind;
            native->Bind(*type, [this, native, k](wxMouseEvent& e) {
                if (Window* layer = GetLayer(native)) layer->OnMouse(ToMouse(k, e));
                e.Skip(k == MOUSE_LEFT_DOWN || k == MOUSE_LEAVE);
            });
        }
        native->Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
        if (dynamic_cast<wxTopLevelWindow*>(native) == nullptr) {
            native->Bind(wxEVT_CHAR, [this, native](wxKeyEvent& e) {
                Window* layer = GetLayer(native);
                const wchar_t c = CharOfKey(e);
                if (layer != nullptr && c != 0) layer->OnChar(c);
                else e.Skip();
            });
        }
    }
    if (dynamic_cast<wxTopLevelWindow*>(native) == nullptr && window->GetKind() != WINDOW_POPUP) {
        native->Bind(wxEVT_SET_FOCUS, [this, native](wxFocusEvent& e) {
            if (Window* layer = GetLayer(native)) NativeFocusGained(layer);
            e.Skip();
        });
        native->Bind(wxEVT_KILL_FOCUS, [this, native](wxFocusEvent& e) {
            if (Window* layer = GetLayer(native)) NativeFocusLost(layer, e.GetWindow());
            e.Skip();
        });
    }

    // A toolkit window can go with its toolkit parent before the layer lets it go.
    native->Bind(wxEVT_DESTROY, [this, native](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == native) {
            if (Window* layer = GetLayer(native)) {
                mNative.erase(layer);
                mPixels.erase(layer);
            }
            mLayer.erase(native);
        }
        e.Skip();
    });
    mNative[window] = native;
    mLayer[native] = window;
    // Top-level windows come up shown, as a dialog template's do; pop-ups wait to be shown.
    if (window->GetKind() != WINDOW_POPUP && IsTopLevelKind(window) && window->IsShown()) native->Show();
}

void WxBackend::BindCloseBox(wxTopLevelWindow* top) {
    top->Bind(wxEVT_CLOSE_WINDOW, [this, top](wxCloseEvent& e) {
        Window* layer = GetLayer(top);
        if (layer == nullptr) {
            e.Skip();
            return;
        }
        // The close box is the window's Cancel; a window that does not answer it goes.
        if (!layer->OnCommand(IDCANCEL, BN_CLICKED)) layer->DestroyWindow();
    });
}

void WxBackend::CheckWindowSystem() {
    // Copied first: a pop-up that hears of its owner may let itself go.
    std::vector<std::pair<wxWindow*, Window*>> tops;
    for (const auto& [native, layer] : mLayer)
        if (layer->GetKind() != WINDOW_POPUP && dynamic_cast<const wxTopLevelWindow*>(native) != nullptr)
            tops.emplace_back(const_cast<wxWindow*>(native), layer);
    for (const auto& [native, layer] : tops) {
        if (GetNative(layer) != native) continue;
        mWindowSystem->FollowFrame(native->GetHandle());
        const tagWINDOWSYSTEMVIEW view = ReadWindowSystemView(native->GetHandle());
        if (!view.known) continue;
        // Only while the program shows it; before the server first mapped it, unmapped is
        // merely not yet mapped (a window manager holds the map back until it has a frame).
        const bool unmapped = !view.viewable && mWindowSystem->HasBeenMapped(native->GetHandle());
        layer->ToolkitHidden(layer->IsShown() && (view.hidden || unmapped));
    }
}

void WxBackend::WindowDestroyed(Window* window) {
    for (auto it = mTimers.begin(); it != mTimers.end();) {
        if (it->first.first == window) {
            it->second->Stop();
            mRetiredTimers.push_back(std::move(it->second));
            it = mTimers.erase(it);
        } else {
            ++it;
        }
    }
    ReleaseRegion(window);
    mOpacity.erase(window);
    mPixels.erase(window);
    if (mTipOwner == window) {
        if (mTip != nullptr) mTip->Hide();
        mTipOwner = nullptr;
    }
    if (mFocus == window) mFocus = nullptr;
    // A window that goes while it runs modally ends its loop as a cancel.
    EndModalLoop(window, IDCANCEL);
    wxWindow* native = GetNative(window);
    if (native == nullptr) return;
    mNative.erase(window);
    mLayer.erase(native);
    if (native->HasCapture()) native->ReleaseMouse();
    native->Destroy();
}

bool WxBackend::IsSyncing(const Window* window) const {
    return std::find(mSyncing.begin(), mSyncing.end(), window) != mSyncing.end();
}

void WxBackend::ApplyGeometry(Window* window) {
    wxWindow* native = GetNative(window);
    if (native == nullptr) return;
    const RECT r = window->GetWindowRect();
    // Only this window's echo is ignored: children that its size handler moves still follow.
    mSyncing.push_back(window);
    if (dynamic_cast<wxTopLevelWindow*>(native) != nullptr) {
        native->SetPosition(wxPoint(r.left, r.top));
        // Only a new size: the toolkit sizes a window that has been shown and is hidden again by
        // a client width it last knew before the frame came (0), so the same size set again
        // there would leave it a pixel wide.
        const wxSize client(std::max(1, Width(r)), std::max(1, Height(r)));
        if (native->GetClientSize() != client) native->SetClientSize(client);
    } else if (window->GetKind() == WINDOW_POPUP) {
        native->SetSize(r.left, r.top, std::max(1, Width(r)), std::max(1, Height(r)));
    } else {
        native->SetSize(r.left, r.top, Width(r), Height(r));
    }
    mSyncing.pop_back();
}

void WxBackend::WindowMoved(Window* window) {
    if (!IsSyncing(window)) ApplyGeometry(window);
}

void WxBackend::NativeResized(Window* window, int width, int height) {
    if (IsSyncing(window)) return;
    const RECT r = window->GetWindowRect();
    if (Width(r) == width && Height(r) == height) return;
    // The layer takes the toolkit's size; its size handler then moves the children, whose toolkit
    // windows must follow (only the resized window itself is already where the layer puts it).
    mSyncing.push_back(window);
    window->MoveWindow(RECT{r.left, r.top, r.left + width, r.top + height}, true);
    mSyncing.pop_back();
}

void WxBackend::WindowTextChanged(Window* window) {
    wxWindow* native = GetNative(window);
    if (native == nullptr) return;
    const wxString text = ToWx(window->GetWindowText());
    if (auto* edit = dynamic_cast<wxTextCtrl*>(native)) {
        if (edit->GetValue() != text) edit->ChangeValue(text);
        SelectionChanged(window);
    } else if (dynamic_cast<wxChoice*>(native) != nullptr) {
        // A list shows its selection, set through ListChanged.
    } else if (window->GetKind() == WINDOW_POPUP) {
        SetPopupTitle(native, text);
    } else if (dynamic_cast<wxControl*>(native) != nullptr || dynamic_cast<wxTopLevelWindow*>(native) != nullptr) {
        native->SetLabel(text);
    }
    // The caption must still fit whole in its box.
    WindowFontChanged(window);
}

void WxBackend::WindowFontChanged(Window* window) {
    wxWindow* native = GetNative(window);
    // Windows that draw themselves draw with the layer's font.
    if (native == nullptr || mPixels.count(window) != 0) return;
    const RECT r = window->GetWindowRect();
    ApplyLayerFont(native, window->GetFont(), Width(r), Height(r));
}

void WxBackend::SelectionChanged(Window* window) {
    auto* edit = dynamic_cast<wxTextCtrl*>(GetNative(window));
    auto* layer = dynamic_cast<Edit*>(window);
    if (edit == nullptr || layer == nullptr) return;
    int start = 0, end = 0;
    layer->GetSel(&start, &end);
    // A box without the focus keeps its selection in the layer only: a GTK entry that selects
    // takes the X primary selection, and with it the focused box's selection.
    if (start != end && mFocus != window) return;
    long from = 0, to = 0;
    edit->GetSelection(&from, &to);
    if (from == start && to == end) return;
    if (start == end) edit->SetInsertionPoint(end);
    else edit->SetSelection(start, end);
}

void WxBackend::WindowEnabled(Window* window) {
    if (wxWindow* native = GetNative(window)) native->Enable(window->IsWindowEnabled());
}

void WxBackend::WindowShown(Window* window, int how) {
    wxWindow* native = GetNative(window);
    if (native == nullptr) return;
    auto* topLevel = dynamic_cast<wxTopLevelWindow*>(native);
    if (how == SW_HIDE) {
        native->Hide();
    } else if (topLevel != nullptr && (how == SW_MINIMIZE || how == SW_RESTORE)) {
        // Without a window manager nothing minimises; the layer has the state all the same.
        if (!topLevel->IsShown()) topLevel->Show();
        topLevel->Iconize(how == SW_MINIMIZE);
    } else if (auto* top = dynamic_cast<wxTopLevelWindow*>(native); top != nullptr && how == SW_SHOWNOACTIVATE) {
        top->ShowWithoutActivating();
    } else {
        // An unframed pop-up is override-redirect: showing it never takes the focus.
        native->Show();
        // A framed one shown again goes where the layer put it meanwhile, whatever the window
        // manager would choose for a window it takes on afresh.
        if (topLevel != nullptr && window->GetKind() == WINDOW_POPUP) {
            const RECT r = window->GetWindowRect();
            MoveFramedPopup(topLevel, wxPoint(r.left, r.top));
        }
    }
}

void WxBackend::ListChanged(Window* window) {
    auto* list = dynamic_cast<wxChoice*>(GetNative(window));
    auto* layer = dynamic_cast<ComboBox*>(window);
    if (list == nullptr || layer == nullptr) return;
    wxArrayString items;
    for (const std::wstring& item : layer->GetItems()) items.Add(ToWx(item));
    if (list->GetStrings() != items) list->Set(items);
    list->SetSelection(layer->GetCurSel() >= 0 ? layer->GetCurSel() : wxNOT_FOUND);
    // The widest item must fit whole in the closed list.
    WindowFontChanged(window);
}

void WxBackend::Invalidate(Window* window, bool erase) {
    auto found = mPixels.find(window);
    if (found != mPixels.end()) found->second->MarkDirty();
    if (wxWindow* native = GetNative(window)) native->Refresh(erase);
}

bool WxBackend::IsPaintPending(const Window* window) const {
    auto found = mPixels.find(window);
    return found != mPixels.end() && found->second->IsDirty();
}

bool WxBackend::SetTimer(Window* window, UINT id, UINT milliseconds) {
    // As SetTimer does, an existing timer of the id is replaced.
    KillTimer(window, id);
    auto timer = std::make_unique<LayerTimer>(this, window, id);
    if (!timer->Start(static_cast<int>(std::max<UINT>(1, milliseconds)))) return false;
    mTimers[{window, id}] = std::move(timer);
    return true;
}

bool WxBackend::KillTimer(Window* window, UINT id) {
    auto found = mTimers.find({window, id});
    if (found == mTimers.end()) return false;
    found->second->Stop();
    mRetiredTimers.push_back(std::move(found->second));
    mTimers.erase(found);
    return true;
}

void WxBackend::TimerFired(Window* window, UINT id) {
    static int depth = 0;
    if (depth == 0) mRetiredTimers.clear();
    ++depth;
    window->OnTimer(id);
    --depth;
}

void WxBackend::MoveFocus(Window* window) {
    if (window == mFocus) return;
    Window* old = mFocus;
    mFocus = window;
    if (old != nullptr) old->OnKillFocus();
    if (window != nullptr && mFocus == window) window->OnSetFocus();
}

void WxBackend::SetFocus(Window* window) {
    MoveFocus(window);
    if (window == nullptr || mFocus != window) return;
    if (wxWindow* native = GetNative(window)) native->SetFocus();
}

void WxBackend::NativeFocusGained(Window* window) { MoveFocus(window); }

void WxBackend::NativeFocusLost(Window* window, wxWindow* next) {
    // Focus moving to one of our windows is handled when that one gains it.
    if (mFocus == window && (next == nullptr || GetLayer(next) == nullptr)) MoveFocus(nullptr);
}

void WxBackend::SetCapture(Window* window) {
    wxWindow* native = GetNative(window);
    if (native != nullptr && !native->HasCapture()) native->CaptureMouse();
}

void WxBackend::ReleaseCapture(Window* window) {
    wxWindow* native = GetNative(window);
    if (native != nullptr && native->HasCapture()) native->ReleaseMouse();
}

int WxBackend::MessageBox(Window* owner, const std::wstring& text, const std::wstring& caption, UINT type) {
    long style = 0;
    switch (type & 0xF) {
        case MB_OKCANCEL: style = wxOK | wxCANCEL; break;
        case MB_YESNO: style = wxYES_NO; break;
        default: style = wxOK; break;
    }
    switch (type & 0xF0) {
        case MB_ICONERROR: style |= wxICON_ERROR; break;
        case MB_ICONWARNING: style |= wxICON_WARNING; break;
        case MB_ICONINFORMATION: style |= wxICON_INFORMATION; break;
        default: break;
    }
    wxWindow* parent = owner != nullptr ? GetNative(owner->GetTopLevel()) : nullptr;
    wxMessageDialog box(parent, ToWx(text), ToWx(caption), style);
    switch (box.ShowModal()) {
        case wxID_CANCEL: return IDCANCEL;
        case wxID_YES: return IDYES;
        case wxID_NO: return IDNO;
        default: return IDOK;
    }
}

void WxBackend::ReleaseRegion(Window* window) {
    auto found = mRegions.find(window);
    if (found == mRegions.end()) return;
    DeleteObject(found->second);
    mRegions.erase(found);
}

void WxBackend::SetWindowRegion(Window* window, HRGN region) {
    ReleaseRegion(window);
    if (region != nullptr) mRegions[window] = region;
    auto* shaped = dynamic_cast<wxNonOwnedWindow*>(GetNative(window));
    if (shaped == nullptr || !shaped->HasFlag(wxFRAME_SHAPED)) return;
    wxRegion shape;
    if (pixman_region32* rects = region != nullptr ? Gdiplus::LookupRegion(region) : nullptr) {
        int count = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(rects, &count);
        for (int i = 0; i < count; ++i)
            shape.Union(boxes[i].x1, boxes[i].y1, boxes[i].x2 - boxes[i].x1, boxes[i].y2 - boxes[i].y1);
    }
    shaped->SetShape(shape);
}

void WxBackend::SetOpacity(Window* window, int alpha) {
    const int a = std::clamp(alpha, 0, 255);
    mOpacity[window] = a;
    // Seen only where a compositor blends windows.
    if (wxWindow* native = GetNative(window))
        gtk_widget_set_opacity(static_cast<GtkWidget*>(native->GetHandle()), a / 255.0);
}

void WxBackend::BringToTop(Window* window) {
    if (wxWindow* native = GetNative(window)) native->Raise();
}

void WxBackend::MessagePosted(HWND hwnd) {
    // Any thread: the handle is looked up again on the interface thread, where the window may
    // already be gone.
    // Not the toolkit's pending events: those wait for an idle loop, and a loop kept busy by
    // redraws (a loaded machine) would hold a posted close for good. A main-context source at
    // default priority runs ahead of redraws and idle work.
    if (wxTheApp == nullptr || hwnd == nullptr) return;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            if (Window* target = Window::FromHandle(static_cast<HWND>(data))) target->DispatchPosted();
            return G_SOURCE_REMOVE;
        },
        hwnd, nullptr);
}

void WxBackend::SetToolTip(Window* window, const std::wstring& text) {
    wxWindow* native = GetNative(window);
    if (native == nullptr) return;
    if (text.empty()) native->UnsetToolTip();
    else native->SetToolTip(ToWx(text));
}

void WxBackend::TrackTip(Window* window, const std::wstring& text, POINT screen) {
    if (text.empty()) {
        if (mTip != nullptr && mTipOwner == window) mTip->Hide();
        return;
    }
    if (mTip == nullptr) {
        mTip = new Tip;
        mTip->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
            if (e.GetEventObject() == mTip) mTip = nullptr;
            e.Skip();
        });
    }
    mTipOwner = window;
    mTip->ShowAt(text, screen);
}

int WxBackend::TrackPopupMenu(Window* owner, POINT screen, const std::vector<std::pair<int, std::wstring>>& items) {
    wxWindow* native = owner != nullptr ? GetNative(owner) : nullptr;
    if (native == nullptr || items.empty()) return 0;
    // The menu takes the pointer: the window that follows it with a tip hears that it left (the
    // toolkit passes no leave that a grab causes), so the tip goes and stays away.
    if (mTipOwner != nullptr) mTipOwner->OnMouse(MouseEvent{MOUSE_LEAVE, 0, 0, false, 0});
    if (mTip != nullptr) mTip->Hide();
    wxMenu menu;
    for (const auto& [id, text] : items) menu.Append(id, ToWx(text));
    const int chosen = native->GetPopupMenuSelectionFromUser(menu, native->ScreenToClient(wxPoint(screen.x, screen.y)));
    return chosen == wxID_NONE ? 0 : chosen;
}

int WxBackend::RunModalLoop(Window* window) {
    wxWindow* native = GetNative(window);
    if (native == nullptr) return IDCANCEL;
    native->Show();
    wxGUIEventLoop loop;
    mModalLoops.push_back(ModalLoop{window, &loop, false});
    const int result = loop.Run();
    mModalLoops.erase(std::remove_if(mModalLoops.begin(), mModalLoops.end(),
                                     [&](const ModalLoop& m) { return m.loop == &loop; }),
                      mModalLoops.end());
    return result;
}

void WxBackend::EndModalLoop(Window* window, int result) {
    for (ModalLoop& m : mModalLoops)
        if (m.window == window && !m.ending) {
            m.ending = true;
            m.loop->ScheduleExit(result);
        }
}

POINT WxBackend::ClientOrigin(const Window* topLevel) {
    wxWindow* native = GetNative(topLevel);
    if (native == nullptr) return Backend::ClientOrigin(topLevel);
    const wxPoint origin = native->ClientToScreen(wxPoint(0, 0));
    return POINT{origin.x, origin.y};
}

RECT WxBackend::GetWorkArea(POINT near) { return WorkAreaAt(near); }

RECT WxBackend::GetFrameMargins(const Window* topLevel) { return FrameMarginsOf(GetNative(topLevel)); }

}  // namespace ui
