// The dock tool bar: buttons inserted one by one, each with its own image,
// label and tip, and storages parallel to the control's buttons that tell
// where each came from (one entry per command button, none for separators).
#include "uikit_internal.h"

#include <uikit/docktoolbar.h>

#include <platform/locale.h>

#include <cstring>

using uikit::Frame;
using uikit::State;

namespace {

// Keeps a Windows tool bar control and three lists, m_buttonInfos, m_labels and m_tips, in step.
// The lists have no slot for separators, so CalcInsertIndex turns a control position into a list
// index, and lookups go from command id to position to index. The InsertButton overloads all end
// in InsertTextButton, the id-based ones by way of PresetInfo, which makes the info entry ahead.
// Replacing or editing a button means removing it and inserting it again at its old position.
// RecalcToolRect rebuilds the tip rectangles from the control's present layout.
constexpr DWORD kBarStyle = 0x50002822;  // child, visible, top, bottom border, fly-by, fixed size
// In pixels; AdjustButtonText cuts a label that would be wider.
constexpr int kLabelWidth = 80;
constexpr int kTipOffset = 5;

}  // namespace

BEGIN_MESSAGE_MAP(CTVToolTipCtrl, CToolTipCtrl)
    ON_WM_ENABLE()
END_MESSAGE_MAP()

void CTVToolTipCtrl::OnEnable(BOOL bEnable) {
    Default();
    // Posted, not sent, so the tips are switched on only after the enable message has been dealt
    // with.
    if (bEnable) PostMessage(TTM_ACTIVATE, TRUE, 0);
}

// Copies the bitmap handle, not the bitmap: both objects then refer to one GDI object, which may
// be deleted only once.
CTVButtonInfo::CTVButtonInfo(const CTVButtonInfo& other)
    : CObject(),
      m_hBitmap(other.m_hBitmap),
      m_nBitmapID(other.m_nBitmapID),
      m_nLabelID(other.m_nLabelID),
      m_nTipID(other.m_nTipID),
      m_strBitmapFile(other.m_strBitmapFile),
      m_hResModule(other.m_hResModule) {}

BEGIN_MESSAGE_MAP(CTVDockToolBar, CToolBar)
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_LBUTTONUP()
    ON_WM_DESTROY()
    ON_WM_MOUSEMOVE()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CTVDockToolBar::CTVDockToolBar() { m_buttonInfos.reserve(1); }

CTVDockToolBar::~CTVDockToolBar() {
    CleanUpDefaultTB();
    // FALSE leaves the buttons to the control, which drops them with its window; the storages are
    // freed here in either case.
    CleanUpToolBar(FALSE);
}

BOOL CTVDockToolBar::Create(CWnd* pParentWnd, DWORD, UINT nID) {
    if (!CToolBar::Create(pParentWnd, kBarStyle, nID)) return FALSE;
    // TTS_ALWAYSTIP shows the tips even while the owner window is inactive.
    if (!m_toolTip.Create(this, TTS_ALWAYSTIP)) return FALSE;
    SendMessage(TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(m_toolTip.m_hWnd), 0);
    CSize size = GetSize();
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(size.cx, size.cy));
    // A bar made while the library has no frame yet offers its own parent for that role.
    if (Frame() == nullptr) uikit::BindFrame(dynamic_cast<CFrameWnd*>(pParentWnd), FALSE);
    return TRUE;
}

// FALSE keeps MFC from greying buttons whose command has no handler, whatever the caller asked
// for.
void CTVDockToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL) { CToolBar::OnUpdateCmdUI(pTarget, FALSE); }

CSize CTVDockToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) { return CToolBar::CalcFixedLayout(bStretch, bHorz); }

// Default passes the message straight to the window procedure, past the handlers of the MFC base
// classes.
void CTVDockToolBar::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CTVDockToolBar::OnLButtonUp(UINT nFlags, CPoint point) { CControlBar::OnLButtonUp(nFlags, point); }
void CTVDockToolBar::OnClose() { Default(); }

void CTVDockToolBar::OnDestroy() {
    // A rebuild takes the window down with nothing in it: that is no
    // state worth keeping.
    if (!m_bRebuilding) SaveCurrentTB(nullptr);
    // Comes after the saving, which needs a window that still has its buttons.
    CControlBar::OnDestroy();
}

