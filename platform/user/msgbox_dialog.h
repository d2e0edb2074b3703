// The message box as a window (msgbox_dialog.cpp).
#pragma once

#include <platform/types.h>

#include <string>
#include <vector>

namespace platform::user {

// Shows a modal box owned by `owner` (or by none) with these buttons, the
// one of `defaultId` the default, and returns the ID of the button the user
// chose; 0 when the box could not be shown or was ended without an answer.
int ShowMessageBoxWindow(HWND owner, const std::string& text, const std::string& caption, UINT type,
                         const std::vector<int>& buttons, int defaultId);

}  // namespace platform::user
