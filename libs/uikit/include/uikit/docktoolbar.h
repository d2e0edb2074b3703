// Dock tool bars built button by button: each button brings its own image
// (a bitmap resource of any module, or a .bmp file), label and tip; the bar
// keeps where each came from, so that it can be rebuilt with labels, saved
// to its profile section, set back to its default and rearranged by the
// user (CTVCustDockToolBar).
#pragma once

#include <framework/afxcmn.h>
#include <framework/afxwin.h>

#include <vector>

// OnEnable is not virtual: it is reached through the message map, so it needs an entry there to
// run at all.
class AFX_EXT_CLASS CTVToolTipCtrl : public CToolTipCtrl {
public:
    // Tips come back on when a modal dialog re-enables the windows.
    void OnEnable(BOOL bEnable);
    DECLARE_MESSAGE_MAP()
};

class AFX_EXT_CLASS CTVButtonInfo : public CObject {
public:
    CTVButtonInfo() = default;
    // Written by hand, so a field added to the class is copied only if this constructor's
    // definition handles it too. Declaring it also removes the implicit default constructor, hence
    // the explicit one above.
    CTVButtonInfo(const CTVButtonInfo& other);
    ~CTVButtonInfo() override = default;
    // A plain handle: the defaulted destructor does not delete the bitmap, so code that drops a
    // record has to settle who frees it first.
    HBITMAP m_hBitmap = nullptr;
    UINT m_nBitmapID = 0;
    UINT m_nLabelID = 0;
    UINT m_nTipID = 0;
    // The other source of the image: a button has either a bitmap resource, named by m_nBitmapID
    // and m_hResModule, or this .bmp file.
    CString m_strBitmapFile;
    HINSTANCE m_hResModule = nullptr;
};

using CButtonInfoArray = std::vector<CTVButtonInfo*>;

class AFX_EXT_CLASS CTVDockToolBar : public CToolBar {
public:
    CTVDockToolBar();
    ~CTVDockToolBar() override;

