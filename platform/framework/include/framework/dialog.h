// Dialogs with data exchange, and the standard control wrappers.
//
// Data exchange never throws: a failed conversion or validation shows its
// message box, puts the focus on the field (its text selected), and stops
// the rest of the exchange; UpdateData then answers FALSE and OnOK keeps the
// dialog open.
#pragma once

#include <framework/docview.h>

// Moves values between a dialog's members and its controls, and wraps the standard Windows
// controls. UpdateData starts an exchange in one direction, and DoDataExchange names the fields
// through DDX_ and DDV_ calls that share one CDataExchange. That object carries the direction, the
// last field and the failure mark from call to call, so the order of the calls matters. The
// control classes hold no copy of a control's state: their inline methods ask the window itself,
// which must exist by then. Owner-drawn buttons and lists get their drawing work back from the
// parent through OnChildNotify.
class AFX_EXPORT CDataExchange {
public:
    // Starts with no last field and no failure. No member here clears the failure mark, so use a
    // new object for each exchange.
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Marks the exchange failed and puts the focus back on the last field.
    void Fail();
    // Because a failure does not throw, DoDataExchange runs on to its end. Code of its own between
    // the DDX_ calls should ask this before it relies on a value just read.
    BOOL Failed() const { return m_bFailed; }

    // TRUE reads the controls into the values, FALSE fills the controls from them.
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    // The field that Fail goes back to; the flag below tells whether it is an edit, whose text can
    // be selected.
    UINT m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;

private:
    BOOL m_bFailed = FALSE;
};

AFX_EXPORT void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// A non-const reference binds just to its own type, so the numeric types need separate overloads;
// a LONG or DWORD member does not fit any of them.
AFX_EXPORT void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
AFX_EXPORT void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
AFX_EXPORT void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
AFX_EXPORT void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
AFX_EXPORT void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
// A bare pointer carries no size, so nMaxLen must suit the buffer behind value.
AFX_EXPORT void DDX_Text(CDataExchange* pDX, int nIDC, LPSTR value, int nMaxLen);
AFX_EXPORT void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
AFX_EXPORT void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
AFX_EXPORT void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
AFX_EXPORT void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
AFX_EXPORT void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
AFX_EXPORT void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
// Takes a window object instead of a value; the control classes below derive from CWnd and can be
// passed here.
AFX_EXPORT void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// The DDV_ functions take no control id, so a failed check falls on the last field prepared. Put
// each one straight after the DDX_ call for its value: after exchanging A and then B, a failed
// check of A would put the focus on B.
AFX_EXPORT void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
AFX_EXPORT void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
AFX_EXPORT void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
AFX_EXPORT void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);
AFX_EXPORT void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);

class AFX_EXPORT CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // nResult becomes the answer of DoModal.
    void EndDialog(int nResult);

    // The answer follows WM_INITDIALOG: TRUE lets Windows set the focus to the default control,
    // FALSE says the override has already set it.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // Moves values into the controls (FALSE) or out of them, validated (TRUE).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // One list of fields serves both directions, so an override that does more than call DDX_ and
    // DDV_ should look at pDX->m_bSaveAndValidate first.
    virtual void DoDataExchange(CDataExchange* pDX);

    void GotoDlgCtrl(CWnd* pWndCtrl);
    void GotoDlgCtrl(HWND hWndCtrl);
    // With lParam 0, wParam is a direction and not a window handle: 0 moves to the next control, 1
    // to the previous one.
    void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    void SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
    // Not a plain id: when there is a default button the high word holds DC_HASDEFID and the low
    // word the id, so take LOWORD before comparing. Without one the answer is 0.
    DWORD GetDefID() const { return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }
    BOOL PreTranslateMessage(MSG* pMsg) override;

    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

    // Windows lets a resource name pointer hold a numeric id instead of text, so test it with
    // IS_INTRESOURCE before reading it as a string.
    LPCSTR m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    // The application's dialog colours (CWinApp::SetDialogBkColor), when it
    // set them, for the dialog and its labels, check boxes, radio buttons,
    // group boxes and read-only edits; fields that take typing keep theirs.
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    // Calls the virtual method, so a derived class changes what happens by overriding OnOK and not
    // this.
    void OnOKCommand() { OnOK(); }
    void OnCancelCommand() { OnCancel(); }
    DECLARE_MESSAGE_MAP()