void CTVDockToolBar::OnMouseMove(UINT nFlags, CPoint point) {
    HWND hFocus = ::GetFocus();
    // IsChild asks whether the bar lies inside the focus window, for instance when a frame around
    // it has the focus. The tip is then raised above its siblings.
    if (hFocus != nullptr && hFocus != m_hWnd && ::IsChild(hFocus, m_hWnd)) ToolTipOnTop();
    CToolBar::OnMouseMove(nFlags, point);
}

void CTVDockToolBar::ToolTipOnTop() {
    if (m_toolTip.m_hWnd != nullptr)
        ::SetWindowPos(m_toolTip.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Gives 0 without a window, so loops over the buttons simply do not run.
int CTVDockToolBar::GetCount() const { return m_hWnd != nullptr ? static_cast<int>(SendMessage(TB_BUTTONCOUNT)) : 0; }

int CTVDockToolBar::CalcInsertIndex(int nPos) const {
    // Counts the command buttons in front of nPos. This is the list index of a command button at
    // nPos and also the slot for one about to be inserted there. For [A | B], position 2 gives 1;
    // position 3, -1 or anything past the end gives 2.
    int count = GetCount();
    if (nPos < 0 || nPos > count) nPos = count;
    int n = 0;
    for (int i = 0; i < nPos; ++i) {
        TBBUTTON b{};
        if (SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)) && b.idCommand != 0) ++n;
    }
    return n;
}

void CTVDockToolBar::RecalcParentLayout() {
    CWnd* pParent = GetParent();
    // A dock bar places its bars when it changes size only: a bar that
    // grew or shrank within it is placed again here.
    if (auto* pDock = dynamic_cast<CDockBar*>(pParent)) pDock->LayoutBars();
    // The nearest frame is the one laid out; for a floating bar that is its mini frame, not the
    // main window.
    for (CWnd* p = pParent; p != nullptr; p = p->GetParent())
        if (auto* pFrame = dynamic_cast<CFrameWnd*>(p)) {
            pFrame->RecalcLayout();
            return;
        }
}

void CTVDockToolBar::ActivateTips() {
    if (m_toolTip.m_hWnd != nullptr) m_toolTip.Activate(TRUE);
}

// --- insertion

// The id-based insertions: the texts from the module's strings (the tip
// from the command's own string without a tip id) and the button's entry
// made ahead with its string ids, for the text-based insertion to complete.
void CTVDockToolBar::PresetInfo(UINT nID, UINT nLabelID, UINT nTipID, HINSTANCE hModule, int nIndex,
                                CString& strLabel, CString& strTip) {
    // Separators have no entry in the lists, so nothing may be preset for them.
    if (nID == 0) return;
    HINSTANCE hOld = AfxGetResourceHandle();
    // LoadString reads from the current resource module, hence the switch. A null module leaves
    // the current one in use.
    if (hModule != nullptr) AfxSetResourceHandle(hModule);
    if (nLabelID != 0) strLabel.LoadString(nLabelID);
    strTip.LoadString(nTipID != 0 ? nTipID : nID);
    AfxSetResourceHandle(hOld);
    auto* pInfo = new CTVButtonInfo;
    pInfo->m_nLabelID = nLabelID;
    pInfo->m_nTipID = nTipID;
    // InsertTextButton works out the same slot from the same position and looks for the entry
    // there, so the control must not change between the two calls.
    int s = CalcInsertIndex(nIndex);
    m_buttonInfos.insert(m_buttonInfos.begin() + s, pInfo);
    // Tells InsertTextButton to complete this entry instead of making a second one. It clears the
    // flag on each path that a command button can take.
    m_bInfoPreset = TRUE;
}

