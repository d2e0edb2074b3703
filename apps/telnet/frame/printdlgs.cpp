// The dialogs around printing: the print dialog's hook, Print Setup with
// its template, hook and Advanced button, the printing box with its abort
// procedure, the Advanced Printer Settings, and the frame's printer
// commands.
#include "printer.h"

#include "session_calls.h"

#include "core/emulator.h"
#include "tvcore32.h"

#include <framework/afxwin.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

int Setting(UINT id) { return static_cast<int>(PORTING_GetInt(id)); }

// The setting is handed over by address, so the int travels as a DWORD copy. A negative value such
// as the -1 of setting 42 keeps its bits and turns back into -1 through the cast in Setting.
void SetInt(UINT id, int value) {
    DWORD v = static_cast<DWORD>(value);
    PORTING_SetSetting(id, &v);
}

HWND MainWindow() {
    const TNSESSION* s = TN_GetSession();
    return s != nullptr ? s->mainWindow : nullptr;
}

// LoadStringA returns 0 when the resource is missing, and the fallback then takes its place. A
// string longer than 255 characters is cut to fit the buffer.
std::string LoadText(UINT id, const char* fallback) {
    char text[256] = "";
    if (::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text) <= 0) return fallback;
    return text;
}

// Not owned. OpenPrinterByDialog sets it just before PrintDlgA and clears it right after, so that
// the hook can ask the printer whether there is a selection.
CTermPrinterBase* gDialogPrinter = nullptr;

// The Advanced dialog's memories across its runs.
int gRememberedDelay = 10;
int gDelayModeMemory = 1;  // 1 seconds, 0 unlimited

constexpr int kRangeAll = 1056, kRangePages = 1058;

// The member pointer picks which offset field of the DEVNAMES block to use, and that offset counts
// from the start of the block. The text is copied before the unlock, because the pointer is not
// valid afterwards. A null block or a failed lock gives an empty string.
std::string NamesPart(HGLOBAL block, WORD DEVNAMES::*offset) {
    std::string part;
    if (auto* names = block != nullptr ? static_cast<const DEVNAMES*>(::GlobalLock(block)) : nullptr) {
        part = reinterpret_cast<const char*>(names) + names->*offset;
        ::GlobalUnlock(block);
    }
    return part;
}

}  // namespace

void TNPRINT_SetDialogPrinter(CTermPrinterBase* printer) { gDialogPrinter = printer; }

// The work happens once, at WM_INITDIALOG; other messages go back to the dialog with 0. The page
// range button becomes the choice of the terminal page, which OpenPrinterByDialog reads back as
// PD_PAGENUMS and maps to PRINTJOB_SCREEN.
UINT_PTR CALLBACK TNPRINT_PrintDlgHook(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return 0;
    const bool noSelection = gDialogPrinter != nullptr && gDialogPrinter->NoSelection();
    if (HWND pages = ::GetDlgItem(dialog, kRangePages)) {
        RECT r;
        ::GetWindowRect(pages, &r);
        // GetWindowRect gives screen coordinates while MoveWindow wants the dialog's client
        // coordinates, hence the conversion. The extra 50 pixels make room for the new label.
        POINT corner{r.left, r.top};
        ::ScreenToClient(dialog, &corner);
        ::MoveWindow(pages, corner.x, corner.y, r.right - r.left + 50, r.bottom - r.top, TRUE);
        ::SetWindowTextA(pages, LoadText(7810, "Terminal Page").c_str());
    }
    // With a connection the page button is usable and is preselected when nothing is selected.
    // Without one it is cleared and disabled, and the other range button, relabelled as the
    // history, takes the preselection.
    if (TN_SessionFlags(nullptr, TNSF_TEST, TNS_CONNECTED)) {
        ::EnableWindow(::GetDlgItem(dialog, kRangePages), TRUE);
        if (noSelection) {
            ::CheckDlgButton(dialog, kRangePages, BST_CHECKED);
            ::CheckDlgButton(dialog, kRangeAll, BST_UNCHECKED);
        }
    } else {
        ::CheckDlgButton(dialog, kRangePages, BST_UNCHECKED);
        ::EnableWindow(::GetDlgItem(dialog, kRangePages), FALSE);
        ::SetDlgItemTextA(dialog, kRangeAll, LoadText(7880, "History").c_str());
        if (noSelection) ::CheckDlgButton(dialog, kRangeAll, BST_CHECKED);
    }
    for (int id : {1152, 1153, 1089, 1090, 1025})
        if (HWND item = ::GetDlgItem(dialog, id)) ::ShowWindow(item, SW_HIDE);
    return 1;
}

