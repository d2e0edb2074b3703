// The soft-key bar.
#include "softkeys.h"

#include "mainfrm.h"
#include "keymaps.h"
#include "session_calls.h"

#include <platform/win32.h>

#include <cstdio>
#include <cstring>

namespace {

// Groups None, User, Mode, Device Mode, Device Control; 8 keys; 2 lines.
char gLabels[5][8][2][9] = {
    {},
    {{"F1", ""}, {"F2", ""}, {"F3", ""}, {"F4", ""}, {"F5", ""}, {"F6", ""}, {"F7", ""}, {"F8", ""}},
    {{"  LINE  ", " MODIFY "},
     {" MODIFY ", "  ALL   "},
     {" BLOCK  ", "  MODE  "},
     {" REMOTE ", "  MODE  "},
     {" SMOOTH ", " SCROLL "},
     {" MEMORY ", "  LOCK  "},
     {"DISPLAY ", "FUNCTNS "},
     {"  AUTO  ", "   LF   "}},
    {{" device ", "control "}, {" RECORD ", "  MODE  "}, {"  LOG   ", " BOTTOM "}, {"  LOG   ", "  TOP   "}},
    {{" device ", " modes  "},
     {" CLOSE  ", "PRINTER "},
     {"", ""},
     {"ADVANCE ", "  PAGE  "},
     {"ADVANCE ", "  LINE  "},
     {"  COPY  ", "  ALL   "},
     {"  COPY  ", "  PAGE  "},
     {"  COPY  ", "  LINE  "}},
};

// Has the parent frame lay out its bars again, needed whenever this bar appears or goes; a parent
// that isn't a frame is left alone.
void Relayout(CWnd* bar) {
    if (auto* frame = dynamic_cast<CFrameWnd*>(bar->GetParent())) frame->RecalcLayout(TRUE);
}

}  // namespace

// Groups count from 0 but keys from 1, so SOFTKEY_Label(2, 1, 0) reads gLabels[2][0][0], "  LINE
// ". Anything out of range gives an empty string. The pointer leads into the table itself, so text
// from group 1 changes when SetKeyLabel writes there.
const char* SOFTKEY_Label(int group, int key, int line) {
    if (group < 0 || group > 4 || key < 1 || key > 8 || line < 0 || line > 1) return "";
    return gLabels[group][key - 1][line];
}

BEGIN_MESSAGE_MAP(CSoftKeyBar, CControlBar)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_DRAWITEM, OnDrawItemMessage)
END_MESSAGE_MAP()

CSoftKeyBar::CSoftKeyBar() = default;

CSoftKeyBar::~CSoftKeyBar() {
    // The window goes before the font, since its buttons are drawn with that font.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) DestroyWindow();
    if (m_hFont != nullptr) ::DeleteObject(m_hFont);
}

BOOL CSoftKeyBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    // The bar style stays in m_dwStyle, while only the upper 16 bits go to the window: 0x50808200
    // creates it with 0x50800000. The rectangle is empty because the frame's layout sizes the bar
    // later.
    m_dwStyle = (dwStyle | 0x8800) & CBRS_ALL;
    return CWnd::Create(nullptr, nullptr, (dwStyle & 0xFFFF0000) | WS_CHILD, CRect(0, 0, 0, 0), pParentWnd, nID);
}

int CSoftKeyBar::OnCreate(LPCREATESTRUCT) {
    for (int i = 0; i < 8; ++i) {
        // The keys start without size or text: OnSize places them and OnDrawItemMessage paints
        // their labels. Their ids run upward from IDC_SOFTKEY_FIRST, which the drawing and click
        // handlers rely on to work out the key number.
        HWND key = ::CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, m_hWnd,
                                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_SOFTKEY_FIRST + i)), nullptr,
                                     nullptr);
        if (key != nullptr) m_keys[i].Attach(key);
    }
    LOGFONTA font{};
    font.lfHeight = 6;
    font.lfWeight = 700;
    font.lfPitchAndFamily = 0x21;
    std::strcpy(font.lfFaceName, "Ms Sans Serif");
    m_hFont = ::CreateFontIndirectA(&font);
    return 0;
}