int CTVDockToolBar::InsertButton(UINT nID, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hModule,
                                 DWORD dwState, LPCSTR lpszFile, int nIndex) {
    TBBUTTON b{};
    b.idCommand = static_cast<int>(nID);
    b.fsState = static_cast<BYTE>(dwState & 0xFF);
    b.fsStyle = TBSTYLE_BUTTON;
    CString strLabel, strTip;
    PresetInfo(nID, nLabelID, nTipID, hModule, nIndex, strLabel, strTip);
    // TRUE says the structure was built here, so InsertTextButton may set its style, also turning
    // it into a separator when the id is 0.
    return InsertTextButton(b, TRUE, nBitmapID, strLabel, strTip, hModule, lpszFile, nIndex);
}

int CTVDockToolBar::InsertButton(TBBUTTON button, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hModule,
                                 LPCSTR lpszFile, int nIndex) {
    CString strLabel, strTip;
    PresetInfo(static_cast<UINT>(button.idCommand), nLabelID, nTipID, hModule, nIndex, strLabel, strTip);
    // FALSE keeps the caller's style and state; for a command button only the image and string
    // indexes are overwritten.
    return InsertTextButton(button, FALSE, nBitmapID, strLabel, strTip, hModule, lpszFile, nIndex);
}

int CTVDockToolBar::InsertButton(UINT nID, UINT nBitmapID, CString strLabel, CString strTip, HINSTANCE hModule,
                                 DWORD dwState, LPCSTR lpszFile, int nIndex) {
    TBBUTTON b{};
    b.idCommand = static_cast<int>(nID);
    b.fsState = static_cast<BYTE>(dwState & 0xFF);
    b.fsStyle = TBSTYLE_BUTTON;
    return InsertTextButton(b, TRUE, nBitmapID, strLabel, strTip, hModule, lpszFile, nIndex);
}

int CTVDockToolBar::InsertButton(TBBUTTON button, UINT nBitmapID, CString strLabel, CString strTip,
                                 HINSTANCE hModule, LPCSTR lpszFile, int nIndex) {
    return InsertTextButton(button, FALSE, nBitmapID, strLabel, strTip, hModule, lpszFile, nIndex);
}

