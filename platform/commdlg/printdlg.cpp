// PrintDlg: the Print dialog (printer, page range, copies, collation,
// printing to a file) and the Print Setup dialog (printer, orientation,
// paper), with the device mode and device names handed back in movable
// global memory. The printers are the CUPS destinations of the printing
// floor, the default first; the DCs are its printer DCs.
#include <platform/commdlg.h>
#include <platform/kernel.h>
#include <platform/memory.h>
#include <platform/print.h>

#include "print/spool.h"
#include "template.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace platform::commdlg {

// Runs the Print and Print Setup dialogs over one PrintState, which holds the printer list, the
// chosen index and the working DEVMODEA. PrintDlgA checks the request, loads the caller's printer
// and settings with Load, runs one dialog through RunDialog and hands the result back with Store.
// The Print dialog can open the setup dialog on top of itself, and both work on the same state.
// Combo box positions serve as indexes into the printer and paper lists, so lists and controls
// must be filled together. A request for the default printer goes straight to Store without a
// dialog.
void SetExtendedError(DWORD code);

namespace {

// The driver, name and port go into the DEVNAMES block and to CreateDCA; type, where and comment
// are display text for the setup dialog.
struct Printer {
    std::string name, driver, port;
    bool isDefault = false;
    std::string type, where, comment;
};

// The status, type, where and comment texts of the setup dialog.
constexpr int kStatusText = 0x44B, kTypeText = 0x44A, kWhereText = 0x44D, kCommentText = 0x44C;
// Runs parallel to kSourceNames: the position chosen in cmb3 picks the DEVMODE value here, so both
// tables must grow together and in the same order.
constexpr short kSources[] = {DMBIN_AUTO};
constexpr const char* kSourceNames[] = {"Automatically Select"};

constexpr char kDriver[] = "cups";
constexpr char kPort[] = "CUPS:";

std::vector<Printer> Printers() {
    std::vector<Printer> list;
    // Gaps in a destination get a stand-by text: an empty port becomes "CUPS:", an empty model the
    // driver name, and an empty location the destination's port.
    for (const print::Destination& d : print::Destinations())
        list.push_back({d.name, kDriver, d.port.empty() ? kPort : d.port, d.isDefault,
                        d.makeModel.empty() ? kDriver : d.makeModel, d.location.empty() ? d.port : d.location, d.info});
    return list;
}


// Lives on the stack of PrintDlgA, which waits for the modal dialogs; both dialog windows reach it
// through a property.
struct PrintState {
    PRINTDLGA* pd = nullptr;
    std::vector<Printer> printers;
    // Index into printers, and the selection in the setup dialog's cmb1; it may be used as an
    // index only while printers is not empty.
    int printer = 0;
    // Settings of the accepted printer. The setup dialog changes them on OK, not while the user
    // browses other printers, except when an empty list is filled late.
    DEVMODEA dm{};
    // Position i here is position i in cmb2, so a refill has to replace both.
    std::vector<print::Paper> papers;  // of the printer the setup dialog shows
};

constexpr char kStateProp[] = "tv.printdlg";
PrintState* StateOf(HWND d) { return reinterpret_cast<PrintState*>(GetPropA(d, kStateProp)); }

DEVMODEA DefaultMode(const Printer& p) { return print::DefaultDevMode(p.name); }

// Writes the chosen printer back: a DEVMODE and a DEVNAMES block, reusing
// the caller's handles when they are big enough.
bool Store(PrintState* s) {
    PRINTDLGA* pd = s->pd;
    const Printer& p = s->printers[static_cast<size_t>(s->printer)];
    // Takes the handle by reference because a block that is too small is freed and replaced: the
    // caller's field then holds the new handle, and any copy of the old one is dead. A larger
    // block is kept, with the bytes after the data untouched.
    auto put = [](HGLOBAL& h, const void* data, size_t size) {
        if (h && GlobalSize(h) < size) {
            GlobalFree(h);
            h = nullptr;
        }
        if (!h) h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        void* mem = h ? GlobalLock(h) : nullptr;
        if (!mem) return false;
        std::memcpy(mem, data, size);
        GlobalUnlock(h);
        return true;
    };
    // Room for the header comes first, so the offsets that add returns count from the start of the
    // block, as DEVNAMES wants. With the 8-byte header, "cups" lands at 8, a printer called
    // "Office" at 13 and the port at 20.
    std::vector<BYTE> names(sizeof(DEVNAMES));
    auto add = [&](const std::string& t) {
        WORD at = static_cast<WORD>(names.size());
        names.insert(names.end(), t.begin(), t.end());
        names.push_back(0);
        return at;
    };
    DEVNAMES dn{};
    dn.wDriverOffset = add(p.driver);
    dn.wDeviceOffset = add(p.name);
    // Printing to a file goes through the port FILE:, which asks for the name.
    dn.wOutputOffset = add((pd->Flags & PD_PRINTTOFILE) ? std::string("FILE:") : p.port);
    dn.wDefault = p.isDefault ? DN_DEFAULTPRN : 0;
    // The header goes in last, once the offsets are known and the vector has stopped growing.
    std::memcpy(names.data(), &dn, sizeof dn);
    // The two blocks are stored in turn, so a failure on the names leaves the new device mode
    // already in the caller's handle.
    if (!put(pd->hDevMode, &s->dm, sizeof s->dm) || !put(pd->hDevNames, names.data(), names.size())) {
        SetExtendedError(CDERR_MEMALLOCFAILURE);
        return false;
    }
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        const char* port = (pd->Flags & PD_PRINTTOFILE) ? "FILE:" : p.port.c_str();
        // PD_RETURNDC wins when both flags are set. The DC gets the same port as the DEVNAMES
        // block, so both agree about printing to a file.
        pd->hDC = (pd->Flags & PD_RETURNDC) ? CreateDCA(p.driver.c_str(), p.name.c_str(), port, &s->dm)
                                             : CreateICA(p.driver.c_str(), p.name.c_str(), port, &s->dm);
        if (!pd->hDC) {
            SetExtendedError(PDERR_CREATEICFAILURE);
            return false;
        }
    }
    return true;
}