// Serves Print Setup below and is also set as the setup hook by OpenPrinterByDialog. Returning 1
// for button 1026 tells the common dialog that the click has been dealt with.
UINT_PTR CALLBACK TNPRINT_SetupDlgHook(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return 1;
    if (message == WM_COMMAND && LOWORD(wParam) == 1026) {
        PREFER_DoAdvancedPrinterSettings(dialog);
        return 1;
    }
    return 0;
}

// Returns 1 when the user confirms and 0 otherwise. The dialog works on a local copy of the
// printer's record with device handles of its own, so the printer object changes just through
// ReplaceSetupDC after a confirmation.
int TNPRINT_DoPrintSetup(HWND owner) {
    std::unique_ptr<CTermPrinterBase> temporary;
    CTermPrinterBase* printer = TNPRINT_CurrentPrinter();
    if (printer == nullptr) {
        // The temporary printer supplies a record when no emulator printer exists. It also takes
        // the DC of a confirmed setup and deletes it on return, so in that case the saved settings
        // are what outlasts the call.
        temporary = std::make_unique<CTermPrinterBase>(nullptr);
        printer = temporary.get();
    }
    PRINTDLGA pd = printer->DialogRecord();
    const HDC remembered = printer->SetupDC();
    PRINTDLGA ask{};
    ask.lStructSize = sizeof ask;
    ask.hwndOwner = owner;
    // PD_RETURNDEFAULT fetches the default printer's handles without showing a dialog. It requires
    // both handles to be null on entry, which the zeroed record provides.
    ask.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    ::PrintDlgA(&ask);
    pd.hDevMode = ask.hDevMode;
    pd.hDevNames = ask.hDevNames;
    const char* chosen = PORTING_SettingText(27);
    std::string device;
    if (chosen != nullptr && chosen[0] != '\0') {
        HGLOBAL names = CTermPrinterBase::TestPrinter(chosen, false) ? CTermPrinterBase::BuildDevNames(chosen) : nullptr;
        if (names != nullptr) {
            if (pd.hDevNames != nullptr) ::GlobalFree(pd.hDevNames);
            pd.hDevNames = names;
            device = NamesPart(names, &DEVNAMES::wDeviceOffset);
        } else {
            // The saved printer is gone: the dialog starts on the default.
            if (pd.hDevNames != nullptr) ::GlobalFree(pd.hDevNames);
            if (pd.hDevMode != nullptr) ::GlobalFree(pd.hDevMode);
            pd.hDevNames = pd.hDevMode = nullptr;
        }
    }
    // A saved value above zero replaces the driver's default, and zero or less leaves it alone.
    // The matching dmFields bit has to go with the value, since a driver reads the members that
    // dmFields marks.
    if (pd.hDevMode != nullptr) {
        if (auto* dm = static_cast<DEVMODEA*>(::GlobalLock(pd.hDevMode))) {
            if (Setting(208) > 0) {
                dm->dmOrientation = static_cast<short>(Setting(208));
                dm->dmFields |= DM_ORIENTATION;
            }
            if (Setting(207) > 0) {
                dm->dmPaperSize = static_cast<short>(Setting(207));
                dm->dmFields |= DM_PAPERSIZE;
            }
            if (!device.empty())
                lstrcpynA(reinterpret_cast<char*>(dm->dmDeviceName), device.c_str(), CCHDEVICENAME);
            ::GlobalUnlock(pd.hDevMode);
        }
    }
    if (ask.hDC != nullptr) ::DeleteDC(ask.hDC);
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    pd.hDC = nullptr;
    pd.hInstance = AfxGetResourceHandle();
    pd.Flags = PD_PRINTSETUP | PD_RETURNDC | PD_RETURNIC | PD_ENABLESETUPHOOK | PD_ENABLESETUPTEMPLATE;
    pd.lpfnSetupHook = TNPRINT_SetupDlgHook;
    pd.lpSetupTemplateName = "PRNSETUPDLG";
    const BOOL ok = ::PrintDlgA(&pd);
    if (ok) {
        if (pd.hDevNames != nullptr) {
            // The saved form is "device,driver,port", for example "Laser,winspool,LPT1:", which
            // SplitPrinterText takes apart again when a job opens.
            const std::string text = NamesPart(pd.hDevNames, &DEVNAMES::wDeviceOffset) + "," +
                                     NamesPart(pd.hDevNames, &DEVNAMES::wDriverOffset) + "," +
                                     NamesPart(pd.hDevNames, &DEVNAMES::wOutputOffset);
            PORTING_SetSetting(27, text.c_str());
        }
        if (pd.hDevMode != nullptr) {
            if (auto* dm = static_cast<const DEVMODEA*>(::GlobalLock(pd.hDevMode))) {
                SetInt(208, dm->dmOrientation);
                SetInt(207, dm->dmPaperSize);
                ::GlobalUnlock(pd.hDevMode);
            }
        }
        // Ownership of a new DC passes to the printer here; after a cancelled dialog it is deleted
        // below instead.
        if (pd.hDC != nullptr && pd.hDC != remembered) printer->ReplaceSetupDC(pd.hDC);
    } else if (pd.hDC != nullptr && pd.hDC != remembered) {
        ::DeleteDC(pd.hDC);
    }
    // PrintDlgA may have swapped the handles, so the ones now in the record are freed, and not
    // before the settings have been read out of them.
    if (pd.hDevMode != nullptr) ::GlobalFree(pd.hDevMode);
    if (pd.hDevNames != nullptr) ::GlobalFree(pd.hDevNames);
    return ok ? 1 : 0;
}

