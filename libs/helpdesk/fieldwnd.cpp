// The window half of the input fields: each field makes its controls on a
// wizard page at the place the page gives it, moves the value between its
// controls and itself, and writes a value the definition remembers back
// where its entry was found.
#include <helpdesk/fields.h>
#include <helpdesk/pages.h>

#include <platform/win32.h>

#include "store.h"

#include <vector>

using namespace helpdesk;

namespace {

// Labels all share this id, so they are reached through their handle and not through the id.
constexpr int kLabelId = 0xFFFF;
// Added to a control's top position to form its id: a control at 40 gets 1066. Fields on one page
// need different tops to have different ids.
constexpr int kControlIdBase = 1026;

// Returns null if the window cannot be made. The window just uses the font and does not own it, so
// the font must outlive it.
HWND MakeChild(DWORD exStyle, const char* cls, const char* text, DWORD style, int x, int y, int w, int h,
               CWnd* pParent, int id, HFONT font) {
    HWND hWnd = ::CreateWindowExA(exStyle, cls, text, style, x, y, w, h, pParent->GetSafeHwnd(),
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleA(nullptr),
                                  nullptr);
    if (hWnd != nullptr && font != nullptr) ::SendMessageA(hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return hWnd;
}

// The window may already be gone, since Windows destroys children together with their parent;
// IsWindow covers that. Clearing the handle makes a second call harmless and lets Create run
// again.
void DestroyChild(HWND& hWnd) {
    if (hWnd != nullptr && ::IsWindow(hWnd)) ::DestroyWindow(hWnd);
    hWnd = nullptr;
}

}  // namespace

void CFieldBase::CreateFontA() {
    // The leading :: reaches the Windows function, which the member of the same name would
    // otherwise hide. A negative height asks for a character height of 12 and not a cell height.
    m_hFont = ::CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
}

// Refuses while a label handle is held; DestroyLabel clears it.
BOOL CFieldBase::CreateLabel(CWnd* pParent, const RECT& rect) {
    if (m_hLabel != nullptr) return FALSE;
    m_hLabel = MakeChild(0, "STATIC", m_strName, WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, pParent, kLabelId, m_hFont);
    return m_hLabel != nullptr;
}

void CFieldBase::DestroyLabel() { DestroyChild(m_hLabel); }

// Actual height on screen, or 0 if there is no window.
int CFieldBase::WindowHeight(HWND hWnd) {
    if (hWnd == nullptr || !::IsWindow(hWnd)) return 0;
    RECT r{};
    ::GetWindowRect(hWnd, &r);
    return r.bottom - r.top;
}

// Common first step of the derived Create methods, which go on just if it returns TRUE. A filled
// field marked invisible stops here, so FALSE from Create can mean hidden on purpose as well as
// failed.
BOOL CFieldBase::Create(CWnd*, int nTop, int, int, int, int) {
    if (m_bInvisibleWhenFilled && !m_strValue.IsEmpty()) return FALSE;
    m_nControlId = nTop + kControlIdBase;
    return TRUE;
}

void CFieldBase::Save() {
    // Comes before the m_bSave test, so the typed value reaches m_strValue even for fields that
    // are not remembered.
    Update(1);
    if (!m_bSave) return;
    const CString own = JoinKey(JoinKey(m_strOwnKey, "InputFields"), m_strName);
    const CString common = JoinKey(JoinKey(m_strCommonKey, "InputFields"), m_strName);
    // Looks for the entry in the same order as LoadRegistry, own key before common key. It writes
    // to an entry that exists and creates none, so a field with neither entry keeps its value in
    // memory alone.
    if (!m_strOwnKey.IsEmpty() && RegKeyExists(own)) {
        WriteRegString(own, "Value", m_strValue);
    } else if (!m_strCommonKey.IsEmpty() && RegKeyExists(common)) {
        WriteRegString(common, "Value", m_strValue);
    }
}

// ---- edit -------------------------------------------------------------------

CFieldEdit::~CFieldEdit() { Destroy(); }

BOOL CFieldEdit::Create(CWnd* pParent, int nTop, int nLeft, int nRight, int nLabelHeight, int nControlHeight) {
    // The handle is tested first, so a field that already has its control keeps its id.
    if (m_hEdit != nullptr || !CFieldBase::Create(pParent, nTop, nLeft, nRight, nLabelHeight, nControlHeight))
        return FALSE;
    CreateLabel(pParent, RECT{nLeft, nTop, nRight, nTop + nLabelHeight});
    DWORD style = m_nLineCount <= 1 ? WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL
                                    : WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_WANTRETURN |
                                          ES_AUTOVSCROLL | ES_MULTILINE;
    // Disabling also takes the control out of the tab order. It depends on the value at creation,
    // so text typed later does not lock the field.
    if (m_bReadonlyWhenFilled && !m_strValue.IsEmpty()) style |= WS_DISABLED;
    m_hEdit = MakeChild(WS_EX_CLIENTEDGE, "EDIT", "", style, nLeft, nTop + nLabelHeight, nRight - nLeft, nControlHeight,
                        pParent, m_nControlId, m_hFont);
    if (m_hEdit == nullptr) {
        // Without this the leftover label would stay on the page and make CreateLabel refuse on
        // the next attempt.
        DestroyLabel();
        return FALSE;
    }
    if (m_nLineCount > 1) {
        // As many lines of the field's font as asked for, and the frame.
        HDC hdc = ::GetDC(m_hEdit);
        HGDIOBJ old = ::SelectObject(hdc, m_hFont);
        // The metrics give the final height, which replaces nControlHeight for fields of several
        // lines: with an ascent of 11, a descent of 3 and 4 lines it is 11 * 4 + 3 + 6 = 53.
        TEXTMETRICA tm{};
        ::GetTextMetricsA(hdc, &tm);
        ::SelectObject(hdc, old);
        ::ReleaseDC(m_hEdit, hdc);
        ::SetWindowPos(m_hEdit, nullptr, 0, 0, nRight - nLeft, tm.tmAscent * m_nLineCount + tm.tmDescent + 6,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The control was created empty; this puts the stored value into it.
    Update(0);
    return TRUE;
}

void CFieldEdit::Destroy() {
    DestroyChild(m_hEdit);
    DestroyLabel();
}

// Nonzero bSave moves the control's text into m_strValue, zero goes the other way.
void CFieldEdit::Update(int bSave) {
    // With no live window nothing moves, so a save after the page is gone keeps the last value
    // instead of clearing it.
    if (m_hEdit == nullptr || !::IsWindow(m_hEdit)) return;
    if (bSave) {
        m_strValue.Empty();
        const int lines = static_cast<int>(::SendMessageA(m_hEdit, EM_GETLINECOUNT, 0, 0));
        for (int i = 0; i < lines; ++i) {
            // EM_LINELENGTH expects the index of a character in the line and not a line number, so
            // that index is fetched first.
            const LRESULT start = ::SendMessageA(m_hEdit, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
            const int len = static_cast<int>(::SendMessageA(m_hEdit, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
            // EM_GETLINE takes the buffer size from the first WORD of the buffer and adds no
            // terminator. A line of 5 characters gets 7 bytes and announces 6; an empty line still
            // gets the 2 bytes the WORD needs.
            std::vector<char> buffer(static_cast<size_t>(len) + 2 > sizeof(WORD) ? static_cast<size_t>(len) + 2 : 2, '\0');
            *reinterpret_cast<WORD*>(buffer.data()) = static_cast<WORD>(len + 1);
            const int got = static_cast<int>(
                ::SendMessageA(m_hEdit, EM_GETLINE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.data())));
            // The length is passed explicitly and held between 0 and len, because the text is not
            // terminated.
            const CString line(buffer.data(), got < 0 ? 0 : (got > len ? len : got));
            // A separator is added just when there is text already, so blank lines at the start
            // are dropped: "", "a", "b" become "a", break, "b".
            if (m_strValue.IsEmpty()) {
                m_strValue = line;
            } else {
                m_strValue += "\n";
                m_strValue += line;
            }
        }
        return;
    }
    ::SendMessageA(m_hEdit, EM_SETSEL, 0, -1);
    ::SendMessageA(m_hEdit, EM_SCROLLCARET, 0, 0);
    // The whole text was selected above, so the replacement overwrites it. An edit control breaks
    // lines at "\r\n", while the field stores "\n".
    CString text = m_strValue;
    text.Replace("\n", "\r\n");
    ::SendMessageA(m_hEdit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text)));
}

void CFieldEdit::SetFocus() {
    if (m_hEdit != nullptr) ::SetFocus(m_hEdit);
}

// ---- check ------------------------------------------------------------------

CFieldCheck::~CFieldCheck() { Destroy(); }

// Makes no label: the button shows the field's name as its own caption and sits at nTop, so
// nLabelHeight does not move it.
BOOL CFieldCheck::Create(CWnd* pParent, int nTop, int nLeft, int nRight, int nLabelHeight, int nControlHeight) {
    if (m_hButton != nullptr || !CFieldBase::Create(pParent, nTop, nLeft, nRight, nLabelHeight, nControlHeight))
        return FALSE;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    if (m_bReadonlyWhenFilled && !m_strValue.IsEmpty()) style |= WS_DISABLED;
    m_hButton = MakeChild(0, "BUTTON", m_strName, style, nLeft, nTop, nRight - nLeft, nControlHeight, pParent,
                          m_nControlId, m_hFont);
    if (m_hButton == nullptr) return FALSE;
    Update(0);
    return TRUE;
}

void CFieldCheck::Destroy() {
    DestroyChild(m_hButton);
    DestroyLabel();
}

void CFieldCheck::Update(int bSave) {
    if (m_hButton == nullptr || !::IsWindow(m_hButton)) return;
    if (bSave) {
        // After a save the value is never empty. An unticked box holds "No" and so counts as
        // filled for the read-only and invisible flags.
        m_strValue = ::SendMessageA(m_hButton, BM_GETCHECK, 0, 0) == BST_CHECKED ? "Yes" : "No";
    } else {
        ::SendMessageA(m_hButton, BM_SETCHECK, m_strValue.CompareNoCase("Yes") == 0 ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void CFieldCheck::SetFocus() {
    if (m_hButton != nullptr) ::SetFocus(m_hButton);
}

// ---- selection ----------------------------------------------------------------

CFieldSelection::~CFieldSelection() { Destroy(); }

BOOL CFieldSelection::Create(CWnd* pParent, int nTop, int nLeft, int nRight, int nLabelHeight, int nControlHeight) {
    if (m_hCombo != nullptr || !CFieldBase::Create(pParent, nTop, nLeft, nRight, nLabelHeight, nControlHeight))
        return FALSE;
    CreateLabel(pParent, RECT{nLeft, nTop, nRight, nTop + nLabelHeight});
    // CBS_DROPDOWNLIST allows no typing, so the value has to come from the items. CBS_SORT is left
    // out, which keeps the rows in the order of m_items.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL;
    if (m_bReadonlyWhenFilled && !m_strValue.IsEmpty()) style |= WS_DISABLED;
    // The dropped list shows at most seven rows.
    const int rows = (m_nItemCount < 6 ? m_nItemCount : 6) + 1;
    // The height of a combo box includes its dropped list. With nControlHeight 20, three items
    // give 4 rows or 80, and ten items give the limit of 7 rows or 140.
    m_hCombo = MakeChild(0, "COMBOBOX", "", style, nLeft, nTop + nLabelHeight, nRight - nLeft, rows * nControlHeight,
                         pParent, m_nControlId, m_hFont);
    if (m_hCombo == nullptr) {
        DestroyLabel();
        return FALSE;
    }
    // Row numbers must equal positions in m_items, as Update selects by counting through that
    // list.
    for (POSITION pos = m_items.GetHeadPosition(); pos != nullptr;) {
        const CString item = m_items.GetNext(pos);
        ::SendMessageA(m_hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(item)));
    }
    Update(0);
    return TRUE;
}

void CFieldSelection::Destroy() {
    DestroyChild(m_hCombo);
    DestroyLabel();
}

void CFieldSelection::Update(int bSave) {
    if (m_hCombo == nullptr || !::IsWindow(m_hCombo)) return;
    if (bSave) {
        const LRESULT sel = ::SendMessageA(m_hCombo, CB_GETCURSEL, 0, 0);
        // With no row selected the stored value stays as it was.
        if (sel == CB_ERR) return;
        const LRESULT len = ::SendMessageA(m_hCombo, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0);
        if (len == CB_ERR) return;
        // One byte more than the reported length, for the terminator that CB_GETLBTEXT writes.
        std::vector<char> buffer(static_cast<size_t>(len) + 1, '\0');
        ::SendMessageA(m_hCombo, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buffer.data()));
        m_strValue = buffer.data();
        return;
    }
    // Stays 0 if no item matches the value, so the first row is selected: with Red and Green and
    // the value "Blue", Red is shown, and the next save stores "Red".
    int index = 0;
    int i = 0;
    for (POSITION pos = m_items.GetHeadPosition(); pos != nullptr; ++i) {
        if (m_items.GetNext(pos).CompareNoCase(m_strValue) == 0) {
            index = i;
            break;
        }
    }
    ::SendMessageA(m_hCombo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void CFieldSelection::SetFocus() {
    if (m_hCombo != nullptr) ::SetFocus(m_hCombo);
}