// A string of a DEVNAMES block, when its offset lies inside it.
std::string NamesPart(const BYTE* block, size_t size, WORD offset) {
    // An offset that points into the header or past the block gives an empty string. strnlen stops
    // at the end of the block, so a text without a terminator is cut there: offset 13 in 40 bytes
    // reads at most 27.
    if (offset < sizeof(DEVNAMES) || offset >= size) return {};
    const char* p = reinterpret_cast<const char*>(block) + offset;
    return std::string(p, strnlen(p, size - offset));
}

// The caller's DEVMODE/DEVNAMES choose the printer and the settings; an
// extended error code when they cannot.
DWORD Load(PrintState* s) {
    PRINTDLGA* pd = s->pd;
    std::string device;
    if (pd->hDevNames) {
        size_t size = GlobalSize(pd->hDevNames);
        if (auto* dn = static_cast<const DEVNAMES*>(GlobalLock(pd->hDevNames))) {
            if (size >= sizeof(DEVNAMES)) device = NamesPart(reinterpret_cast<const BYTE*>(dn), size, dn->wDeviceOffset);
            GlobalUnlock(pd->hDevNames);
        }
        bool found = false;
        // Names are compared without regard to case. An unreadable or empty device name ends as a
        // printer that was not found, instead of quietly falling back to the first one.
        for (size_t i = 0; i < s->printers.size(); ++i)
            if (strcasecmp(s->printers[i].name.c_str(), device.c_str()) == 0) {
                s->printer = static_cast<int>(i);
                found = true;
            }
        // The printer the caller stored is gone.
        if (!found) return PDERR_PRINTERNOTFOUND;
    }
    s->dm = DefaultMode(s->printers[static_cast<size_t>(s->printer)]);
    // The fields read below all lie before dmFormName, so a shorter, older DEVMODE that ends there
    // is accepted too. A smaller block is ignored and the defaults stand.
    if (pd->hDevMode && GlobalSize(pd->hDevMode) >= offsetof(DEVMODEA, dmFormName)) {
        if (auto* dm = static_cast<const DEVMODEA*>(GlobalLock(pd->hDevMode))) {
            std::string named(reinterpret_cast<const char*>(dm->dmDeviceName),
                              strnlen(reinterpret_cast<const char*>(dm->dmDeviceName), CCHDEVICENAME));
            // dmDeviceName has room for 31 characters and a terminator, so only 31 are compared; a
            // 40-character printer name still matches its cut form. When either name is empty
            // there is nothing to contradict.
            if (!device.empty() && !named.empty() && strncasecmp(named.c_str(), device.c_str(), CCHDEVICENAME - 1) != 0) {
                GlobalUnlock(pd->hDevMode);
                return PDERR_DNDMMISMATCH;
            }
            // A field counts only when its bit in dmFields is set; otherwise its value may be
            // meaningless and the printer's default stays.
            if (dm->dmFields & DM_ORIENTATION) s->dm.dmOrientation = dm->dmOrientation;
            if (dm->dmFields & DM_PAPERSIZE) s->dm.dmPaperSize = dm->dmPaperSize;
            // Zero or negative copies are raised to 1.
            if (dm->dmFields & DM_COPIES) s->dm.dmCopies = std::max<short>(dm->dmCopies, 1);
            if (dm->dmFields & DM_COLLATE) s->dm.dmCollate = dm->dmCollate;
            if (dm->dmFields & DM_DEFAULTSOURCE) s->dm.dmDefaultSource = dm->dmDefaultSource;
            GlobalUnlock(pd->hDevMode);
        }
    }
    return 0;
}

