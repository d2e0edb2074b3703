// Reading the state of standard controls in tests: list contents and
// selections, checks, edit selections. Everything goes through the
// controls' own messages, so subclassed and superclassed controls answer.
#pragma once

#include <platform/user.h>

#include <string>
#include <vector>

namespace platform::testing {

// The texts of a list box's or combo box's items (empty strings for items
// without strings).
TV_INTERNAL std::vector<std::string> ListItems(HWND listOrCombo);
// Selected items: the one of a single-selection list or combo box, all
// of a multiple-selection list; empty when none.
TV_INTERNAL std::vector<int> ListSelection(HWND listOrCombo);
// A button's check state (BST_*).
TV_INTERNAL UINT CheckState(HWND button);
// An edit control's selection as [start, end).
TV_INTERNAL std::pair<DWORD, DWORD> EditSelection(HWND edit);
// The id of the control that has the focus inside `dialog` (0 when none).
TV_INTERNAL int FocusedControlId(HWND dialog);

}  // namespace platform::testing