CSize CSoftKeyBar::CalcFixedLayout(BOOL, BOOL) {
    // Group 0 has no keys, so the bar takes no room in the frame. The layout reads m_nGroup here,
    // so the group must be set before a new layout is asked for.
    if (m_nGroup == 0) return CSize(0, 0);
    CRect client;
    if (CWnd* parent = GetParent()) parent->GetClientRect(&client);
    return CSize(client.Width(), SOFTKEY_BAR_HEIGHT);
}

void CSoftKeyBar::OnSize(UINT, int cx, int cy) {
    Default();
    // Keys are a ninth of the width; four stand at the left edge and four end at the right edge,
    // with the rest as a gap between them. At 640 wide a key is 71: the left four start at 0, 71,
    // 142 and 213, the right four at 356, 427, 498 and 569, leaving 72 in the middle.
    const int w = cx / 9;
    const int border = ::GetSystemMetrics(SM_CXBORDER);
    for (int i = 0; i < 8; ++i) {
        const int x = i < 4 ? i * w : cx - (8 - i) * w;
        if (m_keys[i].m_hWnd != nullptr) m_keys[i].MoveWindow(x, border, w, cy - border);
    }
}

void CSoftKeyBar::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // Mode 0 is the key bar, where only the background and a top line are painted since the
    // buttons draw themselves. Otherwise the two label lines are written, at heights 0 and 16.
    if (m_nLabelMode == 0) {
        HBRUSH face = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
        ::FillRect(dc, &client, face);
        ::DeleteObject(face);
        HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        // The former pen is kept so that it can be selected again before the new one is deleted; a
        // pen still selected in a device context must not be deleted.
        HGDIOBJ old = ::SelectObject(dc, pen);
        ::MoveToEx(dc, 0, 1, nullptr);
        ::LineTo(dc, client.right, 1);
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
    } else {
        HBRUSH back = ::CreateSolidBrush(RGB(0, 0, 0));
        ::FillRect(dc, &client, back);
        ::DeleteObject(back);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(192, 192, 192));
        ::TextOutA(dc, 0, 0, m_strLine[0], m_strLine[0].GetLength());
        ::TextOutA(dc, 0, 16, m_strLine[1], m_strLine[1].GetLength());
    }
    ::EndPaint(m_hWnd, &ps);
}

// The bar doesn't keep the keyboard focus but passes it to the frame's active view, so typing
// continues there.
void CSoftKeyBar::OnSetFocus(CWnd*) {
    if (auto* frame = dynamic_cast<CFrameWnd*>(GetParent())) {
        if (CView* view = frame->GetActiveView()) view->SetFocus();
    }
}

void CSoftKeyBar::KeyLabel(int key, char line1[9], char line2[9]) const {
    // Pads with blanks to 8 characters and cuts anything longer; the ninth byte holds the
    // terminator.
    std::snprintf(line1, 9, "%-8s", SOFTKEY_Label(m_nGroup, key, 0));
    std::snprintf(line2, 9, "%-8s", SOFTKEY_Label(m_nGroup, key, 1));
}

