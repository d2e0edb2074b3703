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
    // One entry per logged call, in order of arrival. The test compares the whole list, so a
    // missing, extra or misplaced message fails it.
    std::vector<std::string> m_log;
    HCURSOR m_hDragIcon = nullptr;

    void Log(const char* fmt, ...) {
        char buf[256];
        va_list args;
        va_start(args, fmt);
        // Cuts off text that does not fit in 256 bytes, including the terminating null.
        vsnprintf(buf, sizeof buf, fmt, args);
        va_end(args);
        m_log.push_back(buf);
    }
    void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hMenu) {
        // The handle's value differs from run to run, so only whether there is one is logged.
        Log("menuselect %u %#x %d", nItemID, nFlags, hMenu != nullptr);
    }
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
        Log("activate %u %d %d", nState, pWndOther != nullptr, bMinimized);
    }
    // zDelta has to be signed: a wheel turned towards the user sends -120, which would read as
    // 65416 if unsigned. The TRUE returned here is the 1 that the sender gets.
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
        Log("wheel %u %d %ld,%ld", nFlags, zDelta, static_cast<long>(pt.x), static_cast<long>(pt.y));
        return TRUE;
    }
    void OnContextMenu(CWnd* pWnd, CPoint pos) {
        // Comparing with this shows that the window handle in wParam was turned back into the
        // object that owns it.
        Log("context %d %ld,%ld", pWnd == this, static_cast<long>(pos.x), static_cast<long>(pos.y));
    }
    HCURSOR OnQueryDragIcon() { return m_hDragIcon; }
    void OnChangeCbChain(HWND hWndRemove, HWND hWndAfter) {
        Log("cbchain %p %p", static_cast<void*>(hWndRemove), static_cast<void*>(hWndAfter));
    }
    // Only negative x is answered here; other points keep the base class's result.
    LRESULT OnNcHitTest(CPoint point) { return point.x < 0 ? HTCAPTION : CWnd::OnNcHitTest(point); }
    BOOL OnQueryEndSession() {
        Log("queryend");
        return FALSE;
    }
    void OnEndSession(BOOL bEnding) { Log("endsession %d", bEnding); }
    void OnSysColorChange() { Log("syscolor"); }
    BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCds) {
        // Logs 1 when there is no sender. The data is printed as a string, so it has to end with a
        // null.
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
    // Created without WS_VISIBLE, since showing the window could add activation entries to the
    // log.
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "Log", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr));
    HMENU hMenu = CreatePopupMenu();
    // A closed menu reports 0xFFFF flags: the full unsigned value arrives.
    wnd.SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    wnd.SendMessage(WM_MENUSELECT, MAKEWPARAM(57664, MF_POPUP), reinterpret_cast<LPARAM>(hMenu));
    // WA_CLICKACTIVE is 2 and the high word carries the minimized flag, which gives "activate 2 1
    // 1" with the window as the other one.
    wnd.SendMessage(WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 1), reinterpret_cast<LPARAM>(wnd.m_hWnd));
    wnd.SendMessage(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    // The wheel delta travels in the high word, beside the key flags in the low one; MK_CONTROL is
    // logged as 8.
    EXPECT_EQ(wnd.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-120)), MAKELPARAM(30, 40)), 1);
    wnd.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd.m_hWnd),
                    MAKELPARAM(static_cast<WORD>(-5), static_cast<WORD>(-7)));
    wnd.SendMessage(WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(wnd.m_hWnd), 0);
    EXPECT_EQ(wnd.SendMessage(WM_QUERYENDSESSION), FALSE);
    wnd.SendMessage(WM_ENDSESSION, TRUE);
    wnd.SendMessage(WM_SYSCOLORCHANGE);
    // The size of 6 covers the five letters and the null that the handler relies on.
    COPYDATASTRUCT cds{42, 6, const_cast<char*>("hello")};
    EXPECT_EQ(wnd.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), TRUE);
    wnd.SendMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("intl"));

    char cbchain[64];
    // Built at run time with the handler's own format, because both the handle and the way %p
    // prints it can vary.
    snprintf(cbchain, sizeof cbchain, "cbchain %p %p", static_cast<void*>(wnd.m_hWnd), static_cast<void*>(nullptr));
    EXPECT_EQ(wnd.m_log, (std::vector<std::string>{"menuselect 0 0xffff 0", "menuselect 57664 0x10 1",
                                                   "activate 2 1 1", "activate 0 0 0", "wheel 8 -120 30,40",
                                                   "context 1 -5,-7", cbchain, "queryend", "endsession 1",
                                                   "syscolor", "copydata 1 42 hello", "setting 0 intl"}));

    wnd.m_hDragIcon = LoadCursorA(nullptr, IDC_CROSS);
    // This handler and the hit test write no log entry, so they are checked through their results,
    // after the log has been compared.
    EXPECT_EQ(wnd.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(wnd.m_hDragIcon));
    // The coordinates are signed 16-bit values: -1 has to arrive as -1 for the caption branch, not
    // as 65535.
    EXPECT_EQ(wnd.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(-1), 0)), HTCAPTION);
    DestroyMenu(hMenu);
    wnd.DestroyWindow();
}

}  // namespace

