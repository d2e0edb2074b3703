// Stand-in for the UI class library's bars and custom menu until that
// library is in the tree: the frame calls the names and arguments the
// library gives them; these do the least that lets the frame open and work.
// Drop this file (and uikit_double.cpp) when tvuikit arrives.
#pragma once

#include <framework/afxwin.h>
#include <framework/docking.h>
#include <framework/statusbar.h>

#include <vector>

struct _tagTButtonInfo {
    UINT command;
    int bitmap;
    UINT tipId;
    UINT labelId;
    UINT flags;
    const char* text;
};

class CTVCustStatusBar : public CStatusBar {
public:
    BOOL TVCreate(CWnd* parent, DWORD style, UINT id) { return Create(parent, style, id); }
    BOOL TVSetPaneText(int pane, LPCSTR text, BOOL update) { return SetPaneText(pane, text, update); }
};

class CTVDockToolBar : public CToolBar {
public:
    struct Button {
        UINT command, bitmap, tip, label;
    };
    BOOL Create(CWnd* parent, DWORD style, UINT id) { return CToolBar::Create(parent, style, id); }
    BOOL InsertButton(UINT command, int bitmap, UINT tip, UINT label, HINSTANCE instance, UINT style,
                      LPCSTR bitmapFile, int index);
    BOOL Remove(UINT command);
    BOOL Replace(UINT oldCommand, UINT newCommand, int bitmap, UINT tip, UINT label, HINSTANCE instance, UINT flags,
                 LPCSTR text, int redraw);
    void SmartButtons(BOOL on) { m_smart = on; }
    BOOL LoadCurrentTB(LPCSTR) { return TRUE; }
    void StoreDefaultTB() { m_default = m_buttons; }
    void RestoreDefaultTB();
    void SaveCurrentTB(LPCSTR) {}
    BOOL IsDockToBottom() const { return m_bottom; }
    void PosChange(RECT* rect) const { GetWindowRect(rect); }
    void SetDockInfo(UINT dockBar, const RECT*) { m_bottom = dockBar == AFX_IDW_DOCKBAR_BOTTOM; }
    void SetFloatInfo(POINT) {}
    void ToolTipOnTop() {}
    void EnableButton(UINT command, BOOL on);

    const std::vector<Button>& Buttons() const { return m_buttons; }
    BOOL m_smart = FALSE;

private:
    void Apply();
    std::vector<Button> m_buttons;
    std::vector<Button> m_default;
    BOOL m_bottom = FALSE;
};

class CTVCustDockToolBar : public CTVDockToolBar {
public:
    void SetStock(const _tagTButtonInfo* records, int count) { m_stock.assign(records, records + count); }
    const std::vector<_tagTButtonInfo>& Stock() const { return m_stock; }

private:
    std::vector<_tagTButtonInfo> m_stock;
};

// The custom menu engine: the frame's menu from the resource, unedited.
class CCustMenu {
public:
    BOOL InitCustMenu(HINSTANCE instance, CWnd* frame, UINT menuId, UINT defaultMenuId, HWND toolBar,
                      LPCSTR menuFile, UINT macroMessage, CWnd* macroTarget, int flags);
    void SetMacroQry(void*, int, UINT) {}
    BOOL HandleMacroMessage(UINT) { return FALSE; }
    void DontSaveID(UINT) {}
    void DontSavePopup(LPCSTR) {}
    void SetConstPopupName(LPCSTR) {}
    void SetDefaultID(UINT, UINT, LPCSTR, int, UINT, UINT) {}
    void SetHelpFile(LPCSTR, UINT, UINT) {}
    void InitZephlo(int, DWORD*, void*) {}
    BOOL ShowCustDialog() { return FALSE; }
    HMENU Menu() const { return m_menu; }

private:
    HMENU m_menu = nullptr;
};

void CMT_SetCfgSectionName(LPCSTR base);
void CMT_SetAppInstance(HINSTANCE instance, UINT nameId);