// Owner-drawn buttons send WM_DRAWITEM to their parent, so the bar paints all eight keys here.
// Other control ids are answered with FALSE.
LRESULT CSoftKeyBar::OnDrawItemMessage(WPARAM, LPARAM lParam) {
    auto* item = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    if (item == nullptr || item->CtlID < IDC_SOFTKEY_FIRST || item->CtlID >= IDC_SOFTKEY_FIRST + 8) return FALSE;
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    // If the font could not be created, the device context's own font is used and there is nothing
    // to restore at the end.
    HGDIOBJ oldFont = m_hFont != nullptr ? ::SelectObject(dc, m_hFont) : nullptr;
    HBRUSH face = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    ::FillRect(dc, &r, face);
    ::DeleteObject(face);
    const bool pressed = (item->itemState & ODS_SELECTED) != 0;
    ::DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    char line1[9], line2[9];
    KeyLabel(static_cast<int>(item->CtlID - IDC_SOFTKEY_FIRST) + 1, line1, line2);
    RECT text{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    ::ExtTextOutA(dc, text.left, text.top, ETO_CLIPPED, &text, line1, lstrlenA(line1), nullptr);
    char second[10];
    // The second line gets one blank more than the first, hence 10 bytes: 8 characters, the blank
    // and the terminator.
    std::snprintf(second, sizeof second, "%-8s ", line2);
    ::ExtTextOutA(dc, text.left, text.top + tm.tmHeight, ETO_CLIPPED, &text, second, lstrlenA(second), nullptr);
    if (oldFont != nullptr) ::SelectObject(dc, oldFont);
    return TRUE;
}

BOOL CSoftKeyBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id < IDC_SOFTKEY_FIRST || id >= IDC_SOFTKEY_FIRST + 8) return CControlBar::OnCommand(wParam, lParam);
    const int key = static_cast<int>(id - IDC_SOFTKEY_FIRST) + 1;
    // In groups 3 and 4 the first key isn't sent to the keyboard code; it switches between these
    // two groups. The slot takes the group number less one, so going from 3 to 4 passes 3. All
    // keys are then repainted, as their labels come from m_nGroup.
    if (key == 1 && (m_nGroup == 3 || m_nGroup == 4)) {
        m_nGroup = m_nGroup == 3 ? 4 : 3;
        KEYBOARD_SetGroupSlot(m_nGroup - 1, 2);
        Invalidate(FALSE);
        for (CButton& b : m_keys) b.Invalidate(FALSE);
        UpdateWindow();
    } else {
        KEYBOARD_RunSoftKey(key);
    }
    // The click gave the button the focus; this returns it to the view. The argument is unused, so
    // null will do.
    OnSetFocus(nullptr);
    return TRUE;
}

// Shows the given group, or hides the bar for group 0. The choice is stored in setting 70 either
// way, and ShowSoftKeys reads it back when the bar is opened again.
void CSoftKeyBar::SelectGroup(int group) {
    m_nGroup = static_cast<WORD>(group);
    BYTE stored = static_cast<BYTE>(group);
    PORTING_SetSetting(70, &stored);
    if (group != 0) {
        KEYBOARD_SetGroupSlot(group - 1, 2);
        // When the bar is visible, a repaint is enough because its height stays the same.
        // Otherwise it must be shown and the frame laid out anew to make room. IsWindowVisible
        // also looks at the parents, so a hidden frame leads to the second branch.
        if (IsWindowVisible()) {
            Invalidate(FALSE);
            for (CButton& b : m_keys) b.Invalidate(FALSE);
            UpdateWindow();
        } else {
            ShowWindow(SW_SHOW);
            m_dwStyle |= 0x8800;
            Relayout(this);
        }
    } else {
        ShowWindow(SW_HIDE);
        Relayout(this);
    }
}

void CSoftKeyBar::SetLabelLineMode(int mode) {
    if (mode == m_nLabelMode) return;
    m_nLabelMode = mode;
    // The buttons would cover the two text lines, so they are hidden in every mode but 0.
    for (CButton& b : m_keys) b.ShowWindow(mode == 0 ? SW_SHOW : SW_HIDE);
    Invalidate(TRUE);
    UpdateWindow();
}