namespace {

TEST(WindowWrappers, MenusDCsAndChildTextAsTheWindowHasThem) {
    platform::testing::Driver drive;
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "Wrapped", WS_OVERLAPPEDWINDOW | WS_SYSMENU, 0, 0, 200, 100,
                             nullptr, nullptr));
    EXPECT_EQ(wnd.GetMenu(), nullptr);
    CMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    bar.AppendMenu(MF_STRING, 100, "&File");
    ASSERT_TRUE(wnd.SetMenu(&bar));
    ASSERT_NE(wnd.GetMenu(), nullptr);
    // Compares the handles and not the objects, as GetMenu returns a wrapper looked up from the
    // handle.
    EXPECT_EQ(wnd.GetMenu()->m_hMenu, bar.m_hMenu);
    // FALSE asks for the window's system menu; TRUE would reset it to the default one.
    CMenu* pSys = wnd.GetSystemMenu(FALSE);
    ASSERT_NE(pSys, nullptr);
    EXPECT_EQ(pSys->m_hMenu, ::GetSystemMenu(wnd.m_hWnd, FALSE));

    CDC* pDC = wnd.GetDC();
    ASSERT_NE(pDC, nullptr);
    EXPECT_NE(pDC->m_hDC, nullptr);
    EXPECT_EQ(wnd.ReleaseDC(pDC), 1);
    EXPECT_EQ(wnd.ReleaseDC(nullptr), 0);

    CWnd edit;
    // For a child window the menu argument carries the control id, here 7.
    ASSERT_TRUE(edit.CreateEx(0, "EDIT", "typed text", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, wnd.m_hWnd,
                              reinterpret_cast<HMENU>(7)));
    // Starts with old text, so the lookup of the missing child 8 has something to clear.
    CString text("stale");
    // The result is the length: "typed text" has 10 characters.
    EXPECT_EQ(wnd.GetDlgItemText(7, text), 10);
    EXPECT_STREQ(text, "typed text");
    EXPECT_EQ(wnd.GetDlgItemText(8, text), 0);
    EXPECT_STREQ(text, "") << "no such child: no text, not the old one";
    // 0 means that no button in the range is checked; here 7 is an edit control and 8 does not
    // exist.
    EXPECT_EQ(wnd.GetCheckedRadioButton(7, 8), 0);

    WINDOWPLACEMENT wp{};
    // Windows requires the structure's length to be set before the call.
    wp.length = sizeof wp;
    ASSERT_TRUE(wnd.GetWindowPlacement(&wp));
    // The normal position covers the whole window with its frame, so it matches the 200 given at
    // creation.
    EXPECT_EQ(wp.rcNormalPosition.right - wp.rcNormalPosition.left, 200);
    // Destroying a window also destroys the menu attached to it. Detaching it first leaves the
    // menu to bar, whose destructor would otherwise deal with a dead handle.
    wnd.SetMenu(nullptr);
    wnd.DestroyWindow();
    // What idle time does in a running program.
    CWnd::DeleteTempMap();
    // pSys and the other pointers returned by the wrappers may be temporary, so they must not be
    // used after this.
    CMenu::DeleteTempMap();
    CDC::DeleteTempMap();
}

}  // namespace