// PrintProc finds the controls by these ids. The three range buttons form one group, opened by
// WS_GROUP on rad1 and closed by the one on edt1; without them the arrow keys would run on into
// other controls. SS_NOPREFIX shows an ampersand in a printer name as it is.
TemplateWriter PrintTemplate() {
    TemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK, 260, 134, "Print");
    t.Item(kStatic, IDC_STATIC, WS_VISIBLE | SS_LEFT, 6, 6, 40, 9, "Printer:");
    t.Item(kStatic, stc1, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 48, 6, 150, 9, "");
    t.Item(kButton, grp1, WS_VISIBLE | BS_GROUPBOX, 6, 20, 120, 64, "Print range");
    t.Item(kButton, rad1, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 12, 32, 100, 10, "&All");
    t.Item(kButton, rad2, WS_VISIBLE | BS_AUTORADIOBUTTON, 12, 44, 100, 10, "S&election");
    t.Item(kButton, rad3, WS_VISIBLE | BS_AUTORADIOBUTTON, 12, 56, 100, 10, "&Pages");
    t.Item(kStatic, stc2, WS_VISIBLE | SS_RIGHT, 12, 70, 20, 9, "&From:");
    t.Item(kEdit, edt1, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_GROUP | ES_NUMBER, 34, 68, 26, 12, "");
    t.Item(kStatic, stc3, WS_VISIBLE | SS_RIGHT, 62, 70, 20, 9, "&To:");
    t.Item(kEdit, edt2, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER, 84, 68, 26, 12, "");
    t.Item(kStatic, stc5, WS_VISIBLE | SS_LEFT, 134, 24, 60, 9, "&Copies:");
    t.Item(kEdit, edt3, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER, 196, 22, 30, 12, "");
    t.Item(kButton, chx2, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 134, 40, 100, 10, "C&ollate copies");
    t.Item(kButton, chx1, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 134, 56, 100, 10, "Print to fi&le");
    t.Item(kButton, IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 6, 112, 56, 14, "OK");
    t.Item(kButton, IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 68, 112, 56, 14, "Cancel");
    t.Item(kButton, psh1, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 130, 112, 56, 14, "&Setup...");
    t.Item(kButton, pshHelp, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 192, 112, 56, 14, "&Help");
    return t;
}