private:
    // The window's own form of Create is not for this class's callers.
    using CWnd::Create;
};

// A dialog procedure answers whether it handled the message; it must not call DefWindowProc, since
// the dialog manager does the default work.
AFX_EXPORT INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

class AFX_EXPORT CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    // 0 is unchecked and 1 checked; a three-state button can also answer 2, so do not treat the
    // result as a plain yes or no.
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, bHighlight); }
    // The low 16 bits hold the button's own styles and the high ones the general window styles:
    // 0x50010003 gives 3.
    UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { SendMessage(BM_SETSTYLE, nStyle, bRedraw); }

    // An owner-drawn button draws itself here: its parent passes WM_DRAWITEM on.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class AFX_EXPORT CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    // Positions 0 and -1 select the whole text; a start of -1 removes the selection. EM_SETSEL
    // does not scroll, so the caret is brought into view by a second message.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE) {
        SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
        if (!bNoScroll) SendMessage(EM_SCROLLCARET);
    }
    // The positions come back through the pointers because the message's return value has just 16
    // bits for each. The end is one past the last selected character: BC in ABCDE gives 1 and 3.
    void GetSel(int& nStartChar, int& nEndChar) const {
        DWORD dwStart = 0, dwEnd = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), reinterpret_cast<LPARAM>(&dwEnd));
        nStartChar = static_cast<int>(dwStart);
        nEndChar = static_cast<int>(dwEnd);
    }
    void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE) {
        SendMessage(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
    }
    // Limits what the user can enter, not text set by the program, and does not cut text already
    // there. 0 stands for the control's largest limit.
    void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
    void SetReadOnly(BOOL bReadOnly = TRUE) { SendMessage(EM_SETREADONLY, bReadOnly); }
    BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, bModified); }
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    void Clear() { SendMessage(WM_CLEAR); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }
};

