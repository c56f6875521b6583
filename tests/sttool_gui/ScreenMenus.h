#pragma once
// The toolkit's pop-up menus, read and answered as a user would.
#include <string>
#include <vector>

// Picks the item with the given label (GTK's form, "_" before a mnemonic) in the visible pop-up
// menu, or cancels the menu when none has it; the labels seen are appended to *seen.
void ChooseMenuItem(const std::string& label, std::vector<std::string>* seen);

// Whether a pop-up menu of the toolkit is shown (and so holds the keyboard).
bool IsPopupMenuShown();
