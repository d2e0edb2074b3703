// Runs the Menu Customization dialog through ShowCustDialog and acts inside it.
#pragma once

#include "uikit_fixture.h"

#include "menucustdlg.h"

#include <functional>

namespace uikittest {

inline CMenuCustDlg* OpenDialog() { return static_cast<CMenuCustDlg*>(uikit::State().pOpenDialog); }

// Runs the dialog, calls fn inside it, then presses the button.
inline int RunDialog(platform::testing::Driver& drive, CCustMenu& engine,
                     const std::function<void(CMenuCustDlg&)>& fn, UINT nButton) {
    drive.Later(10, [&, nButton] {
        CMenuCustDlg* p = OpenDialog();
        if (p == nullptr) return;
        fn(*p);
        p->PostMessage(WM_COMMAND, nButton, 0);
    });
    return engine.ShowCustDialog();
}

class MenuDialogTest : public UikitTest {
protected:
    CMenuCustDlg* Dialog() { return OpenDialog(); }
    int Run(const std::function<void(CMenuCustDlg&)>& fn, UINT nButton) { return RunDialog(drive, *engine, fn, nButton); }
};

}  // namespace uikittest