// Several ids mean something else than in the Print dialog: rad1 and rad2 are the orientation
// here. The combo boxes have no CBS_SORT, because their positions are used as indexes into
// printers, papers and kSources.
TemplateWriter SetupTemplate() {
    TemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK, 260, 110, "Print Setup");
    t.Item(kStatic, IDC_STATIC, WS_VISIBLE | SS_LEFT, 6, 6, 40, 9, "&Printer:");
    t.Item(kComboBox, cmb1, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 48, 4, 150, 60, "");
    t.Item(kButton, grp1, WS_VISIBLE | BS_GROUPBOX, 6, 22, 100, 40, "Orientation");
    t.Item(kButton, rad1, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 12, 34, 80, 10, "Po&rtrait");
    t.Item(kButton, rad2, WS_VISIBLE | BS_AUTORADIOBUTTON, 12, 46, 80, 10, "&Landscape");
    t.Item(kButton, grp2, WS_VISIBLE | BS_GROUPBOX, 112, 22, 140, 40, "Paper");
    t.Item(kStatic, IDC_STATIC, WS_VISIBLE | SS_LEFT, 118, 34, 30, 9, "Si&ze:");
    t.Item(kComboBox, cmb2, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 150, 32, 96, 60, "");
    t.Item(kStatic, IDC_STATIC, WS_VISIBLE | SS_LEFT, 118, 48, 30, 9, "&Source:");
    t.Item(kComboBox, cmb3, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 150, 46, 96, 60, "");
    t.Item(kStatic, kTypeText, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 6, 68, 246, 9, "");
    t.Item(kStatic, kWhereText, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 6, 77, 246, 9, "");
    t.Item(kButton, IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 6, 88, 56, 14, "OK");
    t.Item(kButton, IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 68, 88, 56, 14, "Cancel");
    t.Item(kButton, pshHelp, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 192, 88, 56, 14, "&Help");
    return t;
}

// Picks the setup or print hook, each with its own flag, and returns 0 when that one is not
// enabled, which the dialog procedures take as "not handled".
UINT_PTR Hook(PrintState* s, bool setup, HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    PRINTDLGA* pd = s->pd;
    if (setup ? !(pd->Flags & PD_ENABLESETUPHOOK) || !pd->lpfnSetupHook
              : !(pd->Flags & PD_ENABLEPRINTHOOK) || !pd->lpfnPrintHook)
        return 0;
    return (setup ? pd->lpfnSetupHook : pd->lpfnPrintHook)(d, msg, wParam, lParam);
}

// Declared ahead because PrintProc opens the setup dialog through it, while RunDialog itself names
// both dialog procedures.
INT_PTR RunDialog(PrintState* s, bool setup, HWND owner);

// The papers the printer takes, `selected` chosen when it is one of them.
void ShowPapers(HWND d, PrintState* s, const Printer& p, short selected) {
    // The list is replaced before the combo box is refilled, so a later selection is looked up
    // among the papers of the printer on show.
    s->papers = print::DestinationPapers(p.name);
    SendDlgItemMessageA(d, cmb2, CB_RESETCONTENT, 0, 0);
    // Index 0 stands when the wanted paper is not offered, so the printer's first paper becomes
    // the choice.
    int at = 0;
    for (size_t i = 0; i < s->papers.size(); ++i) {
        SendDlgItemMessageA(d, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s->papers[i].name));
        if (s->papers[i].id == selected) at = static_cast<int>(i);
    }
    SendDlgItemMessageA(d, cmb2, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

// The standard template has no status or comment control, so those two texts appear only where a
// caller's template provides them; setting the text of a missing control just fails.
void ShowPrinterInfo(HWND d, const Printer& p) {
    SetDlgItemTextA(d, kStatusText, "Ready");
    SetDlgItemTextA(d, kTypeText, p.type.c_str());
    SetDlgItemTextA(d, kWhereText, p.where.c_str());
    SetDlgItemTextA(d, kCommentText, p.comment.c_str());
}

void ListPrinters(HWND d, PrintState* s) {
    SendDlgItemMessageA(d, cmb1, CB_RESETCONTENT, 0, 0);
    for (const auto& p : s->printers) SendDlgItemMessageA(d, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name.c_str()));
    // With no printers there is nothing to index, and the paper list and info texts stay as they
    // are.
    if (s->printers.empty()) return;
    SendDlgItemMessageA(d, cmb1, CB_SETCURSEL, static_cast<WPARAM>(s->printer), 0);
    ShowPapers(d, s, s->printers[static_cast<size_t>(s->printer)], s->dm.dmPaperSize);
    ShowPrinterInfo(d, s->printers[static_cast<size_t>(s->printer)]);
}

