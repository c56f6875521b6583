/*
 * Builds a dialog from its template table and runs its context menu. CreateFromTemplate makes the
 * dialog window, then its font, then each item in table order, and calls OnInitDialog last, when
 * all the items exist. Controls handed in through SetItemWindow must be registered before that,
 * because the lookup happens while the items are made. Texts are picked by the interface language
 * at the moment of creation.
 */
#include "sttool/ui/Dialog.h"

#include "common/platform/process_wide/gdi_objects.h"
#include "sttool/ui/Backend.h"
#include "sttool/ui/ComboBox.h"
#include "sttool/ui/Edit.h"
#include "sttool/ui/UiLanguage.h"

namespace ui {

namespace {
constexpr int kBaseUnitX = 6, kBaseUnitY = 13;
ContextMenuHook gContextMenuHook;
}  // namespace

RECT MapDialogRect(const RECT& d) {
    // Horizontal units are quarters of the base width and vertical ones eighths of the base
    // height: 50 x 16 units give 75 x 26 pixels.
    return RECT{MulDiv(d.left, kBaseUnitX, 4), MulDiv(d.top, kBaseUnitY, 8), MulDiv(d.right, kBaseUnitX, 4),
                MulDiv(d.bottom, kBaseUnitY, 8)};
}

const wchar_t* SelectText(const wchar_t* english, const wchar_t* chinese) {
    // A text missing in the chosen language becomes "", not the other language's text, so callers
    // can build a std::wstring from the result.
    const wchar_t* text = GetInterfaceLanguage() == kLanguageEnglish ? english : chinese;
    return text != nullptr ? text : L"";
}

const wchar_t* LoadStringFromTable(const tagSTRINGENTRY* table, int count, int id) {
    for (int i = 0; table != nullptr && i < count; ++i)
        if (table[i].id == id) return SelectText(table[i].english, table[i].chinese);
    return L"";
}

void SetContextMenuHook(ContextMenuHook hook) { gContextMenuHook = std::move(hook); }

Dialog::Dialog() = default;

Dialog::~Dialog() {
    DestroyWindow();
    // After the items that show it.
    DeleteObject(mTemplateFont);
}

void Dialog::SetItemWindow(int id, Window* control) { mCustom[id] = control; }

bool Dialog::CreateFromTemplate(Window* owner, const tagDIALOGTEMPLATE& t) {
    (void)owner;
    if (!Create(nullptr, 0, MapDialogRect(t.dialogUnits), SelectText(t.english, t.chinese), WINDOW_DIALOG)) return false;
    if (t.fontFace != nullptr && t.fontPoints > 0 && mTemplateFont == nullptr) {
        // The negative height asks for a character height rather than a cell height; at 96 dpi, 9
        // points give -12.
        mTemplateFont = CreateFontW(-MulDiv(t.fontPoints, kScreenDpi, 72), 0, 400, t.fontFace);
        SetFont(mTemplateFont, false);
    }
    for (int i = 0; i < t.count; ++i) {
        const tagDIALOGITEM& item = t.items[i];
        const RECT rect = MapDialogRect(item.dialogUnits);
        const std::wstring text = SelectText(item.english, item.chinese);
        auto custom = mCustom.find(item.id);
        // A registered control stays the caller's and is not put in mOwned; an id registered with
        // null gets a control made here like any other.
        Window* control = custom != mCustom.end() ? custom->second : nullptr;
        if (control == nullptr) {
            if (item.kind == WINDOW_EDIT) mOwned.push_back(std::make_unique<Edit>());
            else if (item.kind == WINDOW_COMBOBOX) mOwned.push_back(std::make_unique<ComboBox>());
            else mOwned.push_back(std::make_unique<Window>());
            control = mOwned.back().get();
        }
        // Set beforehand because the Create call below takes no style.
        control->SetStyle(item.style);
        if (!control->Create(this, item.id, rect, text, item.kind)) return false;
        // As the dialog manager does, every item shows the dialog's font until it is given its own.
        if (mTemplateFont != nullptr) control->SetFont(mTemplateFont, false);
    }
    // True hands the focus to the first edit, button or combo box among the children; an override
    // that has set the focus itself returns false.
    if (OnInitDialog()) {
        for (Window* child : GetChildren())
            if (child->GetKind() == WINDOW_EDIT || child->GetKind() == WINDOW_BUTTON || child->GetKind() == WINDOW_COMBOBOX) {
                child->SetFocus();
                break;
            }
    }
    return true;
}

std::vector<std::pair<int, std::wstring>> Dialog::GetContextMenuItems() const {
    std::vector<std::pair<int, std::wstring>> items;
    if (!mAboutText.empty()) items.emplace_back(IDM_ABOUTBOX, mAboutText);
    return items;
}

void Dialog::ShowContextMenu(POINT screen) {
    const auto items = GetContextMenuItems();
    if (items.empty()) return;
    const int chosen = gContextMenuHook ? gContextMenuHook(this, screen) : GetBackend().TrackPopupMenu(this, screen, items);
    // Only an id that was offered is passed on, so 0 or an unknown answer from the hook does
    // nothing.
    for (const auto& item : items)
        if (item.first == chosen) OnSysCommand(chosen);
}

}  // namespace ui