    // The default id suits one bar per frame. The framework looks control bars up by id, so a
    // second bar in the same frame needs an id of its own.
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0, UINT nID = AFX_IDW_TOOLBAR);
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;

    // --- buttons
    int InsertButton(UINT nID, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hModule, DWORD dwState,
                     LPCSTR lpszFile, int nIndex);
    int InsertButton(TBBUTTON button, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hModule, LPCSTR lpszFile,
                     int nIndex);
    // Differs from the first form only in taking texts for label and tip. A literal 0 for both
    // picks the id form, since an integer conversion is preferred to building a CString.
    int InsertButton(UINT nID, UINT nBitmapID, CString strLabel, CString strTip, HINSTANCE hModule, DWORD dwState,
                     LPCSTR lpszFile, int nIndex);
    int InsertButton(TBBUTTON button, UINT nBitmapID, CString strLabel, CString strTip, HINSTANCE hModule,
                     LPCSTR lpszFile, int nIndex);
    int AddBitmap(int nInfo, UINT nBitmapID);
    // A literal 0 as second argument does not compile, because it converts equally well to an id
    // and to a null pointer. Pass 0u or a typed variable to choose.
    int AddBitmap(int nInfo, LPCSTR lpszFile);
    int Remove(UINT nID, BOOL bUnused = FALSE);
    int RemoveAt(int nPos, BOOL bUnused = FALSE);
    int Replace(UINT nOldID, UINT nID, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hModule, DWORD dwState,
                LPCSTR lpszFile, int nUnused = 0);
    int ReplaceAt(int nPos, UINT nID, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hModule, DWORD dwState,
                  LPCSTR lpszFile, int nUnused = 0);
    void SetButtonInfo(UINT nID, UINT nBitmapID, CString strLabel, CString strTip, HINSTANCE hModule,
                       LPCSTR lpszFile);
    void SetButtonInfo(UINT nID, LPCSTR lpszFile);
    void SetButtonInfo(UINT nID, UINT nBitmapID, HINSTANCE hModule);
    BOOL GetButtonInfo(UINT nID, CString& strLabel, CString& strTip, UINT& nBitmapID, HINSTANCE& hModule,
                       CString& strFile);
    // The results come back through non-const references, so the types of the caller's variables
    // choose the form: CString for the texts, UINT for the string ids.
    BOOL GetButtonInfo(UINT nID, UINT& nLabelID, UINT& nTipID, UINT& nBitmapID, HINSTANCE& hModule, CString& strFile);
    BOOL GetButtonInfo(UINT nID, CString& strFile);
    BOOL ButtonExist(UINT nID);
    int GetCount() const;
    void EnableButton(UINT nID, BOOL bEnable);
    CSize GetImageSize() const { return CSize(16, 15); }
    // Around the 16 by 15 image, 24 by 22 leaves 8 pixels of width and 7 of height. With smart
    // buttons on, 80 by 40 leaves 25 pixels of height for the label and margins. A change of image
    // size has to be matched here.
    CSize GetSize() const { return m_bSmartButtons ? CSize(80, 40) : CSize(24, 22); }
    void CleanUpToolBar(BOOL bDeleteButtons);
    void CopyStorages(CButtonInfoArray& infos, CStringArray& labels, CStringArray& tips);
    // Virtual, so a derived bar can replace the way a button's file becomes a bitmap.
    virtual HBITMAP ReadBMPFile(HDC hDC, LPCSTR lpszPath);
    void RecalcToolRect();
    void ToolTipOnTop();

    // --- profile and default
    void SaveCurrentTB(LPCSTR lpszFile = nullptr);
    void LoadCurrentTB(LPCSTR lpszFile = nullptr);
    void StoreDefaultTB();
    void RestoreDefaultTB();
    void ModifyDefaultTB(UINT nOldID, UINT nNewID, HINSTANCE hModule, UINT nBitmapID, UINT nLabelID, UINT nTipID);
    // As with AddBitmap, literal zeros for label and tip are ambiguous between ids and texts;
    // nullptr selects this form.
    void ModifyDefaultTB(UINT nOldID, UINT nNewID, HINSTANCE hModule, UINT nBitmapID, LPCSTR lpszLabel,
                         LPCSTR lpszTip);
    void CleanUpDefaultTB();

    // --- layout and docking
    void SmartButtons(BOOL bOn);
    void EnableWrapping(BOOL bOn);
    void Resize();
    void SetDockInfo(UINT nDockBarID, RECT rect);
    // A null rectangle is ignored and the dock information stays as it was.
    void SetDockInfo(UINT nDockBarID, const RECT* pRect) {
        if (pRect != nullptr) SetDockInfo(nDockBarID, *pRect);
    }
    void SetFloatInfo(POINT pt);
    UINT GetDockPosition();
    BOOL IsDockToBottom();
    BOOL IsDockToTop();
    BOOL PosChange(RECT* pRect);

    // --- message handlers
    void OnWindowPosChanging(WINDOWPOS* pPos);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnDestroy();
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnClose();

    CTVToolTipCtrl m_toolTip;
    // Holds raw pointers: erasing or clearing entries does not delete the records, so code that
    // removes one must also free it.
    CButtonInfoArray m_buttonInfos;
    CStringArray m_labels;
    CStringArray m_tips;
    BOOL m_bInfoPreset = FALSE;
    BOOL m_bSmartButtons = FALSE;
    BOOL m_bWrapping = FALSE;
    BOOL m_bRepaint = FALSE;
    // Null with a count of 0 is the starting state, before there is a default. Pointer and count
    // describe one array and must change together.
    TBBUTTON* m_pDefaultButtons = nullptr;
    int m_nDefaultButtons = 0;
    CButtonInfoArray m_defaultInfos;
    CStringArray m_defaultLabels;
    CStringArray m_defaultTips;

