// Property sheets: a frame dialog holding pages (child dialogs made from
// the pages' templates, created when first shown), with OK/Cancel/Apply or,
// in wizard mode, Back/Next/Finish/Cancel. The pages hear of everything
// through PSN_* notifications and answer through DWLP_MSGRESULT.
//
// PropertySheet returns 1 when the sheet was closed with OK or Finish
// (ID_PSRESTARTWINDOWS/ID_PSREBOOTSYSTEM when a page asked for them), 0
// when it was cancelled and -1 when it could not be shown; a modeless
// sheet returns its window.
#include "common.h"

#include <platform/tabctrl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Runs a dialog frame that holds page dialogs, moves between them and collects their consent
// before closing. PropertySheetA copies the caller's header and pages into a Sheet and starts the
// frame; FrameProc finds that Sheet through a window property and turns buttons, tab clicks and
// PSM_* messages into calls that ask the pages by notification. Pages are created when first
// activated, unless marked premature. For a modal sheet PropertySheetA frees the Sheet after the
// dialog returns, while a modeless one is freed by its frame at WM_NCDESTROY.
struct _PSP {
    PROPSHEETPAGEA page{};
    std::string title;
};

namespace platform::comctl {

namespace {

constexpr int kMargin = 7;
constexpr int kButtonW = 75;
constexpr int kButtonH = 23;
constexpr int kButtonGap = 6;
constexpr int kTabH = 24;

struct Page {
    HPROPSHEETPAGE psp = nullptr;  // owned by the sheet
    // Null until CreatePage has run. Notify skips such a page, so pages that were not opened count
    // as agreeing.
    HWND hwnd = nullptr;
};

struct Sheet {
    PROPSHEETHEADERA header{};
    std::vector<Page> pages;
    // Index into `pages`, or -1 before the first activation and after the last page was removed.
    int current = -1;
    bool wizard = false;
    bool modeless = false;
    // Set once the sheet is finished; PSM_GETCURRENTPAGEHWND then answers 0, which tells the owner
    // of a modeless sheet to destroy it.
    bool ended = false;
    INT_PTR result = 0;
    // Zero, or the ID_PS* value a page asked for, which then replaces 1 as the result of OK and
    // Finish.
    int restart = 0;
    // Pixels. Layout sets it from the templates before pages are created, and CreatePage places
    // them by it.
    SIZE pageSize{0, 0};
    std::string caption;
    // Stays null in a wizard, and the tab code uses that as its test.
    HWND tabs = nullptr;
};

constexpr char kSheetProp[] = "tv.propsheet";

// Gives null until WM_INITDIALOG has set the property and again after WM_NCDESTROY.
Sheet* SheetOf(HWND frame) { return reinterpret_cast<Sheet*>(GetPropA(frame, kSheetProp)); }

// Turns a title given as text or as a string resource id into an owned string. Null or a missing
// resource gives an empty string.
std::string Resource(HINSTANCE inst, LPCSTR text) {
    if (!text) return {};
    if (IS_INTRESOURCE(text)) {
        char buf[512] = "";
        LoadStringA(inst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(text)), buf, sizeof buf);
        return buf;
    }
    return text;
}

// Makes an independent page, so the caller's structure may go away. The parent's count and the
// ADDREF callback run here and are undone by ReleasePage, so the two must stay paired.
HPROPSHEETPAGE CopyPage(const PROPSHEETPAGEA* src) {
    if (!src || src->dwSize < PROPSHEETPAGEA_V1_SIZE) return nullptr;
    auto* p = new _PSP;
    // The caller may have been built with an older, shorter structure; the fields it lacks stay
    // zero.
    std::memcpy(&p->page, src, std::min<size_t>(src->dwSize, sizeof(PROPSHEETPAGEA)));
    p->page.dwSize = sizeof(PROPSHEETPAGEA);
    if (p->page.dwFlags & PSP_USETITLE) {
        p->title = Resource(p->page.hInstance, p->page.pszTitle);
        // The page now points at its own string, so a _PSP must not be copied as a whole.
        p->page.pszTitle = p->title.c_str();
    }
    if ((p->page.dwFlags & PSP_USEREFPARENT) && p->page.pcRefParent) ++*p->page.pcRefParent;
    if ((p->page.dwFlags & PSP_USECALLBACK) && p->page.pfnCallback) p->page.pfnCallback(nullptr, PSPCB_ADDREF, &p->page);
    return p;
}

void ReleasePage(HPROPSHEETPAGE p) {
    if (!p) return;
    // The callback still gets a complete page, hence it runs before the delete.
    if ((p->page.dwFlags & PSP_USECALLBACK) && p->page.pfnCallback) p->page.pfnCallback(nullptr, PSPCB_RELEASE, &p->page);
    if ((p->page.dwFlags & PSP_USEREFPARENT) && p->page.pcRefParent) --*p->page.pcRefParent;
    delete p;
}

// Returns the template in memory or from the page's module, or null if it cannot be found;
// CreatePage then fails and SetCurrent tries another page.
const DLGTEMPLATE* TemplateOf(const PROPSHEETPAGEA& pg) {
    if (pg.dwFlags & PSP_DLGINDIRECT) return pg.pResource;
    HRSRC res = FindResourceA(pg.hInstance, pg.pszTemplate, RT_DIALOG);
    if (!res) return nullptr;
    HGLOBAL mem = LoadResource(pg.hInstance, res);
    return mem ? static_cast<const DLGTEMPLATE*>(LockResource(mem)) : nullptr;
}

// Template size in dialog units, from either template form.
SIZE TemplateUnits(const DLGTEMPLATE* t) {
    auto* w = reinterpret_cast<const WORD*>(t);
    // These two words mark an extended template, whose fields lie differently from those of
    // DLGTEMPLATE.
    if (w[0] == 1 && w[1] == 0xFFFF) {
        // DLGTEMPLATEEX: dlgVer, signature, helpID, exStyle, style, cDlgItems, x, y, cx, cy
        auto* b = reinterpret_cast<const BYTE*>(t);
        short cx, cy;
        // The fields before cx take 2 + 2 + 4 + 4 + 4 + 2 + 2 + 2 = 22 bytes, so cx is at 22 and
        // cy at 24.
        std::memcpy(&cx, b + 22, 2);
        std::memcpy(&cy, b + 24, 2);
        return {cx, cy};
    }
    return {t->cx, t->cy};
}

// Sends a WM_NOTIFY and returns what the page left in DWLP_MSGRESULT. A page without a window
// gives 0, which callers read as consent.
LRESULT Notify(HWND frame, const Page& p, UINT code, LPARAM lParam = 0) {
    if (!p.hwnd) return 0;
    PSHNOTIFY nm{};
    nm.hdr.hwndFrom = frame;
    nm.hdr.idFrom = 0;
    nm.hdr.code = code;
    nm.lParam = lParam;
    return SendMessageA(p.hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

// A tabbed sheet leaves room for the tab row and a small side margin: its pages start at (11, 31),
// those of a wizard at (7, 7).
RECT PageRect(Sheet* s) {
    int top = kMargin + (s->wizard ? 0 : kTabH);
    int left = kMargin + (s->wizard ? 0 : 4);
    return {left, top, left + s->pageSize.cx, top + s->pageSize.cy};
}

// Creates the page's window once and leaves it hidden for SetCurrent to show. False means that the
// page refused through its callback or could not be made, and the page can be tried again later.
bool CreatePage(HWND frame, Sheet* s, Page& p) {
    if (p.hwnd) return true;
    PROPSHEETPAGEA& pg = p.psp->page;
    if ((pg.dwFlags & PSP_USECALLBACK) && pg.pfnCallback && !pg.pfnCallback(nullptr, PSPCB_CREATE, &pg)) return false;
    const DLGTEMPLATE* t = TemplateOf(pg);
    if (!t) return false;
    // The dialog procedure receives the sheet's own copy of the page in WM_INITDIALOG, so that
    // copy must outlive the window.
    p.hwnd = CreateDialogIndirectParamA(pg.hInstance, t, frame, pg.pfnDlgProc, reinterpret_cast<LPARAM>(&pg));
    if (!p.hwnd) return false;
    LONG style = GetWindowLongA(p.hwnd, GWL_STYLE);
    // Templates are often written as stand-alone dialogs. Caption, frame and popup style are
    // removed so that the page can live inside the sheet as a child.
    style &= ~static_cast<LONG>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_DISABLED |
                                WS_VISIBLE);
    SetWindowLongA(p.hwnd, GWL_STYLE, style | WS_CHILD | DS_CONTROL);
    // Lets the Tab key move from the sheet's buttons into the controls of the page.
    SetWindowLongA(p.hwnd, GWL_EXSTYLE, GetWindowLongA(p.hwnd, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    // A popup was not made a child of the frame. The style has to be changed to WS_CHILD before
    // SetParent, which does not do that itself.
    if (GetParent(p.hwnd) != frame) SetParent(p.hwnd, frame);
    RECT r = PageRect(s);
    SetWindowPos(p.hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_HIDEWINDOW);
    return true;
}

int IndexOfId(Sheet* s, LRESULT id) {
    for (size_t i = 0; i < s->pages.size(); ++i) {
        const PROPSHEETPAGEA& pg = s->pages[i].psp->page;
        // An indirect page holds a template pointer in the same place, and a named template a
        // string, so neither can be matched with an id.
        if (!(pg.dwFlags & PSP_DLGINDIRECT) && IS_INTRESOURCE(pg.pszTemplate) &&
            reinterpret_cast<LRESULT>(pg.pszTemplate) == id)
            return static_cast<int>(i);
    }
    return -1;
}

// Records the outcome. A modal dialog is closed at once, but a modeless window stays until its
// owner destroys it.
void End(HWND frame, Sheet* s, INT_PTR result) {
    s->ended = true;
    s->result = result;
    if (!s->modeless) EndDialog(frame, result);
}

void UpdateTitle(HWND frame, Sheet* s) {
    std::string t = s->caption;
    if (!s->wizard && s->current >= 0 && (s->header.dwFlags & PSH_PROPTITLE)) t += " Properties";
    // In a wizard the page's own title takes the place of the caption.
    if (s->wizard && s->current >= 0 && (s->pages[static_cast<size_t>(s->current)].psp->page.dwFlags & PSP_USETITLE))
        t = s->pages[static_cast<size_t>(s->current)].psp->title;
    SetWindowTextA(frame, t.c_str());
}

// Makes page `index` current: the old one may refuse (PSN_KILLACTIVE), the
// new one may send us elsewhere (PSN_SETACTIVE: -1 goes on in `dir`, an id
// goes to that page).
bool SetCurrent(HWND frame, Sheet* s, int index, int dir, bool askOld = true) {
    // A bad index is refused before the old page is asked to give way.
    if (index < 0 || index >= static_cast<int>(s->pages.size())) return false;
    if (askOld && s->current >= 0 && s->current != index &&
        Notify(frame, s->pages[static_cast<size_t>(s->current)], PSN_KILLACTIVE))
        return false;
    // One try more than there are pages, so pages that keep refusing or pointing at each other
    // cannot loop for ever.
    for (int guard = 0; guard <= static_cast<int>(s->pages.size()); ++guard) {
        if (index < 0 || index >= static_cast<int>(s->pages.size())) return false;
        Page& p = s->pages[static_cast<size_t>(index)];
        if (!CreatePage(frame, s, p)) {
            // A page that cannot be created is passed over in the direction of travel, or forwards
            // when there is none. Going past either end gives up and leaves the current page as it
            // was.
            index += dir ? dir : 1;
            continue;
        }
        LRESULT r = Notify(frame, p, PSN_SETACTIVE);
        if (r == -1) {
            index += dir ? dir : 1;
            continue;
        }
        if (r != 0) {
            int to = IndexOfId(s, r);
            // An unknown id, or the page's own, counts as acceptance.
            if (to >= 0 && to != index) {
                index = to;
                continue;
            }
        }
        int old = s->current;
        s->current = index;
        // The old page is hidden only now that the new one has accepted, so a failed change leaves
        // it on the screen.
        if (old >= 0 && old != index && s->pages[static_cast<size_t>(old)].hwnd)
            ShowWindow(s->pages[static_cast<size_t>(old)].hwnd, SW_HIDE);
        ShowWindow(p.hwnd, SW_SHOW);
        // Setting the selection by message sends no TCN_SELCHANGE, so this does not come back into
        // SetCurrent.
        if (s->tabs) SendMessageA(s->tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
        UpdateTitle(frame, s);
        return true;
    }
    return false;
}

void Button(HWND frame, int id, const char* text, int x, int y, bool visible, DWORD extra = 0) {
    CreateWindowExA(0, "BUTTON", text, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON | (visible ? WS_VISIBLE : 0) | extra, x, y,
                    kButtonW, kButtonH, frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

void SetWizButtons(HWND frame, Sheet* s, DWORD flags) {
    EnableWindow(GetDlgItem(frame, IDC_PSBACK), (flags & PSWIZB_BACK) != 0);
    HWND next = GetDlgItem(frame, IDC_PSNEXT);
    HWND finish = GetDlgItem(frame, IDC_PSFINISH);
    bool finishFlag = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    // With a Finish button of its own next to Next, nothing is hidden; Finish stays enabled unless
    // PSWIZB_DISABLEDFINISH is given without PSWIZB_FINISH.
    if (s->header.dwFlags & PSH_WIZARDHASFINISH) {
        EnableWindow(next, (flags & PSWIZB_NEXT) != 0);
        EnableWindow(finish, (flags & PSWIZB_FINISH) != 0 || !(flags & PSWIZB_DISABLEDFINISH));
        return;
    }
    // Finish takes the place of Next.
    ShowWindow(next, finishFlag ? SW_HIDE : SW_SHOW);
    ShowWindow(finish, finishFlag ? SW_SHOW : SW_HIDE);
    EnableWindow(next, (flags & PSWIZB_NEXT) != 0);
    EnableWindow(finish, (flags & PSWIZB_FINISH) != 0);
    // The default button has to follow the swap, or Enter would go to the hidden one.
    SendMessageA(frame, DM_SETDEFID, finishFlag ? IDC_PSFINISH : IDC_PSNEXT, 0);
}

// Asks the current page before moving: -1 stays, an id jumps to that page, and 0 or an unknown id
// goes to the neighbour in `dir`. Moving past the first or last page does nothing, since
// SetCurrent refuses the index.
void Next(HWND frame, Sheet* s, int dir) {
    if (s->current < 0) return;
    HWND button = GetDlgItem(frame, dir > 0 ? IDC_PSNEXT : IDC_PSBACK);
    // PSM_PRESSBUTTON gets here without a real click, so a disabled button has to be respected by
    // hand.
    if (button && !IsWindowEnabled(button)) return;
    LRESULT r = Notify(frame, s->pages[static_cast<size_t>(s->current)], dir > 0 ? PSN_WIZNEXT : PSN_WIZBACK);
    if (r == -1) return;
    int to = r ? IndexOfId(s, r) : s->current + dir;
    if (to < 0) to = s->current + dir;
    SetCurrent(frame, s, to, dir);
}

void Finish(HWND frame, Sheet* s) {
    if (s->current < 0) return;
    // A non-zero answer keeps the wizard open.
    if (Notify(frame, s->pages[static_cast<size_t>(s->current)], PSN_WIZFINISH)) return;
    End(frame, s, s->restart ? s->restart : 1);
}

// PSN_APPLY to every page that exists; a page that answers
// PSNRET_INVALID(_NOCHANGEPAGE) keeps the sheet open.
bool Apply(HWND frame, Sheet* s, bool ok) {
    // The current page validates its input first; if it refuses, no page gets to apply anything.
    if (s->current >= 0 && Notify(frame, s->pages[static_cast<size_t>(s->current)], PSN_KILLACTIVE)) return false;
    for (size_t i = 0; i < s->pages.size(); ++i) {
        // The lParam tells OK (1) from Apply (0). Pages applied before a later one refuses stay
        // applied.
        LRESULT r = Notify(frame, s->pages[i], PSN_APPLY, ok);
        if (r == PSNRET_INVALID) {
            // Brings up the page with the bad input. The old page is not asked again, as it has
            // already agreed above.
            SetCurrent(frame, s, static_cast<int>(i), 0, false);
            return false;
        }
        if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
    }
    EnableWindow(GetDlgItem(frame, IDC_PSAPPLYNOW), FALSE);
    return true;
}

void Cancel(HWND frame, Sheet* s) {
    // The current page can stop the cancel; once it agrees, the pages that were created are told
    // to drop their changes.
    if (s->current >= 0 && Notify(frame, s->pages[static_cast<size_t>(s->current)], PSN_QUERYCANCEL)) return;
    for (auto& p : s->pages) Notify(frame, p, PSN_RESET);
    End(frame, s, 0);
}

// Buttons, closing the window and PSM_PRESSBUTTON meet here, so a page can press a button with the
// same effect as the user.
void Press(HWND frame, Sheet* s, int button) {
    switch (button) {
    case PSBTN_BACK: Next(frame, s, -1); break;
    case PSBTN_NEXT: Next(frame, s, 1); break;
    case PSBTN_FINISH: Finish(frame, s); break;
    case PSBTN_OK:
        if (Apply(frame, s, true)) End(frame, s, s->restart ? s->restart : 1);
        break;
    case PSBTN_APPLYNOW: Apply(frame, s, false); break;
    case PSBTN_CANCEL: Cancel(frame, s); break;
    case PSBTN_HELP:
        if (s->current >= 0) Notify(frame, s->pages[static_cast<size_t>(s->current)], PSN_HELP);
        break;
    default: break;
    }
}

// The tab control of a tabbed sheet: one tab per page, by title.
void SyncTabs(Sheet* s) {
    if (!s->tabs) return;
    // Rebuilds the whole row, which keeps tab index and page index equal after pages were added or
    // removed; selection relies on that.
    SendMessageA(s->tabs, TCM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < s->pages.size(); ++i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(s->pages[i].psp->title.c_str());
        SendMessageA(s->tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
    }
    if (s->current >= 0) SendMessageA(s->tabs, TCM_SETCURSEL, static_cast<WPARAM>(s->current), 0);
}

// Measures the templates, sizes the frame around the largest and creates buttons and tabs. It must
// run before a page is created, because PageRect needs pageSize.
void Layout(HWND frame, Sheet* s) {
    // The pages' size: the largest template, in this sheet's dialog units.
    for (auto& p : s->pages) {
        const DLGTEMPLATE* t = TemplateOf(p.psp->page);
        if (!t) continue;
        SIZE u = TemplateUnits(t);
        RECT r{0, 0, u.cx, u.cy};
        // Dialog units depend on the font, so they are converted with the frame's.
        MapDialogRect(frame, &r);
        s->pageSize.cx = std::max<LONG>(s->pageSize.cx, r.right);
        s->pageSize.cy = std::max<LONG>(s->pageSize.cy, r.bottom);
    }
    RECT pr = PageRect(s);
    // Tabbed pages of 300 by 200 pixels end at (311, 231). The client area is then 322 wide, the
    // buttons start at 242 and the height is 272.
    int width = pr.right + kMargin + (s->wizard ? 0 : 4);
    int buttonsY = pr.bottom + (s->wizard ? 2 * kMargin : kMargin + 4);
    int height = buttonsY + kButtonH + kMargin;
    RECT wr{0, 0, width, height};
    AdjustWindowRectEx(&wr, static_cast<DWORD>(GetWindowLongA(frame, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(frame, GWL_EXSTYLE)));
    RECT owner{};
    HWND parent = s->header.hwndParent;
    if (parent) GetWindowRect(parent, &owner);
    // Offset from the owner's corner; without an owner the rectangle is zero and the sheet goes to
    // (20, 20).
    SetWindowPos(frame, nullptr, owner.left + 20, owner.top + 20, wr.right - wr.left, wr.bottom - wr.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    bool help = (s->header.dwFlags & PSH_HASHELP) != 0;
    // Buttons are placed from the right edge inwards. At width 322 without Help, Apply is at 240,
    // Cancel at 159 and OK at 78, a step of 75 + 6.
    int x = width - kMargin - kButtonW;
    if (help) {
        Button(frame, IDHELP, "Help", x, buttonsY, true);
        x -= kButtonW + kButtonGap;
    }
    if (s->wizard) {
        bool hasFinish = (s->header.dwFlags & PSH_WIZARDHASFINISH) != 0;
        Button(frame, IDCANCEL, "Cancel", x, buttonsY, true);
        x -= kButtonW + kButtonGap;
        if (hasFinish) {
            Button(frame, IDC_PSFINISH, "Finish", x, buttonsY, true);
            x -= kButtonW + kButtonGap;
            Button(frame, IDC_PSNEXT, "&Next >", x, buttonsY, true, BS_DEFPUSHBUTTON);
        } else {
            Button(frame, IDC_PSNEXT, "&Next >", x, buttonsY, true, BS_DEFPUSHBUTTON);
            // Shares the place of Next and starts hidden; SetWizButtons swaps the two.
            Button(frame, IDC_PSFINISH, "Finish", x, buttonsY, false);
        }
        // No gap here, so Back and Next touch.
        x -= kButtonW;
        Button(frame, IDC_PSBACK, "< &Back", x, buttonsY, true);
        SendMessageA(frame, DM_SETDEFID, IDC_PSNEXT, 0);
    } else {
        if (!(s->header.dwFlags & PSH_NOAPPLYNOW)) {
            // Starts disabled, and PSM_CHANGED from a page enables it.
            Button(frame, IDC_PSAPPLYNOW, "&Apply", x, buttonsY, true, WS_DISABLED);
            x -= kButtonW + kButtonGap;
        }
        Button(frame, IDCANCEL, "Cancel", x, buttonsY, true);
        x -= kButtonW + kButtonGap;
        Button(frame, IDOK, "OK", x, buttonsY, true, BS_DEFPUSHBUTTON);
        s->tabs = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, kMargin,
                                  kMargin, width - 2 * kMargin, kTabH, frame,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PSTAB)), nullptr, nullptr);
        SyncTabs(s);
    }
}

// Releases the pages but not the Sheet, which the caller deletes next.
void Destroyed(Sheet* s) {
    for (auto& p : s->pages) {
        ReleasePage(p.psp);
        p.psp = nullptr;
    }
}

INT_PTR CALLBACK FrameProc(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam) {
    Sheet* s = SheetOf(frame);
    // A dialog procedure returns only whether it handled a message; the value for the sender goes
    // through DWLP_MSGRESULT.
    auto answer = [&](LRESULT r) {
        SetWindowLongPtrA(frame, DWLP_MSGRESULT, r);
        return TRUE;
    };
    switch (msg) {
    case WM_INITDIALOG: {
        s = reinterpret_cast<Sheet*>(lParam);
        // From here on SheetOf finds the sheet, which the messages sent during the rest of the
        // set-up depend on.
        SetPropA(frame, kSheetProp, s);
        if ((s->header.dwFlags & PSH_USECALLBACK) && s->header.pfnCallback) s->header.pfnCallback(frame, PSCB_PRECREATE, 0);
        Layout(frame, s);
        int start = 0;
        if (s->header.dwFlags & PSH_USEPSTARTPAGE) {
            std::string want = Resource(s->header.hInstance, s->header.pStartPage);
            // Titles are compared exactly, and the last match wins. Without a match the first page
            // opens.
            for (size_t i = 0; i < s->pages.size(); ++i)
                if (s->pages[i].psp->title == want) start = static_cast<int>(i);
        } else {
            // An index past the end opens the last page. PropertySheetA guarantees at least one
            // page, so the subtraction cannot wrap.
            start = static_cast<int>(std::min<UINT>(s->header.nStartPage, static_cast<UINT>(s->pages.size() - 1)));
        }
        for (auto& p : s->pages)
            if (p.psp->page.dwFlags & PSP_PREMATURE) CreatePage(frame, s, p);
        // Must come before SetCurrent, so that the first page can choose its own buttons while
        // handling PSN_SETACTIVE.
        if (s->wizard) SetWizButtons(frame, s, PSWIZB_BACK | PSWIZB_NEXT);
        SetCurrent(frame, s, start, 1, false);
        UpdateTitle(frame, s);
        if ((s->header.dwFlags & PSH_USECALLBACK) && s->header.pfnCallback) s->header.pfnCallback(frame, PSCB_INITIALIZED, 0);
        return FALSE;
    }
    case WM_COMMAND:
        if (!s) return FALSE;
        switch (LOWORD(wParam)) {
        // Enter can arrive as IDOK in a wizard, which has no OK button.
        case IDOK: Press(frame, s, s->wizard ? PSBTN_FINISH : PSBTN_OK); return TRUE;
        case IDCANCEL: Press(frame, s, PSBTN_CANCEL); return TRUE;
        case IDC_PSAPPLYNOW: Press(frame, s, PSBTN_APPLYNOW); return TRUE;
        case IDC_PSBACK: Press(frame, s, PSBTN_BACK); return TRUE;
        case IDC_PSNEXT: Press(frame, s, PSBTN_NEXT); return TRUE;
        case IDC_PSFINISH: Press(frame, s, PSBTN_FINISH); return TRUE;
        case IDHELP: Press(frame, s, PSBTN_HELP); return TRUE;
        default: return FALSE;
        }
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (!s || !hdr || !s->tabs || hdr->hwndFrom != s->tabs) return FALSE;
        if (hdr->code == TCN_SELCHANGE) {
            // A page that will not be left keeps its tab.
            int to = static_cast<int>(SendMessageA(s->tabs, TCM_GETCURSEL, 0, 0));
            if (!SetCurrent(frame, s, to, 0)) SendMessageA(s->tabs, TCM_SETCURSEL, static_cast<WPARAM>(s->current), 0);
        }
        return answer(0);
    }
    case WM_CLOSE:
        // Closing the window counts as Cancel, so the current page may refuse it.
        if (s) Press(frame, s, PSBTN_CANCEL);
        return TRUE;
    case WM_NCDESTROY:
        if (s) {
            RemovePropA(frame, kSheetProp);
            // The page windows are gone by now, so their data can be released. A modal sheet is
            // left alone, because PropertySheetA still reads its result.
            if (s->modeless) {
                Destroyed(s);
                delete s;
            }
        }
        return FALSE;
    default: break;
    }
    if (!s) return FALSE;
    switch (msg) {
    case PSM_SETCURSEL: {
        int index = static_cast<int>(wParam);
        if (lParam) {
            auto hp = reinterpret_cast<HPROPSHEETPAGE>(lParam);
            for (size_t i = 0; i < s->pages.size(); ++i)
                if (s->pages[i].psp == hp) index = static_cast<int>(i);
        }
        return answer(SetCurrent(frame, s, index, 0));
    }
    case PSM_SETCURSELID: {
        int index = IndexOfId(s, lParam);
        return answer(index >= 0 && SetCurrent(frame, s, index, 0));
    }
    case PSM_REMOVEPAGE: {
        int index = static_cast<int>(wParam);
        if (lParam) {
            auto hp = reinterpret_cast<HPROPSHEETPAGE>(lParam);
            for (size_t i = 0; i < s->pages.size(); ++i)
                if (s->pages[i].psp == hp) index = static_cast<int>(i);
        }
        if (index < 0 || index >= static_cast<int>(s->pages.size())) return answer(0);
        // Taken by value, since the erase on the next line ends the element in the vector.
        Page p = s->pages[static_cast<size_t>(index)];
        s->pages.erase(s->pages.begin() + index);
        if (index == s->current) {
            // The index would now name a different page, so SetCurrent must not treat it as the
            // old one.
            s->current = -1;
            // Opens the page that moved into the place, or the new last one: removing index 2 of 3
            // opens index 1.
            if (!s->pages.empty()) SetCurrent(frame, s, std::min(index, static_cast<int>(s->pages.size()) - 1), 0, false);
        } else if (index < s->current) {
            // The current page moved down by one and stays the same page.
            --s->current;
        }
        // The window goes before its page data, because its procedure was given a pointer to them.
        if (p.hwnd) DestroyWindow(p.hwnd);
        ReleasePage(p.psp);
        SyncTabs(s);
        return answer(0);
    }
    case PSM_ADDPAGE: {
        auto hp = reinterpret_cast<HPROPSHEETPAGE>(lParam);
        if (!hp) return answer(FALSE);
        // The sheet owns the page from here on.
        s->pages.push_back({hp, nullptr});
        SyncTabs(s);
        return answer(TRUE);
    }
    case PSM_CHANGED: EnableWindow(GetDlgItem(frame, IDC_PSAPPLYNOW), TRUE); return answer(0);
    case PSM_UNCHANGED: EnableWindow(GetDlgItem(frame, IDC_PSAPPLYNOW), FALSE); return answer(0);
    case PSM_RESTARTWINDOWS: s->restart |= ID_PSRESTARTWINDOWS; return answer(0);
    // The reboot value 3 includes the restart value 2, so with the OR the stronger request wins in
    // either order.
    case PSM_REBOOTSYSTEM: s->restart |= ID_PSREBOOTSYSTEM; return answer(0);
    case PSM_CANCELTOCLOSE:
        EnableWindow(GetDlgItem(frame, IDOK), FALSE);
        SetDlgItemTextA(frame, IDCANCEL, "Close");
        return answer(0);
    case PSM_QUERYSIBLINGS:
        for (auto& p : s->pages)
            if (p.hwnd) {
                // Pages without a window are skipped, and the first non-zero answer ends the
                // round.
                LRESULT r = SendMessageA(p.hwnd, PSM_QUERYSIBLINGS, wParam, lParam);
                if (r) return answer(r);
            }
        return answer(0);
    case PSM_APPLY: return answer(Apply(frame, s, false));
    case PSM_SETTITLEA: {
        std::string t = Resource(s->header.hInstance, reinterpret_cast<LPCSTR>(lParam));
        s->caption = (wParam & PSH_PROPTITLE) ? t : t;
        // Kept in the sheet's copy of the header, where UpdateTitle looks for it.
        if (wParam & PSH_PROPTITLE) s->header.dwFlags |= PSH_PROPTITLE;
        else s->header.dwFlags &= ~static_cast<DWORD>(PSH_PROPTITLE);
        UpdateTitle(frame, s);
        return answer(0);
    }
    case PSM_SETWIZBUTTONS: SetWizButtons(frame, s, static_cast<DWORD>(lParam)); return answer(0);
    case PSM_PRESSBUTTON: Press(frame, s, static_cast<int>(wParam)); return answer(0);
    case PSM_SETFINISHTEXTA: {
        // Only a Finish button with this text is left.
        ShowWindow(GetDlgItem(frame, IDC_PSBACK), SW_HIDE);
        ShowWindow(GetDlgItem(frame, IDC_PSNEXT), SW_HIDE);
        HWND f = GetDlgItem(frame, IDC_PSFINISH);
        SetWindowTextA(f, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
        ShowWindow(f, SW_SHOW);
        EnableWindow(f, TRUE);
        SendMessageA(frame, DM_SETDEFID, IDC_PSFINISH, 0);
        return answer(0);
    }
    case PSM_GETTABCONTROL: return answer(reinterpret_cast<LRESULT>(s->tabs));
    case PSM_ISDIALOGMESSAGE: return answer(IsDialogMessageA(frame, reinterpret_cast<LPMSG>(lParam)));
    case PSM_GETCURRENTPAGEHWND:
        return answer(s->ended || s->current < 0 ? 0
                                                : reinterpret_cast<LRESULT>(s->pages[static_cast<size_t>(s->current)].hwnd));
    default: break;
    }
    return FALSE;
}

// The frame's template: an empty dialog, sized and filled at WM_INITDIALOG.
std::vector<WORD> FrameTemplate(bool modeless) {
    std::vector<WORD> t(sizeof(DLGTEMPLATE) / 2 + 4, 0);
    DLGTEMPLATE head{};
    // DialogBoxIndirectParamA shows a modal dialog by itself, but a modeless one appears only with
    // WS_VISIBLE.
    head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | (modeless ? WS_VISIBLE : 0);
    head.dwExtendedStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;
    head.cx = 200;
    head.cy = 100;
    std::memcpy(t.data(), &head, sizeof head);
    // menu, class, title (all empty), then the font: 8 point "MS Shell Dlg".
    const char* face = "MS Shell Dlg";
    t.push_back(8);
    for (const char* p = face; *p; ++p) t.push_back(static_cast<WORD>(*p));
    t.push_back(0);
    return t;
}

}  // namespace

}  // namespace platform::comctl

using namespace platform::comctl;

extern "C" {

WINUSERAPI HPROPSHEETPAGE CreatePropertySheetPageA(LPCPROPSHEETPAGEA page) {
    HPROPSHEETPAGE p = CopyPage(page);
    if (!p) SetLastError(ERROR_INVALID_PARAMETER);
    return p;
}

// Meant for a page that was not handed to a sheet; a sheet releases its own pages.
WINUSERAPI BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
    if (!page) return FALSE;
    ReleasePage(page);
    return TRUE;
}

WINUSERAPI INT_PTR PropertySheetA(LPCPROPSHEETHEADERA header) {
    if (!header || header->dwSize < PROPSHEETHEADERA_V1_SIZE || header->nPages == 0 ||
        (!header->ppsp && !header->phpage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto* s = new Sheet;
    // As with the pages, a shorter header from the caller leaves the newer fields zero.
    std::memcpy(&s->header, header, std::min<size_t>(header->dwSize, sizeof(PROPSHEETHEADERA)));
    s->wizard = (header->dwFlags & PSH_WIZARD) != 0;
    s->modeless = (header->dwFlags & PSH_MODELESS) != 0;
    s->caption = Resource(header->hInstance, header->pszCaption);
    for (UINT i = 0; i < header->nPages; ++i) {
        HPROPSHEETPAGE p = nullptr;
        if (header->dwFlags & PSH_PROPSHEETPAGE) {
            auto* bytes = reinterpret_cast<const BYTE*>(header->ppsp);
            const auto* first = header->ppsp;
            // Pages follow each other at the size the caller's structures have.
            p = CopyPage(reinterpret_cast<const PROPSHEETPAGEA*>(bytes + static_cast<size_t>(i) * first->dwSize));
        } else if (header->phpage[i]) {
            p = CopyPage(&header->phpage[i]->page);
            // The sheet takes over the caller's handle. The copy is made first, so the parent's
            // count does not drop to zero in between.
            DestroyPropertySheetPage(header->phpage[i]);
        }
        // A page that could not be copied is left out, and the sheet fails only if none remains.
        if (p) s->pages.push_back({p, nullptr});
    }
    if (s->pages.empty()) {
        delete s;
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    std::vector<WORD> tmpl = FrameTemplate(s->modeless);
    auto* t = reinterpret_cast<const DLGTEMPLATE*>(tmpl.data());
    if (s->modeless) {
        HWND frame = CreateDialogIndirectParamA(header->hInstance, t, header->hwndParent, FrameProc,
                                                reinterpret_cast<LPARAM>(s));
        if (!frame) {
            Destroyed(s);
            delete s;
            return -1;
        }
        // The frame owns the Sheet from here on and deletes it at WM_NCDESTROY.
        return reinterpret_cast<INT_PTR>(frame);
    }
    INT_PTR r = DialogBoxIndirectParamA(header->hInstance, t, header->hwndParent, FrameProc, reinterpret_cast<LPARAM>(s));
    // The result comes from End; -1 is kept for a dialog that could not be created.
    INT_PTR result = r == -1 ? -1 : s->result;
    Destroyed(s);
    delete s;
    return result;
}
}