// A set-up opened while no printer could be listed (no server, or one
// without queues) lists them again whenever its list is opened, so that a
// printer set up meanwhile can be chosen; the first then comes selected.
void RelistPrinters(HWND d, PrintState* s) {
    // A list that has entries is left alone, so the indexes already in use keep their meaning.
    if (!s->printers.empty()) return;
    s->printers = Printers();
    if (s->printers.empty()) return;
    s->printer = 0;
    // DefaultMode replaces the whole device mode, so the orientation is saved around it; zero
    // means none was set and the printer's own stays.
    short orientation = s->dm.dmOrientation;
    s->dm = DefaultMode(s->printers[0]);
    if (orientation) s->dm.dmOrientation = orientation;
    ListPrinters(d, s);
}

INT_PTR CALLBACK SetupProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* s = reinterpret_cast<PrintState*>(lParam);
        SetPropA(d, kStateProp, s);
        // Works without printers too, because PrintDlgA presets portrait when the list is empty.
        CheckRadioButton(d, rad1, rad2, s->dm.dmOrientation == DMORIENT_LANDSCAPE ? rad2 : rad1);
        for (const char* source : kSourceNames)
            SendDlgItemMessageA(d, cmb3, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(source));
        SendDlgItemMessageA(d, cmb3, CB_SETCURSEL, 0, 0);
        ListPrinters(d, s);
        if (!(s->pd->Flags & PD_SHOWHELP)) ShowWindow(GetDlgItem(d, pshHelp), SW_HIDE);
        // The hook runs last, on filled controls, with the caller's PRINTDLGA in lParam; its
        // answer is not used here.
        Hook(s, true, d, msg, wParam, reinterpret_cast<LPARAM>(s->pd));
        return TRUE;
    }
    PrintState* s = StateOf(d);
    // Messages that arrive before WM_INITDIALOG find no state yet and are left to the default
    // handling.
    if (!s) return FALSE;
    if (msg == WM_NCDESTROY) {
        // The property must be removed before the window is gone; the state it points to belongs
        // to PrintDlgA and is not freed here.
        RemovePropA(d, kStateProp);
        return FALSE;
    }
    if (Hook(s, true, d, msg, wParam, lParam)) return TRUE;
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == cmb1 && HIWORD(wParam) == CBN_DROPDOWN) {
        // CBN_DROPDOWN arrives before the list is shown, so the printers found now appear in this
        // same opening.
        RelistPrinters(d, s);
        return TRUE;
    }
    if (LOWORD(wParam) == cmb1 && HIWORD(wParam) == CBN_SELCHANGE) {
        int at = static_cast<int>(SendDlgItemMessageA(d, cmb1, CB_GETCURSEL, 0, 0));
        // Browsing changes the info texts and the papers but neither s->printer nor s->dm, so
        // Cancel keeps the earlier printer.
        if (at >= 0 && at < static_cast<int>(s->printers.size())) {
            ShowPrinterInfo(d, s->printers[static_cast<size_t>(at)]);
            int paper = static_cast<int>(SendDlgItemMessageA(d, cmb2, CB_GETCURSEL, 0, 0));
            // The paper is carried over by id, since its position may differ: one printer may list
            // the same paper first and another fourth.
            short keep = paper >= 0 && paper < static_cast<int>(s->papers.size()) ? s->papers[static_cast<size_t>(paper)].id
                                                                                   : s->dm.dmPaperSize;
            ShowPapers(d, s, s->printers[static_cast<size_t>(at)], keep);
        }
        return TRUE;
    }
    if (LOWORD(wParam) == IDOK) {
        // Nothing to take until a printer is listed.
        if (s->printers.empty()) return TRUE;
        int printer = static_cast<int>(SendDlgItemMessageA(d, cmb1, CB_GETCURSEL, 0, 0));
        // Another printer starts from its own defaults with just the copies kept; the controls
        // read below then set orientation, paper and source. With the same printer the other
        // settings in dm stay.
        if (printer >= 0 && printer != s->printer) {
            s->printer = printer;
            DEVMODEA keep = s->dm;
            s->dm = DefaultMode(s->printers[static_cast<size_t>(printer)]);
            s->dm.dmCopies = keep.dmCopies;
        }
        s->dm.dmOrientation = IsDlgButtonChecked(d, rad2) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        int paper = static_cast<int>(SendDlgItemMessageA(d, cmb2, CB_GETCURSEL, 0, 0));
        if (paper >= 0 && paper < static_cast<int>(s->papers.size())) {
            s->dm.dmPaperSize = s->papers[static_cast<size_t>(paper)].id;
            // The form name is set along with the paper id so that the two don't name different
            // papers.
            lstrcpynA(reinterpret_cast<char*>(s->dm.dmFormName), s->papers[static_cast<size_t>(paper)].name, CCHFORMNAME);
        }
        int source = static_cast<int>(SendDlgItemMessageA(d, cmb3, CB_GETCURSEL, 0, 0));
        if (source >= 0 && source < static_cast<int>(std::size(kSources))) s->dm.dmDefaultSource = kSources[source];
        EndDialog(d, IDOK);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(d, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// Needs at least one printer; PrintDlgA turns down a Print dialog without any before it gets here.
void ShowPrinter(HWND d, PrintState* s) {
    SetDlgItemTextA(d, stc1, s->printers[static_cast<size_t>(s->printer)].name.c_str());
}

INT_PTR CALLBACK PrintProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* s = reinterpret_cast<PrintState*>(lParam);
        SetPropA(d, kStateProp, s);
        PRINTDLGA* pd = s->pd;
        ShowPrinter(d, s);
        // If the caller sets both range flags, pages win over the selection; with neither, the
        // range is everything.
        int range = (pd->Flags & PD_PAGENUMS) ? rad3 : (pd->Flags & PD_SELECTION) ? rad2 : rad1;
        CheckRadioButton(d, rad1, rad3, range);
        EnableWindow(GetDlgItem(d, rad2), !(pd->Flags & PD_NOSELECTION));
        bool pages = !(pd->Flags & PD_NOPAGENUMS);
        // The page radio button, both edit fields and their labels are enabled or disabled
        // together, so no number can be typed for a range that is ruled out.
        for (int id : {rad3, edt1, edt2, stc2, stc3}) EnableWindow(GetDlgItem(d, id), pages);
        if (pages) {
            SetDlgItemInt(d, edt1, pd->nFromPage, FALSE);
            SetDlgItemInt(d, edt2, pd->nToPage, FALSE);
        }
        // The starting count comes from the same place IDOK will write it to: dmCopies with
        // PD_USEDEVMODECOPIES, otherwise nCopies, raised to at least 1.
        int copies = (pd->Flags & PD_USEDEVMODECOPIES) ? s->dm.dmCopies : std::max<int>(pd->nCopies, 1);
        SetDlgItemInt(d, edt3, static_cast<UINT>(copies), FALSE);
        CheckDlgButton(d, chx2, (pd->Flags & PD_COLLATE) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(d, chx1, (pd->Flags & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED);
        if (pd->Flags & PD_DISABLEPRINTTOFILE) EnableWindow(GetDlgItem(d, chx1), FALSE);
        if (pd->Flags & PD_HIDEPRINTTOFILE) ShowWindow(GetDlgItem(d, chx1), SW_HIDE);
        if (!(pd->Flags & PD_SHOWHELP)) ShowWindow(GetDlgItem(d, pshHelp), SW_HIDE);
        Hook(s, false, d, msg, wParam, reinterpret_cast<LPARAM>(pd));
        return TRUE;
    }
    PrintState* s = StateOf(d);
    if (!s) return FALSE;
    if (msg == WM_NCDESTROY) {
        RemovePropA(d, kStateProp);
        return FALSE;
    }
    if (Hook(s, false, d, msg, wParam, lParam)) return TRUE;
    if (msg != WM_COMMAND) return FALSE;
    PRINTDLGA* pd = s->pd;
    switch (LOWORD(wParam)) {
    case edt1:
    case edt2:
        // Setting the numbers in WM_INITDIALOG sends EN_CHANGE as well. The focus test tells
        // typing from that; without it the dialog would open with Pages chosen whatever the flags
        // say.
        if (HIWORD(wParam) == EN_CHANGE && GetFocus() == reinterpret_cast<HWND>(lParam))
            CheckRadioButton(d, rad1, rad3, rad3);
        return TRUE;
    case psh1:
        // The setup dialog is owned by this one and writes to the shared state on OK, so the
        // printer name has to be shown anew.
        if (RunDialog(s, true, d) == IDOK) ShowPrinter(d, s);
        return TRUE;
    case IDOK: {
        // The four answer bits are cleared and set again from the controls in a local copy; a
        // refused page range thus leaves pd->Flags unchanged.
        DWORD flags = pd->Flags & ~static_cast<DWORD>(PD_SELECTION | PD_PAGENUMS | PD_COLLATE | PD_PRINTTOFILE);
        if (IsDlgButtonChecked(d, rad2)) flags |= PD_SELECTION;
        if (IsDlgButtonChecked(d, rad3)) {
            BOOL okFrom = FALSE, okTo = FALSE;
            UINT from = GetDlgItemInt(d, edt1, &okFrom, FALSE), to = GetDlgItemInt(d, edt2, &okTo, FALSE);
            // A blank start means the first allowed page and a blank end means the start. With
            // pages 1 to 20, a blank start and an end of 5 give 1 to 5, and a start of 7 alone
            // gives page 7.
            if (!okFrom) from = pd->nMinPage;
            if (!okTo) to = from;
            // A reversed range such as 9 to 5 gets the same message as one outside the limits, and
            // the dialog stays open.
            if (from < pd->nMinPage || to > pd->nMaxPage || from > to) {
                char text[128];
                wsprintfA(text, "Enter a page number between %u and %u.", pd->nMinPage, pd->nMaxPage);
                MessageBoxA(d, text, "Print", MB_OK | MB_ICONEXCLAMATION);
                SetFocus(GetDlgItem(d, edt1));
                return TRUE;
            }
            flags |= PD_PAGENUMS;
            pd->nFromPage = static_cast<WORD>(from);
            pd->nToPage = static_cast<WORD>(to);
        }
        if (IsDlgButtonChecked(d, chx2)) flags |= PD_COLLATE;
        if (IsDlgButtonChecked(d, chx1)) flags |= PD_PRINTTOFILE;
        BOOL ok = FALSE;
        UINT copies = GetDlgItemInt(d, edt3, &ok, FALSE);
        // A blank field counts as one copy, 0 becomes 1 and 20000 becomes 9999, which still fits
        // the short in the device mode.
        copies = ok ? std::clamp<UINT>(copies, 1, 9999) : 1;
        // With PD_USEDEVMODECOPIES the device mode carries copies and collation.
        if (pd->Flags & PD_USEDEVMODECOPIES) {
            s->dm.dmCopies = static_cast<short>(copies);
            s->dm.dmCollate = (flags & PD_COLLATE) ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
            // One copy here keeps a program from multiplying the count the device mode already
            // carries.
            pd->nCopies = 1;
        } else {
            pd->nCopies = static_cast<WORD>(copies);
        }
        // The flags have to be in place before the dialog ends, because Store reads PD_PRINTTOFILE
        // from them to choose the port.
        pd->Flags = flags;
        EndDialog(d, IDOK);
        return TRUE;
    }
    case IDCANCEL: EndDialog(d, IDCANCEL); return TRUE;
    default: return FALSE;
    }
}

// The handle flag is tested before the name flag and settles the matter: with a null handle the
// result is null, even if a name is given. Any failed step gives null, which RunDialog turns into
// an error.
const DLGTEMPLATE* CustomTemplate(PRINTDLGA* pd, bool setup) {
    DWORD handleFlag = setup ? PD_ENABLESETUPTEMPLATEHANDLE : PD_ENABLEPRINTTEMPLATEHANDLE;
    DWORD nameFlag = setup ? PD_ENABLESETUPTEMPLATE : PD_ENABLEPRINTTEMPLATE;
    if (pd->Flags & handleFlag) {
        HGLOBAL h = setup ? pd->hSetupTemplate : pd->hPrintTemplate;
        return h ? static_cast<const DLGTEMPLATE*>(GlobalLock(h)) : nullptr;
    }
    if (pd->Flags & nameFlag) {
        LPCSTR name = setup ? pd->lpSetupTemplateName : pd->lpPrintTemplateName;
        HRSRC res = name ? FindResourceA(pd->hInstance, name, RT_DIALOG) : nullptr;
        HGLOBAL mem = res ? LoadResource(pd->hInstance, res) : nullptr;
        return mem ? static_cast<const DLGTEMPLATE*>(LockResource(mem)) : nullptr;
    }
    return nullptr;
}

// Runs either dialog on the shared state and returns its result, with -1 for failure. Called for
// the main dialog by PrintDlgA and again by PrintProc, with the Print window as owner.
INT_PTR RunDialog(PrintState* s, bool setup, HWND owner) {
    PRINTDLGA* pd = s->pd;
    TemplateWriter standard = setup ? SetupTemplate() : PrintTemplate();
    const DLGTEMPLATE* tmpl = standard.Get();
    bool custom = (pd->Flags & (setup ? PD_ENABLESETUPTEMPLATE | PD_ENABLESETUPTEMPLATEHANDLE
                                      : PD_ENABLEPRINTTEMPLATE | PD_ENABLEPRINTTEMPLATEHANDLE)) != 0;
    if (custom) {
        tmpl = CustomTemplate(pd, setup);
        if (!tmpl) {
            // A caller's template that can't be found is an error; the standard one does not take
            // its place, since the caller's hook may count on its own controls.
            SetExtendedError(CDERR_FINDRESFAILURE);
            return -1;
        }
    }
    // The instance goes along only with a caller's template; the standard one uses no module's
    // resources.
    return DialogBoxIndirectParamA(custom ? pd->hInstance : nullptr, tmpl, owner, setup ? SetupProc : PrintProc,
                                   reinterpret_cast<LPARAM>(s));
}

}  // namespace

}  // namespace platform::commdlg

