// Window messages reach message-map handlers with their parameters
// unpacked as the handlers' signatures say, and handlers' results become the
// messages' results.
#include <framework/afxwin.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CLogWnd : public CWnd {
public:
    std::vector<std::string> m_log;
    HCURSOR m_hDragIcon = nullptr;

    void Log(const char* fmt, ...) {
        char buf[256];
        va_list args;
        va_start(args, fmt);
        vsnprintf(buf, sizeof buf, fmt, args);
        va_end(args);
        m_log.push_back(buf);
    }
    void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hMenu) {
        Log("menuselect %u %#x %d", nItemID, nFlags, hMenu != nullptr);
    }
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
        Log("activate %u %d %d", nState, pWndOther != nullptr, bMinimized);
    }
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
        Log("wheel %u %d %ld,%ld", nFlags, zDelta, static_cast<long>(pt.x), static_cast<long>(pt.y));
        return TRUE;
    }
    void OnContextMenu(CWnd* pWnd, CPoint pos) {
        Log("context %d %ld,%ld", pWnd == this, static_cast<long>(pos.x), static_cast<long>(pos.y));
    }
    HCURSOR OnQueryDragIcon() { return m_hDragIcon; }
    void OnChangeCbChain(HWND hWndRemove, HWND hWndAfter) {
        Log("cbchain %p %p", static_cast<void*>(hWndRemove), static_cast<void*>(hWndAfter));
    }
    LRESULT OnNcHitTest(CPoint point) { return point.x < 0 ? HTCAPTION : CWnd::OnNcHitTest(point); }
    BOOL OnQueryEndSession() {
        Log("queryend");
        return FALSE;
    }
    void OnEndSession(BOOL bEnding) { Log("endsession %d", bEnding); }
    void OnSysColorChange() { Log("syscolor"); }
    BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCds) {
        Log("copydata %d %u %s", pWnd == nullptr, static_cast<unsigned>(pCds->dwData),
            static_cast<const char*>(pCds->lpData));
        return TRUE;
    }
    void OnSettingChange(UINT uFlags, LPCSTR lpszSection) { Log("setting %u %s", uFlags, lpszSection); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLogWnd, CWnd)
    ON_WM_MENUSELECT()
    ON_WM_ACTIVATE()
    ON_WM_MOUSEWHEEL()
    ON_WM_CONTEXTMENU()
    ON_WM_QUERYDRAGICON()
    ON_WM_CHANGECBCHAIN()
    ON_WM_NCHITTEST()
    ON_WM_QUERYENDSESSION()
    ON_WM_ENDSESSION()
    ON_WM_SYSCOLORCHANGE()
    ON_WM_COPYDATA()
    ON_WM_SETTINGCHANGE()
END_MESSAGE_MAP()

TEST(WindowMessages, HandlersGetTheirParametersUnpacked) {
    platform::testing::Driver drive;
    CLogWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "Log", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr));
    HMENU hMenu = CreatePopupMenu();
    // A closed menu reports 0xFFFF flags: the full unsigned value arrives.
    wnd.SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    wnd.SendMessage(WM_MENUSELECT, MAKEWPARAM(57664, MF_POPUP), reinterpret_cast<LPARAM>(hMenu));
    wnd.SendMessage(WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 1), reinterpret_cast<LPARAM>(wnd.m_hWnd));
    wnd.SendMessage(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    EXPECT_EQ(wnd.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-120)), MAKELPARAM(30, 40)), 1);
    wnd.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd.m_hWnd),
                    MAKELPARAM(static_cast<WORD>(-5), static_cast<WORD>(-7)));
    wnd.SendMessage(WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(wnd.m_hWnd), 0);
    EXPECT_EQ(wnd.SendMessage(WM_QUERYENDSESSION), FALSE);
    wnd.SendMessage(WM_ENDSESSION, TRUE);
    wnd.SendMessage(WM_SYSCOLORCHANGE);
    COPYDATASTRUCT cds{42, 6, const_cast<char*>("hello")};
    EXPECT_EQ(wnd.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), TRUE);
    wnd.SendMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("intl"));

    char cbchain[64];
    snprintf(cbchain, sizeof cbchain, "cbchain %p %p", static_cast<void*>(wnd.m_hWnd), static_cast<void*>(nullptr));
    EXPECT_EQ(wnd.m_log, (std::vector<std::string>{"menuselect 0 0xffff 0", "menuselect 57664 0x10 1",
                                                   "activate 2 1 1", "activate 0 0 0", "wheel 8 -120 30,40",
                                                   "context 1 -5,-7", cbchain, "queryend", "endsession 1",
                                                   "syscolor", "copydata 1 42 hello", "setting 0 intl"}));

    wnd.m_hDragIcon = LoadCursorA(nullptr, IDC_CROSS);
    EXPECT_EQ(wnd.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(wnd.m_hDragIcon));
    EXPECT_EQ(wnd.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(-1), 0)), HTCAPTION);
    DestroyMenu(hMenu);
    wnd.DestroyWindow();
}

}  // namespace