int CTVDockToolBar::InsertTextButton(TBBUTTON button, BOOL bBuilt, UINT nBitmapID, const CString& strLabel,
                                     const CString& strTip, HINSTANCE hModule, LPCSTR lpszFile, int nIndex) {
    if (m_hWnd == nullptr) {
        // Without a window the count is 0, so PresetInfo put its entry at the front. It is taken
        // out again, or the lists would hold an entry for a button that was never inserted.
        if (m_bInfoPreset && !m_buttonInfos.empty()) {
            delete m_buttonInfos.front();
            m_buttonInfos.erase(m_buttonInfos.begin());
        }
        m_bInfoPreset = FALSE;
        return 0;
    }
    if (nIndex < 0 || nIndex > GetCount()) nIndex = GetCount();
    int s = CalcInsertIndex(nIndex);
    if (button.idCommand == 0) {
        TBBUTTON sep = button;
        // The InsertButton overloads fill in the plain button style even for id 0, so a separator
        // gets a fresh structure here.
        if (bBuilt) {
            sep = TBBUTTON{};
            sep.fsState = TBSTATE_ENABLED;
            sep.fsStyle = TBSTYLE_SEP;
        }
        LRESULT r = SendMessage(TB_INSERTBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&sep));
        RecalcParentLayout();
        ActivateTips();
        // A one-time request set by the caller before an insertion; it is cleared once served.
        if (m_bRepaint) {
            Invalidate(FALSE);
            UpdateWindow();
            RecalcToolRect();
            m_bRepaint = FALSE;
        }
        return static_cast<int>(r);
    }
    // A file name takes precedence over the bitmap id. With neither, a command button is refused.
    BOOL bFile = lpszFile != nullptr && *lpszFile != 0;
    if (!bFile && nBitmapID == 0) {
        // Refused: a preset entry of an id-based insertion goes again.
        if (m_bInfoPreset && s < static_cast<int>(m_buttonInfos.size())) {
            delete m_buttonInfos[static_cast<size_t>(s)];
            m_buttonInfos.erase(m_buttonInfos.begin() + s);
        }
        m_bInfoPreset = FALSE;
        return 0;
    }
    CTVButtonInfo* pInfo = nullptr;
    // A preset entry already stands at s and carries the string ids; the text-based overloads get
    // a new entry here.
    if (m_bInfoPreset && s < static_cast<int>(m_buttonInfos.size())) {
        pInfo = m_buttonInfos[static_cast<size_t>(s)];
    } else {
        pInfo = new CTVButtonInfo;
        m_buttonInfos.insert(m_buttonInfos.begin() + s, pInfo);
    }
    m_bInfoPreset = FALSE;
    pInfo->m_nBitmapID = nBitmapID;
    pInfo->m_hResModule = hModule;
    pInfo->m_strBitmapFile = bFile ? lpszFile : "";

    HINSTANCE hOld = AfxGetResourceHandle();
    // AddBitmap loads from the current resource module, so the switch has to last until the image
    // is added. The old module is put back before returning.
    if (hModule != nullptr) AfxSetResourceHandle(hModule);
    CSize size = GetSize();
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(size.cx, size.cy));
    // The entry at s must exist by now, since AddBitmap stores the bitmap handle in it.
    int image = bFile ? AddBitmap(s, lpszFile) : AddBitmap(s, nBitmapID);
    m_labels.InsertAt(s, strLabel);
    INT_PTR iString = 0;
    if (m_bSmartButtons) {
        char buf[262] = {};
        // Cut to 259 characters, which leaves room for two zero bytes in the 262-byte buffer even
        // at full length.
        std::snprintf(buf, 260, "%s", static_cast<LPCSTR>(strLabel));
        AdjustButtonText(buf);
        // TB_ADDSTRING expects a list ended by two zeros, but AdjustButtonText writes only one at
        // the cut. "Open file" cut after "Open" leaves "file" behind the zero; clearing byte 5
        // ends the list there.
        buf[std::strlen(buf) + 1] = 0;
        iString = SendMessage(TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(buf));
    }
    TBBUTTON b = button;
    b.iBitmap = image;
    b.iString = iString;
    if (bBuilt) b.fsStyle = TBSTYLE_BUTTON;
    SendMessage(TB_INSERTBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&b));
    m_tips.InsertAt(s, strTip);
    RecalcParentLayout();
    ActivateTips();
    if (m_bRepaint) {
        Invalidate(FALSE);
        UpdateWindow();
        m_bRepaint = FALSE;
    }
    // Has to follow both the insertion into the control and the one into m_tips, because it pairs
    // the two by order.
    RecalcToolRect();
    AfxSetResourceHandle(hOld);
    return 1;
}

int CTVDockToolBar::AddBitmap(int nInfo, UINT nBitmapID) {
    // An index without an entry gives -1, as there would be nowhere to keep the handle.
    if (nInfo < 0 || nInfo >= static_cast<int>(m_buttonInfos.size())) return -1;
    HINSTANCE hRes = AfxGetResourceHandle();
    HBITMAP hBitmap = ::LoadBitmapA(hRes, MAKEINTRESOURCE(nBitmapID & 0xFFFF));
    CTVButtonInfo* pInfo = m_buttonInfos[static_cast<size_t>(nInfo)];
    // The entry holds one bitmap; an earlier one is deleted before its handle is overwritten.
    if (pInfo->m_hBitmap != nullptr) ::DeleteObject(pInfo->m_hBitmap);
    pInfo->m_hBitmap = hBitmap;
    TBADDBITMAP ab{};
    // With an instance given, the control loads the resource by id itself. The message returns the
    // index of the new image, which becomes the button's iBitmap.
    ab.hInst = hRes;
    ab.nID = nBitmapID & 0xFFFF;
    return static_cast<int>(SendMessage(TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&ab)));
}

int CTVDockToolBar::AddBitmap(int nInfo, LPCSTR lpszFile) {
    if (lpszFile == nullptr || *lpszFile == 0) return -1;
    if (nInfo < 0 || nInfo >= static_cast<int>(m_buttonInfos.size())) return -1;
    HDC hDC = ::GetDC(m_hWnd);
    HBITMAP hBitmap = ReadBMPFile(hDC, lpszFile);
    // Stays -1 when the file yields no bitmap.
    int image = -1;
    if (hBitmap != nullptr) {
        CTVButtonInfo* pInfo = m_buttonInfos[static_cast<size_t>(nInfo)];
        if (pInfo->m_hBitmap != nullptr) ::DeleteObject(pInfo->m_hBitmap);
        pInfo->m_hBitmap = hBitmap;
        TBADDBITMAP ab{};
        // A null instance means that nID is a bitmap handle and not a resource id. The handle
        // stays in the entry until the button is removed or the storages are cleaned up.
        ab.hInst = nullptr;
        ab.nID = reinterpret_cast<UINT_PTR>(hBitmap);
        image = static_cast<int>(SendMessage(TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&ab)));
    }
    ::ReleaseDC(m_hWnd, hDC);
    return image;
}