void CSoftKeyBar::SetKeyLabel(int key, const char* text, int) {
    if (key < 1 || key > 8 || text == nullptr) return;
    // Labels are written to the User group whichever group is showing. The table lives outside the
    // bar object, so they outlast the bar, which ShowSoftKeys deletes when hiding it.
    char (&label)[2][9] = gLabels[1][key - 1];
    std::memset(label[0], 0, sizeof label[0]);
    std::strncpy(label[0], text, 8);
    if (std::strlen(text) > 8) {
        // Characters 9 to 16 make the second line: "PRINT SCREEN" is split into "PRINT SC" and
        // "REEN". Clearing all 9 bytes first keeps the text terminated, since strncpy copies 8 at
        // most.
        std::memset(label[1], 0, sizeof label[1]);
        std::strncpy(label[1], text + 8, 8);
    }
    if (m_keys[key - 1].m_hWnd != nullptr) {
        m_keys[key - 1].Invalidate(FALSE);
        m_keys[key - 1].UpdateWindow();
    }
}

void CSoftKeyBar::SetLabelLineText(int line, const char* text) {
    CString& target = m_strLine[line != 0 ? 1 : 0];
    char copy[256];
    // Null counts as empty text, and anything beyond 255 characters is cut.
    lstrcpynA(copy, text != nullptr ? text : "", sizeof copy);
    target = copy;
    Invalidate(TRUE);
}

// ---- the frame's side -----------------------------------------------------

namespace {
// The menu places added for the soft keys. ShowSoftKeys also takes a non-empty list as the sign
// that they are already shown.
std::vector<int> gSoftKeyPopups;
}

#include "menuedit.h"

void CMainFrame::ShowSoftKeys(int show) {
    CString name;
    name.LoadString(7887);
    if (name.IsEmpty()) name = "Soft Keys";
    HMENU items = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCE(112));
    HMENU group = items != nullptr ? ::GetSubMenu(items, 0) : nullptr;
    // Read before SelectGroup is called, because that writes the same setting; only the low byte
    // holds the group.
    const int current = static_cast<int>(PORTING_GetInt(70) & 0xFF);
    if (show) {
        if (m_pSoftKeyBar == nullptr) {
            m_pSoftKeyBar = new CSoftKeyBar;
            if (!m_pSoftKeyBar->Create(this, 0x50808200, IDW_SOFTKEYBAR)) {
                // After a failed creation the pointer must be null again, as the code below takes
                // a non-null pointer for a usable bar.
                delete m_pSoftKeyBar;
                m_pSoftKeyBar = nullptr;
            }
        }
        // Showing the soft keys while they are shown already adds nothing.
        if (m_pSoftKeyBar != nullptr && gSoftKeyPopups.empty()) {
            m_pSoftKeyBar->ShowWindow(SW_SHOW);
            gSoftKeyPopups = MAINFRM_AddPopupAfter(270, name, group);
            if (current != 0) m_pSoftKeyBar->SelectGroup(current);
        }
    } else {
        if (m_pSoftKeyBar != nullptr && current != 0) m_pSoftKeyBar->SelectGroup(current);
        // Places are removed in reverse order of adding. The list ends empty, which lets the next
        // call with show set add them again.
        while (!gSoftKeyPopups.empty()) {
            MAINFRM_DeleteMenuPlace(gSoftKeyPopups.back());
            gSoftKeyPopups.pop_back();
        }
        if (m_pSoftKeyBar != nullptr) m_pSoftKeyBar->ShowWindow(SW_HIDE);
    }
    // The submenu in group belongs to this menu and is destroyed with it, so neither handle may be
    // used below.
    if (items != nullptr) ::DestroyMenu(items);
    DrawMenuBar();
    RecalcLayout(TRUE);
    // The bar is destroyed only now because the steps above still use it: it is hidden first, then
    // the frame is laid out again. Clearing the pointer makes the next show create a new bar.
    if (!show && m_pSoftKeyBar != nullptr) {
        m_pSoftKeyBar->DestroyWindow();
        delete m_pSoftKeyBar;
        m_pSoftKeyBar = nullptr;
    }
}

int MAINFRM_SoftKeyPopupCount() { return static_cast<int>(gSoftKeyPopups.size()); }
