// Dialog data exchange and validation.
#include <framework/dialog.h>

#include <cerrno>
#include <cstdlib>

// Moves values between a dialog's controls and the program's variables, and checks them. The
// direction comes from m_bSaveAndValidate: TRUE reads the controls into the variables, FALSE fills
// the controls. The pass shares one CDataExchange, which remembers the control prepared last and
// whether the pass has failed. After a failure the value-transfer and DDV_ functions return at
// once, so a single message is shown. A DDV_ call must directly follow the DDX_ call for its
// control, because Fail sends the focus to the control prepared last.
HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    m_idLastControl = static_cast<UINT>(nIDC);
    m_bEditLastControl = FALSE;
    return hWndCtrl;
}

// The edit flag is set after PrepareCtrl, which clears it. Fail and DDV_MaxChars read it before
// sending messages that only an edit control understands.
HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND hWndCtrl = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return hWndCtrl;
}

void CDataExchange::Fail() {
    m_bFailed = TRUE;
    // When filling the controls, or before one was prepared, there is no input to send the user
    // back to; the failure is still recorded.
    if (!m_bSaveAndValidate || m_idLastControl == 0) return;
    HWND hWndLast = ::GetDlgItem(m_pDlgWnd->m_hWnd, static_cast<int>(m_idLastControl));
    if (hWndLast == nullptr) return;
    ::SendMessageA(m_pDlgWnd->m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hWndLast), TRUE);
    ::SetFocus(hWndLast);
    // The range 0 to -1 selects the whole text, so the next key typed replaces the refused entry.
    if (m_bEditLastControl) ::SendMessageA(hWndLast, EM_SETSEL, 0, -1);
}