WINUSERAPI BOOL PrintDlgA(LPPRINTDLGA pd) {
    using namespace platform::commdlg;
    SetExtendedError(0);
    if (!pd || pd->lStructSize != sizeof(PRINTDLGA)) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    // Both hooks are checked up front, even the setup hook of a Print dialog, whose Setup button
    // may need it later.
    if (((pd->Flags & PD_ENABLEPRINTHOOK) && !pd->lpfnPrintHook) ||
        ((pd->Flags & PD_ENABLESETUPHOOK) && !pd->lpfnSetupHook)) {
        SetExtendedError(CDERR_NOHOOK);
        return FALSE;
    }
    PrintState s;
    s.pd = pd;
    s.printers = Printers();
    // Without printers the Print dialog and the default have nothing to
    // give; the set-up opens empty, so that one can be chosen once it is
    // there, and leaving it without one is this error.
    const bool setup = (pd->Flags & PD_PRINTSETUP) && !(pd->Flags & PD_RETURNDEFAULT);
    if (s.printers.empty() && !setup) {
        SetExtendedError(PDERR_NODEVICES);
        return FALSE;
    }
    if (pd->Flags & PD_RETURNDEFAULT) {
        // Only the default printer, no dialog; the caller must not pass handles.
        if (pd->hDevMode || pd->hDevNames) {
            SetExtendedError(PDERR_RETDEFFAILURE);
            return FALSE;
        }
        // Index 0 is valid here because an empty list was refused above; the default printer is
        // expected at the front.
        if (!s.printers[0].isDefault) {
            SetExtendedError(PDERR_NODEFAULTPRN);
            return FALSE;
        }
        s.dm = DefaultMode(s.printers[0]);
        return Store(&s);
    }
    if (s.printers.empty()) {
        // Load needs a printer to index, so it is passed over, and portrait is set so that the
        // setup dialog has an orientation to show.
        s.dm.dmOrientation = DMORIENT_PORTRAIT;
    } else if (DWORD error = Load(&s)) {
        SetExtendedError(error);
        return FALSE;
    }
    // The page limits matter only when the Print dialog offers a page range, so a setup call or
    // PD_NOPAGENUMS skips the test.
    if (pd->nMinPage > pd->nMaxPage && !(pd->Flags & PD_NOPAGENUMS) && !(pd->Flags & PD_PRINTSETUP)) {
        SetExtendedError(PDERR_INITFAILURE);
        return FALSE;
    }
    INT_PTR r = RunDialog(&s, (pd->Flags & PD_PRINTSETUP) != 0, pd->hwndOwner);
    if (r == -1) {
        // RunDialog may already have stored a more exact code, such as a missing template, so the
        // general one fills in only when none is set.
        if (!CommDlgExtendedError()) SetExtendedError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    if (r != IDOK) {
        // Leaving the setup dialog with a printer listed is a plain cancel, and the code stays 0.
        if (s.printers.empty()) SetExtendedError(PDERR_NODEVICES);
        return FALSE;
    }
    // SetupProc ignores OK while the list is empty, so Store has a printer to index by the time
    // its IDOK arrives here.
    return Store(&s);
}
