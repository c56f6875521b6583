#pragma once
// Dialogs from a template table: items with an id, a kind, a rectangle in dialog units, a
// style and an English and a Chinese text (the interface language picks one). Custom controls
// (the tool's owner-drawn statics, numeric boxes) are handed in by id before creation and take
// the item's place; the rest the dialog makes and owns.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sttool/ui/Window.h"

namespace ui {

struct tagDIALOGITEM {
    int id;
    eWINDOW_KIND kind;
    RECT dialogUnits;
    DWORD style;
    const wchar_t* english;
    const wchar_t* chinese;
};

struct tagDIALOGTEMPLATE {
    RECT dialogUnits;
    const wchar_t* english;
    const wchar_t* chinese;
    const tagDIALOGITEM* items;
    int count;
    // The dialog's font, which every item is given (none: the items keep the toolkit's).
    const wchar_t* fontFace = nullptr;
    int fontPoints = 0;
};

// Dialog units to pixels for the dialogs' font (base units 6 x 13 at 96 dpi).
RECT MapDialogRect(const RECT& dialogUnits);
// The text of the interface language.
const wchar_t* SelectText(const wchar_t* english, const wchar_t* chinese);

struct tagSTRINGENTRY {
    int id;
    const wchar_t* english;
    const wchar_t* chinese;
};
// A string table by language: the entry's text in the interface language, "" when unknown.
const wchar_t* LoadStringFromTable(const tagSTRINGENTRY* table, int count, int id);

class Dialog : public Window {
public:
    Dialog();
    ~Dialog() override;

    // The control to use for an item id (it must outlive the dialog's window).
    void SetItemWindow(int id, Window* control);
    bool CreateFromTemplate(Window* owner, const tagDIALOGTEMPLATE& dialogTemplate);
    // After the items exist; false keeps the focus where it is.
    virtual bool OnInitDialog() { return true; }
    // The context menu's command (its "About" item carries IDM_ABOUTBOX), routed as the
    // system menu's commands were.
    virtual void OnSysCommand(int id) { (void)id; }
    // A right click: the menu with its "About" item; the test hook or the backend picks. A menu
    // without items is not shown.
    void ShowContextMenu(POINT screen);
    // The "About" item's text with its "&" mnemonic (the system menu's string of the dialog);
    // empty leaves the item out.
    void SetAboutMenuText(const std::wstring& text) { mAboutText = text; }
    // The menu's (command id, text) items.
    std::vector<std::pair<int, std::wstring>> GetContextMenuItems() const;

private:
    std::map<int, Window*> mCustom;
    std::vector<std::unique_ptr<Window>> mOwned;
    std::wstring mAboutText;
    HFONT mTemplateFont = nullptr;
};

// The context menu's choice: a test hook answers instead of a shown menu (0: none chosen).
using ContextMenuHook = std::function<int(Dialog* dialog, POINT screen)>;
void SetContextMenuHook(ContextMenuHook hook);

}  // namespace ui