void CTVDockToolBar::AdjustButtonText(LPSTR lpszText) {
    if (lpszText == nullptr || m_hWnd == nullptr) return;
    HDC hDC = ::GetDC(m_hWnd);
    HGDIOBJ hOld = ::SelectObject(hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    size_t len = std::strlen(lpszText);
    size_t i = 0;
    // Measures ever longer beginnings of the text and ends it in front of the first character that
    // goes over the limit. If each character were 9 pixels wide, 8 would give 72 and 9 would give
    // 81, so the label keeps 8.
    while (i < len) {
        // A double-byte character is measured and cut as one.
        size_t step = (::IsDBCSLeadByte(static_cast<BYTE>(lpszText[i])) && i + 1 < len) ? 2 : 1;
        SIZE sz{};
        ::GetTextExtentPoint32A(hDC, lpszText, static_cast<int>(i + step), &sz);
        if (sz.cx > kLabelWidth) {
            lpszText[i] = 0;
            break;
        }
        i += step;
    }
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(m_hWnd, hDC);
}

// --- removal, replacement, lookup

int CTVDockToolBar::RemoveAt(int nPos, BOOL) {
    TBBUTTON b{};
    if (m_hWnd == nullptr || !SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(&b)))
        return 0;
    // A separator has nothing in the lists; counting one here would remove the data of the next
    // command button.
    if (b.idCommand != 0) {
        int s = CalcInsertIndex(nPos);
        // Each list is checked on its own, so a shorter one is left alone.
        if (s < static_cast<int>(m_buttonInfos.size())) {
            CTVButtonInfo* pInfo = m_buttonInfos[static_cast<size_t>(s)];
            if (pInfo->m_hBitmap != nullptr) ::DeleteObject(pInfo->m_hBitmap);
            delete pInfo;
            m_buttonInfos.erase(m_buttonInfos.begin() + s);
        }
        if (s < m_labels.GetSize()) m_labels.RemoveAt(s);
        if (s < m_tips.GetSize()) m_tips.RemoveAt(s);
    }
    int r = static_cast<int>(SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(nPos), 0));
    RecalcParentLayout();
    // The buttons behind the removed one have moved, so their tip rectangles are set again.
    RecalcToolRect();
    ActivateTips();
    return r;
}

int CTVDockToolBar::Remove(UINT nID, BOOL bUnused) {
    // Removes the first match only. An id of 0 matches the first separator.
    int n = GetCount();
    for (int i = 0; i < n; ++i) {
        TBBUTTON b{};
        if (SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)) &&
            static_cast<UINT>(b.idCommand) == nID)
            return RemoveAt(i, bUnused);
    }
    return 0;
}

int CTVDockToolBar::Replace(UINT nOldID, UINT nID, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hModule,
                            DWORD dwState, LPCSTR lpszFile, int) {
    if (m_hWnd == nullptr) return 0;
    // The control answers -1 for a command that is not on the bar.
    int pos = static_cast<int>(SendMessage(TB_COMMANDTOINDEX, nOldID, 0));
    if (pos < 0) return 0;
    return ReplaceAt(pos, nID, nBitmapID, nLabelID, nTipID, hModule, dwState, lpszFile);
}

int CTVDockToolBar::ReplaceAt(int nPos, UINT nID, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hModule,
                              DWORD dwState, LPCSTR lpszFile, int) {
    // The next button moves into nPos, so inserting there restores the order: [A B C] with
    // position 1 replaced goes through [A C] to [A X C]. After removing the last button, nPos
    // equals the count and the insertion appends.
    if (!RemoveAt(nPos)) return 0;
    m_bRepaint = TRUE;
    return InsertButton(nID, nBitmapID, nLabelID, nTipID, hModule, dwState, lpszFile, nPos);
}