protected:
    int CalcInsertIndex(int nPos) const;
    // Gets no buffer length, so the caller must pass a writable, null-terminated buffer, not a
    // literal or a CString's constant text.
    void AdjustButtonText(LPSTR lpszText);
    void WrapButtons();
    void SetColumns(UINT n);
    // The record of the bar's place, from the tool-bar frame.
    void ReadBarInfo(CControlBarInfo& info);
    void WriteBarInfo(const CControlBarInfo& info);
    void RecalcParentLayout();
    void ActivateTips();
    // Label and tip are non-const references, so the texts can be handed back to the caller;
    // InsertTextButton takes them as const.
    void PresetInfo(UINT nID, UINT nLabelID, UINT nTipID, HINSTANCE hModule, int nIndex, CString& strLabel,
                    CString& strTip);
    int InsertTextButton(TBBUTTON button, BOOL bBuilt, UINT nBitmapID, const CString& strLabel,
                         const CString& strTip, HINSTANCE hModule, LPCSTR lpszFile, int nIndex);
    // While SmartButtons rebuilds the bar, its window's end saves nothing.
    BOOL m_bRebuilding = FALSE;

    DECLARE_MESSAGE_MAP()
};

// One stock button of the host.
struct AFX_EXT_CLASS _tagTButtonInfo {
    UINT nID = 0;
    UINT nBitmapID = 0;
    UINT nLabelID = 0;
    UINT nTipID = 0;
    DWORD dwFlags = 0;
    // Room for 259 characters and the terminating null. Being an array and not a pointer, it is
    // copied along with the record.
    char szText[260] = {};
};
using TBUTTONINFO = _tagTButtonInfo;

// Context-menu commands of the customisable bar.
inline constexpr UINT ID_TB_TIPS = 10001;
inline constexpr UINT ID_TB_MENUCUST = 10002;
inline constexpr UINT ID_TB_RESTORE = 10003;
inline constexpr UINT ID_TB_ADDSEP = 10004;
inline constexpr UINT ID_TB_REMOVESEP = 10005;
inline constexpr UINT ID_TB_REMOVEALLSEP = 10006;
inline constexpr UINT ID_TB_PROPERTIES = 10007;
// A further id in this run must stay below 10100, where the macro ids of custmenu.h begin
// (CUSTMENU_FIRST_MACRO).
inline constexpr UINT ID_TB_DELETE = 10008;
// Lies outside the run 10001 to 10008, so a range test over the other commands misses it.
inline constexpr UINT ID_TB_HELP = 1085;

class AFX_EXT_CLASS CTVCustDockToolBar : public CTVDockToolBar {
public:
    CTVCustDockToolBar();
    ~CTVCustDockToolBar() override;

    // The stock belongs to the class, not to one bar, so setting it affects every customisable bar
    // in the process.
    static void SetStock(const _tagTButtonInfo* pButtons, int nCount);
    static int GetStockCount();
    static _tagTButtonInfo* GetStock(int nIndex);
    // The label (or tip) of a stock record: its string, or its edited text
    // when the string id is 0.
    static CString GetStockLabel(int nIndex);
    static CString GetStockTip(int nIndex);

    int HitTest(CPoint point);
    // A nonzero result tells the framework that the command is handled and ends its routing, so
    // unknown ids should go on to the base class.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnInitMenuPopup(HMENU hPopup, UINT nIndex, BOOL bSysMenu);
    // Hides the base handler of the same name and does not override it. The derived message map is
    // searched first, so the base version runs only when called explicitly.
    void OnMouseMove(UINT nFlags, CPoint point);

    CMenu m_contextMenu;
    // -1 stands for no button, because 0 is the first button's position.
    int m_nDragIndex = -1;
    HCURSOR m_hDragCursor = nullptr;
    HCURSOR m_hCurrentCursor = nullptr;
    // Windows defines HCURSOR as HICON, so this handle can be assigned to the cursor fields
    // without a cast.
    HICON m_hNoDropCursor = nullptr;
    BOOL m_bDragging = FALSE;
    BOOL m_bDragFrameDrawn = FALSE;
    CPoint m_ptDrag;

protected:
    void LoadResources();
    void StartButtonDrag(CPoint point);
    void OnProperties();
    void ShowContextMenu(CPoint point);
    void DrawDragFrame();
    void PadWithSeparators();

    DECLARE_MESSAGE_MAP()
};
