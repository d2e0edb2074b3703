// Message boxes on the desktop: a modal dialog the user answers.
#pragma once

#include <platform/internal/user_internal.h>

namespace platform::present {

// Shows the box as a dialog owned by its owner (else the active window) and
// answers the button the user chose.
TV_INTERNAL int ShowMessageBox(const platform::user::MessageBoxRecord& box);

}  // namespace platform::present