BOOL CTVDockToolBar::GetButtonInfo(UINT nID, CString& strLabel, CString& strTip, UINT& nBitmapID,
                                   HINSTANCE& hModule, CString& strFile) {
    if (nID == 0 || m_hWnd == nullptr) return FALSE;
    int pos = static_cast<int>(SendMessage(TB_COMMANDTOINDEX, nID, 0));
    if (pos < 0) return FALSE;
    int s = CalcInsertIndex(pos);
    // Checked before any output is written, so the caller's variables keep their values when the
    // result is FALSE.
    if (s >= static_cast<int>(m_buttonInfos.size()) || s >= m_labels.GetSize() || s >= m_tips.GetSize()) return FALSE;
    const CTVButtonInfo* pInfo = m_buttonInfos[static_cast<size_t>(s)];
    strLabel = m_labels[s];
    strTip = m_tips[s];
    nBitmapID = pInfo->m_nBitmapID;
    hModule = pInfo->m_hResModule;
    strFile = pInfo->m_strBitmapFile;
    return TRUE;
}

BOOL CTVDockToolBar::GetButtonInfo(UINT nID, UINT& nLabelID, UINT& nTipID, UINT& nBitmapID, HINSTANCE& hModule,
                                   CString& strFile) {
    CString strLabel, strTip;
    if (!GetButtonInfo(nID, strLabel, strTip, nBitmapID, hModule, strFile)) return FALSE;
    // The text version has just succeeded for this id, so the position exists and the index lies
    // within the list.
    int s = CalcInsertIndex(static_cast<int>(SendMessage(TB_COMMANDTOINDEX, nID, 0)));
    nLabelID = m_buttonInfos[static_cast<size_t>(s)]->m_nLabelID;
    nTipID = m_buttonInfos[static_cast<size_t>(s)]->m_nTipID;
    return TRUE;
}

BOOL CTVDockToolBar::GetButtonInfo(UINT nID, CString& strFile) {
    CString strLabel, strTip;
    UINT nBitmapID = 0;
    HINSTANCE hModule = nullptr;
    return GetButtonInfo(nID, strLabel, strTip, nBitmapID, hModule, strFile);
}

void CTVDockToolBar::SetButtonInfo(UINT nID, UINT nBitmapID, CString strLabel, CString strTip, HINSTANCE hModule,
                                   LPCSTR lpszFile) {
    CString strOldLabel, strOldTip, strFile;
    UINT nOldBitmap = 0;
    HINSTANCE hOldModule = nullptr;
    // The old values are fetched before RemoveAt frees them. An id that is not on the bar changes
    // nothing.
    if (!GetButtonInfo(nID, strOldLabel, strOldTip, nOldBitmap, hOldModule, strFile)) return;
    int pos = static_cast<int>(SendMessage(TB_COMMANDTOINDEX, nID, 0));
    LRESULT st = SendMessage(TB_GETSTATE, nID, 0);
    // Only a failed query falls back to enabled; a state of 0 is kept.
    DWORD dwState = st < 0 ? TBSTATE_ENABLED : static_cast<DWORD>(st);
    BOOL bLast = pos == GetCount() - 1;
    CString strNewFile = lpszFile ? lpszFile : "";
    RemoveAt(pos);
    // A bitmap id of 0 or a null module keeps the old value, whereas label, tip and file are
    // replaced as given, a null file becoming none. The string ids of the old entry are not
    // carried over.
    InsertButton(nID, nBitmapID ? nBitmapID : nOldBitmap, strLabel, strTip, hModule ? hModule : hOldModule, dwState,
                 strNewFile, bLast ? -1 : pos);
}

void CTVDockToolBar::SetButtonInfo(UINT nID, LPCSTR lpszFile) {
    CString strLabel, strTip, strFile;
    UINT nBitmap = 0;
    HINSTANCE hModule = nullptr;
    if (!GetButtonInfo(nID, strLabel, strTip, nBitmap, hModule, strFile)) return;
    SetButtonInfo(nID, nBitmap, strLabel, strTip, hModule, lpszFile);
}