INT_PTR CALLBACK TNPRINT_AbortDlgProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        // With Close greyed in the system menu, stopping goes through WM_COMMAND below, which also
        // sets the abort flag.
        if (HMENU system = ::GetSystemMenu(dialog, FALSE)) ::EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        return 1;
    }
    if (message == WM_COMMAND) {
        TNPRINT_AbortFlag() = true;
        // The main window was disabled for the job. It has to be enabled before the box is
        // destroyed, or Windows would activate some other window instead.
        if (HWND main = MainWindow()) ::EnableWindow(main, TRUE);
        ::DestroyWindow(dialog);
        // CloseJob and the abort procedure look at this handle, so it must not keep pointing to a
        // destroyed window.
        if (TNPRINT_AbortBox() == dialog) TNPRINT_AbortBox() = nullptr;
        return 1;
    }
    return 0;
}

// GDI calls this while it prints. Pumping the waiting messages lets a click in the box reach
// TNPRINT_AbortDlgProc, and the flag is tested again before each message because dispatching one
// may set it. FALSE tells GDI to cancel the document.
BOOL CALLBACK TNPRINT_AbortProc(HDC, int) {
    MSG msg;
    while (!TNPRINT_AbortFlag() && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (HWND box = TNPRINT_AbortBox(); box != nullptr && ::IsDialogMessageA(box, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return TNPRINT_AbortFlag() ? FALSE : TRUE;
}

// ---- Advanced Printer Settings ------------------------------------------------------

namespace {

void EnableItems(HWND dialog, std::initializer_list<int> ids, bool on) {
    for (int id : ids) ::EnableWindow(::GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

bool Checked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Check(HWND dialog, int id, bool on) { ::CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

INT_PTR CALLBACK AdvancedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        Check(dialog, 1000, Setting(30) != 0);
        const int formFeed = Setting(22);
        // Buttons 1001 to 1004 stand for the values 0 to 3, so a saved 2 checks 1003 and an out of
        // range 7 is clamped to 3 and checks 1004. In printer.cpp bit 1 puts an empty page before
        // a GDI job and bit 2 one after it.
        Check(dialog, 1001 + std::clamp(formFeed, 0, 3), true);
        ::SendDlgItemMessageA(dialog, 1008, NBM_SETRANGE, 1, MAKELPARAM(1, 60));
        // Setting 42 is the delay before a finished job closes: -1 keeps it open without a timer,
        // 0 closes at once and a positive number is seconds. For -1 and 0 the number box shows the
        // last remembered delay.
        const int delay = Setting(42);
        if (delay == -1) {
            Check(dialog, 1006, true);
            Check(dialog, 1009, true);
            ::SetDlgItemInt(dialog, 1008, static_cast<UINT>(gRememberedDelay), FALSE);
            EnableItems(dialog, {1007, 1008, 1010}, false);
        } else if (delay != 0) {
            Check(dialog, 1006, true);
            ::SetDlgItemInt(dialog, 1008, static_cast<UINT>(delay), FALSE);
        } else {
            ::SetDlgItemInt(dialog, 1008, static_cast<UINT>(gRememberedDelay), FALSE);
            Check(dialog, 1009, false);
            EnableItems(dialog, {1007, 1008, 1010, 1009}, false);
        }
        Check(dialog, 1014, Setting(50) != 0);
        ::SendDlgItemMessageA(dialog, 1013, NBM_SETRANGE, 1, MAKELPARAM(1, 200));
        ::SetDlgItemInt(dialog, 1013, static_cast<UINT>(Setting(57)), FALSE);
        EnableItems(dialog, {1012, 1013}, Setting(50) != 0);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    switch (LOWORD(wParam)) {
    case 1006:
        // The handler flips the check mark itself, so the state read here is the one before the
        // click. Switching off stores in gDelayModeMemory whether the unlimited choice was on, and
        // switching on again restores that choice.
        if (Checked(dialog, 1006)) {
            Check(dialog, 1006, false);
            if (Checked(dialog, 1009)) {
                Check(dialog, 1009, false);
                gDelayModeMemory = 0;
            } else {
                EnableItems(dialog, {1010, 1007, 1008}, false);
                gDelayModeMemory = 1;
            }
            EnableItems(dialog, {1009}, false);
        } else {
            Check(dialog, 1006, true);
            if (gDelayModeMemory == 0) {
                EnableItems(dialog, {1009}, true);
                Check(dialog, 1009, true);
            } else {
                EnableItems(dialog, {1007, 1008, 1009}, true);
            }
        }
        return 1;
    case 1009:
        if (!Checked(dialog, 1006)) return 1;
        Check(dialog, 1009, !Checked(dialog, 1009));
        // Read after the flip above: the number can be edited while the unlimited choice is off.
        EnableItems(dialog, {1010, 1007, 1008}, !Checked(dialog, 1009));
        return 1;
    case 1014: EnableItems(dialog, {1012, 1013}, Checked(dialog, 1014)); return 1;
    case 1005: {
        char folder[MAX_PATH] = "";
        TVCfgGetDefaultPath(nullptr, TRUE, folder, sizeof folder);
        std::string help = folder;
        if (!help.empty() && help.back() != '\\' && help.back() != '/') help += '\\';
        help += LoadText(8, "TELNET.HLP");
        ::WinHelpA(dialog, help.c_str(), HELP_CONTEXT, 12);
        return 1;
    }
    case IDOK: {
        int formFeed = 3;
        if (Checked(dialog, 1001)) formFeed = 0;
        else if (Checked(dialog, 1002)) formFeed = 1;
        else if (Checked(dialog, 1003)) formFeed = 2;
        SetInt(22, formFeed);
        SetInt(30, Checked(dialog, 1000) ? 1 : 0);
        const int seconds = static_cast<int>(::GetDlgItemInt(dialog, 1008, nullptr, FALSE));
        gRememberedDelay = seconds;
        // The main box decides first: unchecked saves 0 whatever the number says, then the
        // unlimited box saves -1, and otherwise the seconds are saved.
        SetInt(42, !Checked(dialog, 1006) ? 0 : Checked(dialog, 1009) ? -1 : seconds);
        SetInt(50, Checked(dialog, 1014) ? 1 : 0);
        SetInt(57, static_cast<int>(::GetDlgItemInt(dialog, 1013, nullptr, FALSE)));
        ::EndDialog(dialog, IDOK);
        return 1;
    }
    case IDCANCEL: ::EndDialog(dialog, IDCANCEL); return 1;
    default: return 0;
    }
}

}  // namespace

int PREFER_DoAdvancedPrinterSettings(HWND owner) {
    ::DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCE(601), owner, AdvancedProc, 0);
    // The dialog saves its own settings on OK, so OK and Cancel both return 1 here.
    return 1;
}

// ---- the frame's commands ------------------------------------------------------------

int TNPRINT_OnCommand(HWND frame, UINT command) {
    CTermPrinterBase* printer = TNPRINT_CurrentPrinter();
    switch (command) {
    // These are command ids. They share the numbers 207 and 208 with the paper size and
    // orientation settings but have nothing to do with them.
    case 207:
        if (printer != nullptr) {
            printer->CloseDelayedJob();
            printer->PrintScreenCommand(0);
        }
        return 1;
    case 208:
        // A kept document still uses the old DC, so it ends before setup can change the printer.
        // Setup itself also runs without a current printer.
        if (printer != nullptr) printer->CloseDelayedJob();
        TNPRINT_DoPrintSetup(frame);
        return 1;
    case 209:
    case 210:
        if (printer != nullptr) {
            printer->CloseDelayedJob();
            if (TN_SessionFlags(frame, TNSF_TEST, TNS_CONNECTED)) TN_TogglePrintMode(frame, command);
        }
        return 1;
    case 284: PREFER_DoAdvancedPrinterSettings(frame); return 1;
    default: return 0;
    }
}