namespace {

CString WindowText(HWND hWnd) {
    CString s;
    int nLen = ::GetWindowTextLengthA(hWnd);
    ::GetWindowTextA(hWnd, s.GetBufferSetLength(nLen), nLen + 1);
    // The reported length may exceed the text copied, so the string's length is taken again from
    // the terminator.
    s.ReleaseBuffer();
    return s;
}

void FailWith(CDataExchange* pDX, LPCSTR lpszMessage) {
    // The message box runs first. The focus moves after it closes, so closing the box cannot take
    // the focus away from the control again.
    AfxMessageBox(lpszMessage, MB_ICONEXCLAMATION);
    pDX->Fail();
}

// Whole numbers in range, with optional surrounding blanks; anything else
// (letters, overflow) is refused.
bool ParseSigned(const CString& text, LONGLONG minVal, LONGLONG maxVal, LONGLONG& out) {
    CString s(text);
    s.Trim();
    if (s.IsEmpty()) return false;
    char* end = nullptr;
    // strtoll reports overflow only through errno and does not clear it on success, so an old
    // error would refuse a good number.
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    // The end pointer must reach the terminator: "12a" stops at the 'a' and is refused. With the
    // BYTE limits 0 and 255, " 256 " is trimmed and parsed as 256, then refused as out of range.
    // out changes only on success.
    if (errno != 0 || end == nullptr || *end != '\0' || v < minVal || v > maxVal) return false;
    out = v;
    return true;
}

// A number's text, read into a buffer of fixed size without asking for the
// length first: some controls (the numeric box) pass their text on but not
// its length. 64 characters hold any number with blanks around it.
CString NumberText(HWND hWnd) {
    char text[64] = "";
    ::GetWindowTextA(hWnd, text, sizeof text);
    return text;
}

// Shared body of the whole-number DDX_Text overloads. Each passes the limits of its own type, so
// the cast back to T loses nothing. On a refused entry the variable keeps its former value, while
// fields exchanged earlier in the pass keep their new ones.
template <class T>
void ExchangeInteger(CDataExchange* pDX, int nIDC, T& value, LONGLONG minVal, LONGLONG maxVal, LPCSTR lpszFormat) {
    if (pDX->Failed()) return;
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (hWndCtrl == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        LONGLONG v = 0;
        if (!ParseSigned(NumberText(hWndCtrl), minVal, maxVal, v)) {
            FailWith(pDX, minVal < 0 ? "Please enter an integer." : "Please enter a positive integer.");
            return;
        }
        value = static_cast<T>(v);
    } else {
        CString s;
        // Widening to LONGLONG matches the 64-bit %I64d; passing a short or BYTE directly would
        // give the format the wrong argument size.
        s.Format(lpszFormat, static_cast<LONGLONG>(value));
        ::SetWindowTextA(hWndCtrl, s);
    }
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    if (pDX->Failed()) return;
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (hWndCtrl == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        value = WindowText(hWndCtrl);
    } else {
        ::SetWindowTextA(hWndCtrl, value);
    }
}

// nMaxLen counts the terminator: a buffer of 16 receives at most 15 characters, and longer text is
// cut without a message.
void DDX_Text(CDataExchange* pDX, int nIDC, LPSTR value, int nMaxLen) {
    if (pDX->Failed() || value == nullptr || nMaxLen <= 0) return;
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (hWndCtrl == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        ::GetWindowTextA(hWndCtrl, value, nMaxLen);
    } else {
        ::SetWindowTextA(hWndCtrl, value);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    ExchangeInteger(pDX, nIDC, value, INT32_MIN, INT32_MAX, "%I64d");
}
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { ExchangeInteger(pDX, nIDC, value, 0, UINT32_MAX, "%I64d"); }
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { ExchangeInteger(pDX, nIDC, value, 0, 255, "%I64d"); }
void DDX_Text(CDataExchange* pDX, int nIDC, short& value) {
    ExchangeInteger(pDX, nIDC, value, INT16_MIN, INT16_MAX, "%I64d");
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    if (pDX->Failed()) return;
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (hWndCtrl == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        CString s = WindowText(hWndCtrl);
        s.Trim();
        char* end = nullptr;
        errno = 0;
        double d = std::strtod(s, &end);
        // The empty test is needed because strtod on an empty string leaves end at the terminator,
        // which would otherwise pass as the number 0.
        if (s.IsEmpty() || errno != 0 || end == nullptr || *end != '\0') {
            FailWith(pDX, "Please enter a number.");
            return;
        }
        value = d;
    } else {
        CString s;
        // Fifteen significant digits keep decimal input readable: 0.1 is shown as 0.1, without the
        // binary rounding digits that 17 would bring out.
        s.Format("%.15g", value);
        ::SetWindowTextA(hWndCtrl, s);
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    if (pDX->Failed()) return;
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (hWndCtrl == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageA(hWndCtrl, BM_GETCHECK, 0, 0));
    } else {
        // Only 0 (clear), 1 (checked) and 2 (undetermined) are button states. Another value is set
        // to 0 in the caller's variable too, not just on the screen.
        if (value < 0 || value > 2) value = 0;
        ::SendMessageA(hWndCtrl, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

// nIDC names the first button of the group and value is the checked button's position, counted
// from 0. Saving a group with no checked button gives -1, and loading -1 clears them all.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    if (pDX->Failed()) return;
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (hWndCtrl == nullptr) return;
    if (pDX->m_bSaveAndValidate) value = -1;
    // The group runs from the first button to the next control with WS_GROUP.
    int iButton = 0;
    for (HWND h = hWndCtrl; h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        // The first control is exempt because it normally carries WS_GROUP itself; without the
        // exemption the loop would end before its first button.
        if (h != hWndCtrl && (::GetWindowLongA(h, GWL_STYLE) & WS_GROUP)) break;
        if (::SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (pDX->m_bSaveAndValidate) {
                if (::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = iButton;
            } else {
                ::SendMessageA(h, BM_SETCHECK, iButton == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            // Only radio buttons are counted. In a group of radio, label, radio, the second radio
            // has index 1, not 2.
            ++iButton;
        }
    }
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    if (pDX->Failed()) return;
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (hWndCtrl == nullptr) return;
    // The two low style bits hold the combo type. A drop-down list has no edit field, so its text
    // comes from the selected item instead of the window text.
    BOOL bList = (::GetWindowLongA(hWndCtrl, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST;
    if (pDX->m_bSaveAndValidate) {
        if (!bList) {
            value = WindowText(hWndCtrl);
            return;
        }
        int nIndex = static_cast<int>(::SendMessageA(hWndCtrl, CB_GETCURSEL, 0, 0));
        if (nIndex < 0) {
            value.Empty();
            return;
        }
        // The length is asked first to size the buffer, and an error result, which is negative, is
        // raised to 0.
        int nLen = static_cast<int>(::SendMessageA(hWndCtrl, CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex), 0));
        ::SendMessageA(hWndCtrl, CB_GETLBTEXT, static_cast<WPARAM>(nIndex),
                       reinterpret_cast<LPARAM>(value.GetBufferSetLength(std::max(nLen, 0))));
        value.ReleaseBuffer();
    } else {
        // Starting at -1 searches the list from the top for an item beginning with the text. If
        // none is found, a combo with an edit field shows the text there, while a drop-down list
        // keeps its selection.
        if (::SendMessageA(hWndCtrl, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value))) == CB_ERR &&
            !bList) {
            ::SetWindowTextA(hWndCtrl, value);
        }
    }
}

// With nothing selected the saved index is -1, and loading -1 clears the selection, so the empty
// state survives a round trip.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    if (pDX->Failed()) return;
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (hWndCtrl == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        index = static_cast<int>(::SendMessageA(hWndCtrl, CB_GETCURSEL, 0, 0));
    } else {
        ::SendMessageA(hWndCtrl, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
    if (pDX->Failed()) return;
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (hWndCtrl == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        int nIndex = static_cast<int>(::SendMessageA(hWndCtrl, LB_GETCURSEL, 0, 0));
        if (nIndex < 0) {
            value.Empty();
            return;
        }
        int nLen = static_cast<int>(::SendMessageA(hWndCtrl, LB_GETTEXTLEN, static_cast<WPARAM>(nIndex), 0));
        ::SendMessageA(hWndCtrl, LB_GETTEXT, static_cast<WPARAM>(nIndex),
                       reinterpret_cast<LPARAM>(value.GetBufferSetLength(std::max(nLen, 0))));
        value.ReleaseBuffer();
    } else {
        ::SendMessageA(hWndCtrl, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value)));
    }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    if (pDX->Failed()) return;
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (hWndCtrl == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        index = static_cast<int>(::SendMessageA(hWndCtrl, LB_GETCURSEL, 0, 0));
    } else {
        ::SendMessageA(hWndCtrl, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

// Attaches the wrapper on the first pass, whichever the direction; later passes find the handle
// set and return. It leaves the last-control record alone, so it does not change where Fail puts
// the focus.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd != nullptr) return;
    rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd);
}

namespace {
// The LONGLONG parameters widen the int, UINT and BYTE limits to the size that %I64d reads.
void FailRange(CDataExchange* pDX, LPCSTR lpszFormat, LONGLONG minVal, LONGLONG maxVal) {
    CString s;
    s.Format(lpszFormat, minVal, maxVal);
    FailWith(pDX, s);
}
}  // namespace

// The DDX_ call has already stored the value, so a refused number stays in the variable;
// UpdateData's result tells the caller of it.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    if (pDX->Failed() || !pDX->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal) FailRange(pDX, "Please enter an integer between %I64d and %I64d.", minVal, maxVal);
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    if (pDX->Failed() || !pDX->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal) FailRange(pDX, "Please enter an integer between %I64d and %I64d.", minVal, maxVal);
}

void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
    if (pDX->Failed() || !pDX->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal) FailRange(pDX, "Please enter an integer between %I64d and %I64d.", minVal, maxVal);
}

void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal) {
    if (pDX->Failed() || !pDX->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal) {
        CString s;
        s.Format("Please enter a number between %g and %g.", minVal, maxVal);
        FailWith(pDX, s);
    }
}

// Works in both directions: loading sets the edit control's typing limit, and saving checks the
// length, since text set by the program is not held to that limit. The limit is sent only when the
// last control was prepared as an edit.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    if (pDX->Failed()) return;
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > nChars) {
            CString s;
            s.Format("Please enter no more than %d characters.", nChars);
            FailWith(pDX, s);
        }
    } else if (pDX->m_idLastControl != 0 && pDX->m_bEditLastControl) {
        ::SendDlgItemMessageA(pDX->m_pDlgWnd->m_hWnd, static_cast<int>(pDX->m_idLastControl), EM_LIMITTEXT,
                              static_cast<WPARAM>(nChars), 0);
    }
}