void CTVDockToolBar::SetButtonInfo(UINT nID, UINT nBitmapID, HINSTANCE hModule) {
    CString strLabel, strTip, strFile;
    UINT nBitmap = 0;
    HINSTANCE hOldModule = nullptr;
    if (!GetButtonInfo(nID, strLabel, strTip, nBitmap, hOldModule, strFile)) return;
    // The file name is handed on because a null here would drop it.
    SetButtonInfo(nID, nBitmapID, strLabel, strTip, hModule, strFile.IsEmpty() ? nullptr : static_cast<LPCSTR>(strFile));
}

BOOL CTVDockToolBar::ButtonExist(UINT nID) {
    // An id of 0 is what separators carry, so it never counts as an existing button.
    if (nID == 0 || m_hWnd == nullptr) return FALSE;
    return SendMessage(TB_COMMANDTOINDEX, nID, 0) >= 0;
}

void CTVDockToolBar::EnableButton(UINT nID, BOOL bEnable) { SendMessage(TB_ENABLEBUTTON, nID, MAKELONG(bEnable, 0)); }

// --- tips and storages

void CTVDockToolBar::RecalcToolRect() {
    if (m_hWnd == nullptr || m_toolTip.m_hWnd == nullptr) return;
    int n = GetCount();
    // First takes out the tools of the buttons now on the bar, so that adding them below does not
    // register an id twice.
    for (int i = 0; i < n; ++i) {
        TBBUTTON b{};
        if (SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)))
            m_toolTip.DelTool(this, static_cast<UINT_PTR>(b.idCommand));
    }
    // Counts command buttons only and so runs along m_tips. In [A | B], B is at position 2 but
    // takes tip 1.
    int s = 0;
    for (int i = 0; i < n; ++i) {
        TBBUTTON b{};
        if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)) || b.idCommand == 0)
            continue;
        CRect rc;
        SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc));
        rc.OffsetRect(0, kTipOffset);
        // A button without a stored tip gets an empty text.
        CString strTip = s < m_tips.GetSize() ? m_tips[s] : CString();
        m_toolTip.AddTool(this, strTip, &rc, static_cast<UINT_PTR>(b.idCommand));
        ++s;
    }
}

void CTVDockToolBar::CleanUpToolBar(BOOL bDeleteButtons) {
    if (m_hWnd != nullptr) {
        int n = GetCount();
        if (m_toolTip.m_hWnd != nullptr)
            for (int i = 0; i < n; ++i) {
                TBBUTTON b{};
                if (SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)))
                    m_toolTip.DelTool(this, static_cast<UINT_PTR>(b.idCommand));
            }
        if (bDeleteButtons)
            while (GetCount() > 0 && SendMessage(TB_DELETEBUTTON, 0, 0)) {
            }
    }
    m_labels.RemoveAll();
    m_tips.RemoveAll();
    // The entries are raw pointers, so each bitmap and each object is freed before the list is
    // cleared. This happens without a window too.
    for (CTVButtonInfo* p : m_buttonInfos) {
        if (p->m_hBitmap != nullptr) ::DeleteObject(p->m_hBitmap);
        delete p;
    }
    m_buttonInfos.clear();
}

void CTVDockToolBar::CopyStorages(CButtonInfoArray& infos, CStringArray& labels, CStringArray& tips) {
    // The labels set the number of entries copied; a missing tip or info is filled with an empty
    // one, so the three results gain equal lengths. Entries already in the targets end up behind
    // the copies.
    for (INT_PTR i = 0; i < m_labels.GetSize(); ++i) {
        labels.InsertAt(i, m_labels[i]);
        tips.InsertAt(i, i < m_tips.GetSize() ? m_tips[i] : CString());
        // The caller owns the new objects, but the bitmap handles in them are the same ones this
        // bar holds.
        CTVButtonInfo* pCopy = i < static_cast<INT_PTR>(m_buttonInfos.size())
                                   ? new CTVButtonInfo(*m_buttonInfos[static_cast<size_t>(i)])
                                   : new CTVButtonInfo;
        infos.insert(infos.begin() + i, pCopy);
    }
}