class AFX_EXPORT CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    // In a sorted list the new item can land anywhere, so use the returned index for SetItemData.
    // A negative result is an error.
    int AddString(LPCSTR lpszItem) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem))); }
    // Does not sort, even in a list with the sort style; index -1 appends.
    int InsertString(int nIndex, LPCSTR lpszItem) {
        return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszItem)));
    }
    // Later items move down by one, so delete several from the highest index to the lowest.
    int DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(LB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    // -1 clears the selection, and the message then answers LB_ERR although nothing failed.
    int SetCurSel(int nSelect) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(nSelect))); }
    // No size is passed, so the buffer needs GetTextLen characters plus the terminator. An
    // owner-drawn list without LBS_HASSTRINGS copies the item's data value here instead of text.
    int GetText(int nIndex, LPSTR lpszBuffer) const {
        return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
    }
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(nIndex))); }
    // A stored value of -1 looks the same as LB_ERR.
    DWORD_PTR GetItemData(int nIndex) const { return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(nIndex))); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData) {
        return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
    }
    // Matches the whole text without regard to case. The search begins after nIndexStart and wraps
    // round; -1 searches from the top.
    int FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
        return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind)));
    }
    int SelectString(int nStartAfter, LPCSTR lpszItem) {
        return static_cast<int>(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem)));
    }
    // Matches the beginning of an item, so Net finds Network; use FindStringExact for the whole
    // text.
    int FindString(int nStartAfter, LPCSTR lpszItem) const {
        return static_cast<int>(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem)));
    }

    // A "LISTBOX" child of pParentWnd (WS_CHILD is added).
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetSel(int nIndex) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(nIndex))); }
    // Multiple-selection lists only; nIndex -1 is every item.
    int SetSel(int nIndex, BOOL bSelect = TRUE) {
        // The message takes the state first and the index second, the reverse of this method's
        // parameters.
        return static_cast<int>(SendMessage(LB_SETSEL, bSelect, nIndex));
    }
    int GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
    int GetSelItems(int nMaxItems, LPINT rgIndex) const {
        return static_cast<int>(SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(nMaxItems), reinterpret_cast<LPARAM>(rgIndex)));
    }
    int GetItemRect(int nIndex, LPRECT lpRect) const {
        return static_cast<int>(SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)));
    }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
    int SetTopIndex(int nIndex) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(nIndex))); }
    int GetItemHeight(int nIndex) const { return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex))); }
    int SetItemHeight(int nIndex, UINT cyItemHeight) {
        return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), MAKELPARAM(cyItemHeight, 0)));
    }
    int GetCaretIndex() const { return static_cast<int>(SendMessage(LB_GETCARETINDEX)); }
    // The message's flag means that a partly visible item is enough, hence the negation: bScroll
    // TRUE sends 0, which scrolls until the item is fully visible.
    int SetCaretIndex(int nIndex, BOOL bScroll = TRUE) {
        return static_cast<int>(SendMessage(LB_SETCARETINDEX, static_cast<WPARAM>(nIndex), !bScroll));
    }
    // Needs a list with LBS_USETABSTOPS; the stops are in dialog units, not pixels, and in
    // ascending order.
    BOOL SetTabStops(int nTabStops, LPINT rgTabStops) {
        return static_cast<BOOL>(SendMessage(LB_SETTABSTOPS, static_cast<WPARAM>(nTabStops), reinterpret_cast<LPARAM>(rgTabStops)));
    }
    // Takes client coordinates and answers the nearest item even when the point lies outside:
    // 0x00010004 means item 4 with bOutside TRUE.
    UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const {
        DWORD dw = static_cast<DWORD>(SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y)));
        bOutside = HIWORD(dw) != 0;
        return LOWORD(dw);
    }

    // An owner-drawn list draws, measures, orders and lets go of its items
    // here: its parent's WM_DRAWITEM, WM_MEASUREITEM (found by the control
    // id), WM_COMPAREITEM and WM_DELETEITEM are offered to the list's object
    // first. Unless overridden, each passes the message on to the list's own
    // window, as a dialog that forwards them would.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    // Negative, zero or positive as the first item sorts before, with or after the second.
    virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
    virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    // Takes an untyped pointer so that one helper serves the four different message structures.
    LRESULT ForwardToSelf(UINT message, const void* lpStruct);
};

class AFX_EXPORT CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    int AddString(LPCSTR lpszString) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString))); }
    int InsertString(int nIndex, LPCSTR lpszString) {
        return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszString)));
    }
    int DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(CB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    // -1 when no list item is chosen, which is also the case when the user has typed text of their
    // own.
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    // -1 clears the selection and the edit field. The parent gets no CBN_SELCHANGE for a change
    // made this way, so the caller must do any follow-up work itself.
    int SetCurSel(int nSelect) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(nSelect))); }
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex))); }
    DWORD_PTR GetItemData(int nIndex) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(nIndex))); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData) {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
    }
    int FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
        return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind)));
    }
    // Matches the beginning of an item, as a search does, and also puts the item found into the
    // edit field.
    int SelectString(int nStartAfter, LPCSTR lpszString) {
        return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszString)));
    }
    void LimitText(int nMaxChars) { SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(nMaxChars)); }
    void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, bShowIt); }
};

class AFX_EXPORT CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    // Answers the icon shown before, or null, so the caller can destroy it if it owns it.
    HICON SetIcon(HICON hIcon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(hIcon))); }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
};

class AFX_EXPORT CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    // SB_CTL says that the handle is the scroll bar control itself and not a window with a bar on
    // its edge.
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
    void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, lpMinPos, lpMaxPos); }
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) {
        ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
    }
    // Fill in cbSize and fMask first. The result is the scroll position, despite the BOOL type, so
    // 0 does not mean failure.
    BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) {
        return ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw);
    }
    // cbSize and fMask must be set before the call, as they tell Windows which members to fill.
    BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo) const { return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo); }
};
