// Windows with message maps: dispatch, commands and their update handlers,
// notifications, reflection, the handle map and the application object.
#include <framework/afxwin.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts allocations so a test can show that dispatch makes none.
namespace {
// Shared by the replaced operators below, which serve the whole program and not just one test. It
// is atomic because other threads may allocate too.
std::atomic<long> g_nAllocations{0};
}
void* operator new(std::size_t n) {
    ++g_nAllocations;
    // malloc(0) may return null, which would look like a failure, so a request for 0 bytes becomes
    // 1.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, so an array allocation is counted once.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++g_nAllocations;
    // Passes a null from malloc on to the caller, as the nothrow form must not throw.
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
// Each form of new here takes its memory from malloc, so each form of delete has to use free.
// Replacing only some of them could pair memory with the wrong allocator.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {
constexpr UINT ID_FILE_GO = 100;
constexpr UINT ID_COLOR_FIRST = 200;
constexpr UINT ID_COLOR_LAST = 209;
constexpr UINT ID_DISABLED = 300;
constexpr UINT WM_APP_PING = WM_USER + 23;
constexpr UINT ID_CHILD = 7;
// Zero until a test registers the message. The map entry refers to this variable and not to a
// fixed number, so an id assigned after the window was created is still matched.
UINT g_nRegistered = 0;
}  // namespace

class CChildWnd : public CWnd {
public:
    int m_nReflected = 0;
    BOOL m_bPassOn = FALSE;
    void OnReflectedClick() { ++m_nReflected; }
    DECLARE_MESSAGE_MAP()
};
// Only code 0x55 is reflected to the child. Code 0x66 has no entry here and so goes to the
// parent's ON_CONTROL handler.
BEGIN_MESSAGE_MAP(CChildWnd, CWnd)
    ON_CONTROL_REFLECT(0x55, OnReflectedClick)
END_MESSAGE_MAP()

class CTestWnd : public CWnd {
public:
    int m_nCreated = 0;
    int m_nGo = 0;
    UINT m_nLastColor = 0;
    int m_nPings = 0;
    int m_nRegistered = 0;
    int m_nNotified = 0;
    int m_nControl = 0;
    CSize m_size;
    BOOL m_bNcDestroyed = FALSE;
    BOOL* m_pDeleted = nullptr;

    int OnCreate(LPCREATESTRUCT lpcs) {
        ++m_nCreated;
        return CWnd::OnCreate(lpcs);
    }
    void OnSize(UINT nType, int cx, int cy) {
        m_size = CSize(cx, cy);
        CWnd::OnSize(nType, cx, cy);
    }
    void OnGo() { ++m_nGo; }
    void OnColor(UINT nID) { m_nLastColor = nID; }
    // Checks just the item whose id was chosen last, so the range behaves like a radio group.
    void OnUpdateColor(CCmdUI* pCmdUI) { pCmdUI->SetCheck(pCmdUI->m_nID == m_nLastColor); }
    void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    // Fails the test if it is ever reached: OnUpdateDisabled turns the command off, and the
    // framework asks it before running the command.
    void OnDisabled() { ADD_FAILURE() << "a disabled command ran"; }
    LRESULT OnPing(WPARAM wParam, LPARAM) {
        ++m_nPings;
        return static_cast<LRESULT>(wParam) * 2;
    }
    LRESULT OnRegistered(WPARAM, LPARAM) {
        ++m_nRegistered;
        return 1;
    }
    // The value stored through pResult becomes the result of the WM_NOTIFY message, so the sender
    // sees 42.
    void OnChildNotification(NMHDR*, LRESULT* pResult) {
        ++m_nNotified;
        *pResult = 42;
    }
    void OnChildControl() { ++m_nControl; }
    // Does not delete the object, because most tests hold it as a local or a fixture member. The
    // one on the heap, in CTestApp, is deleted by ExitInstance.
    void PostNcDestroy() override {
        if (m_pDeleted) *m_pDeleted = TRUE;
        m_bNcDestroyed = TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_COMMAND(ID_FILE_GO, OnGo)
    ON_COMMAND_RANGE(ID_COLOR_FIRST, ID_COLOR_LAST, OnColor)
    ON_UPDATE_COMMAND_UI_RANGE(ID_COLOR_FIRST, ID_COLOR_LAST, OnUpdateColor)
    ON_COMMAND(ID_DISABLED, OnDisabled)
    ON_UPDATE_COMMAND_UI(ID_DISABLED, OnUpdateDisabled)
    ON_MESSAGE(WM_APP_PING, OnPing)
    ON_REGISTERED_MESSAGE(g_nRegistered, OnRegistered)
    ON_NOTIFY(-2, ID_CHILD, OnChildNotification)
    ON_CONTROL(0x66, ID_CHILD, OnChildControl)
END_MESSAGE_MAP()

class WindowTest : public ::testing::Test {
protected:
    // Declared before the window, so it is constructed first and destroyed last.
    platform::testing::Driver drive;
    CTestWnd wnd;
    void SetUp() override {
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
        drive.Idle();
    }
};

TEST_F(WindowTest, CreationIsHookedAndMapped) {
    EXPECT_EQ(wnd.m_nCreated, 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
    CRect rc;
    wnd.GetClientRect(&rc);
    // m_size was filled from WM_SIZE, so this shows that the size messages sent during creation
    // already reached the map.
    EXPECT_EQ(wnd.m_size, rc.Size());
}

TEST_F(WindowTest, CommandsRangesAndMessages) {
    wnd.SendMessage(WM_COMMAND, ID_FILE_GO, 0);
    // The high word of 1 marks an accelerator and must not affect the match. The id is 200 + 3 =
    // 203, inside the range 200 to 209.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_COLOR_FIRST + 3, 1), 0);  // from an accelerator
    EXPECT_EQ(wnd.m_nGo, 1);
    EXPECT_EQ(wnd.m_nLastColor, ID_COLOR_FIRST + 3);
    wnd.SendMessage(WM_COMMAND, ID_DISABLED, 0);
    EXPECT_EQ(wnd.SendMessage(WM_APP_PING, 21, 0), 42);
    g_nRegistered = ::RegisterWindowMessageA("FrameworkTestMessage");
    wnd.SendMessage(g_nRegistered, 0, 0);
    EXPECT_EQ(wnd.m_nRegistered, 1);
    EXPECT_EQ(wnd.m_nPings, 1);
}

TEST_F(WindowTest, UpdateHandlersAndDisablingWithoutHandler) {
    // Stands in for a menu item or button: it records the calls that DoUpdate and the handlers
    // make on it.
    class CRecordCmdUI : public CCmdUI {
    public:
        void Enable(BOOL bOn) override {
            m_bOn = bOn;
            // Tells DoUpdate that the enabled state has been decided. An override that leaves this
            // out would let the automatic disabling run over a handler's choice.
            m_bEnableChanged = TRUE;
        }
        void SetCheck(int n) override { m_nCheck = n; }
        BOOL m_bOn = TRUE;
        int m_nCheck = -1;
    };
    wnd.m_nLastColor = ID_COLOR_FIRST + 1;
    CRecordCmdUI ui;
    ui.m_nID = ID_COLOR_FIRST + 1;
    EXPECT_TRUE(ui.DoUpdate(&wnd, TRUE));
    EXPECT_EQ(ui.m_nCheck, 1);
    // OnUpdateColor only sets the check, so the item stays enabled because a command handler
    // exists for its id.
    EXPECT_TRUE(ui.m_bOn);

    CRecordCmdUI none;
    none.m_nID = 999;  // no command handler, no update handler
    // TRUE as the second argument asks for an item without a command handler to be disabled.
    EXPECT_FALSE(none.DoUpdate(&wnd, TRUE));
    EXPECT_FALSE(none.m_bOn);
    CRecordCmdUI go;
    go.m_nID = ID_FILE_GO;  // a command handler, so it stays enabled
    go.DoUpdate(&wnd, TRUE);
    EXPECT_TRUE(go.m_bOn);
}

TEST_F(WindowTest, NotificationsAndReflection) {
    CChildWnd child;
    ASSERT_TRUE(child.Create(nullptr, "child", WS_VISIBLE, CRect(0, 0, 10, 10), &wnd, ID_CHILD));
    // The code is unsigned in NMHDR, so -2 needs the cast; the map entry is written with the same
    // -2.
    NMHDR hdr = {child.m_hWnd, ID_CHILD, static_cast<UINT>(-2)};
    EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, ID_CHILD, reinterpret_cast<LPARAM>(&hdr)), 42);
    EXPECT_EQ(wnd.m_nNotified, 1);
    // The child handles its own reflected notification; the parent never sees it.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_CHILD, 0x55), reinterpret_cast<LPARAM>(child.m_hWnd));
    EXPECT_EQ(child.m_nReflected, 1);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_CHILD, 0x66), reinterpret_cast<LPARAM>(child.m_hWnd));
    EXPECT_EQ(wnd.m_nControl, 1);
    EXPECT_EQ(wnd.GetDlgItem(ID_CHILD), &child);
}

TEST_F(WindowTest, DispatchMakesNoAllocation) {
    wnd.SendMessage(WM_APP_PING, 1, 0);  // warms the cache
    wnd.SendMessage(WM_COMMAND, ID_FILE_GO, 0);
    // Taken after the first round, so one-time allocations are not counted.
    long nBefore = g_nAllocations.load();
    for (int i = 0; i < 100; ++i) {
        wnd.SendMessage(WM_APP_PING, 1, 0);
        wnd.SendMessage(WM_COMMAND, ID_FILE_GO, 0);
        // WM_NULL has no entry in the map, so a lookup that finds nothing is covered as well.
        wnd.SendMessage(WM_NULL, 0, 0);
    }
    EXPECT_EQ(g_nAllocations.load(), nBefore);
}

TEST_F(WindowTest, DestroyDetachesAndCallsPostNcDestroy) {
    // Kept in a local because destroying the window clears m_hWnd.
    HWND hWnd = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_TRUE(wnd.m_bNcDestroyed);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

TEST(WindowMap, TemporaryObjectsForForeignWindows) {
    platform::testing::Driver drive;
    // Created through the API without a CWnd, so there is no permanent object for it. FromHandle
    // makes a temporary one and returns the same one until the temporary map is emptied.
    HWND hWnd = ::CreateWindowExA(0, AfxRegisterWndClass(0), "plain", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(hWnd, nullptr);
    CWnd* pTemp = CWnd::FromHandle(hWnd);
    EXPECT_EQ(CWnd::FromHandle(hWnd), pTemp);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
    // pTemp must not be used from here on.
    CWnd::DeleteTempMap();
    CTestWnd owner;
    // Messages now go through the owner's map, so a ping of 5 gives 10. After UnsubclassWindow the
    // window's own procedure answers the same ping with 0.
    ASSERT_TRUE(owner.SubclassWindow(hWnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), &owner);
    EXPECT_EQ(owner.SendMessage(WM_APP_PING, 5, 0), 10);
    EXPECT_EQ(owner.UnsubclassWindow(), hWnd);
    EXPECT_EQ(::SendMessageA(hWnd, WM_APP_PING, 5, 0), 0);
    ::DestroyWindow(hWnd);
}

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("FWTEST") {}
    int m_nIdle = 0;
    // The quit message is already posted when the loop starts, so the run ends by itself, and its
    // code 7 becomes the result of AfxWinMain.
    BOOL InitInstance() override {
        auto* pWnd = new CTestWnd;
        pWnd->CreateEx(0, nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr);
        m_pMainWnd = pWnd;
        ::PostQuitMessage(7);
        return TRUE;
    }
    BOOL OnIdle(LONG lCount) override {
        ++m_nIdle;
        return CWinApp::OnIdle(lCount);
    }
    int ExitInstance() override {
        // CTestWnd does not delete itself, so this is the only delete. Clearing the pointer is
        // what makes AfxGetMainWnd return null after the run.
        delete m_pMainWnd;
        m_pMainWnd = nullptr;
        return CWinApp::ExitInstance();
    }
};

TEST(Application, RunsUntilQuitAndReportsTheCode) {
    platform::testing::Driver drive;
    CTestApp app;
    // Constructing the application object is enough to make it the current one.
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(AfxWinMain(nullptr, nullptr, nullptr, SW_SHOW), 7);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST(Application, ProfileFileAndRegistry) {
    CTestApp app;
    EXPECT_TRUE(app.WriteProfileInt("Window", "Width", 640));
    // The default of 1 differs from the stored 640, so a failed read cannot pass.
    EXPECT_EQ(app.GetProfileInt("Window", "Width", 1), 640u);
    EXPECT_TRUE(app.WriteProfileString("Window", "Title", "Hello"));
    EXPECT_EQ(app.GetProfileString("Window", "Title"), "Hello");
    BYTE data[] = {0x00, 0x7F, 0xFF};
    EXPECT_TRUE(app.WriteProfileBinary("Window", "Bytes", data, sizeof(data)));
    // Each byte becomes two letters from A to P, low half first: 0x00 gives AA, 0x7F gives P for
    // 15 and then H for 7, and 0xFF gives PP.
    EXPECT_EQ(app.GetProfileString("Window", "Bytes"), "AAPHPP");
    LPBYTE pData = nullptr;
    UINT nBytes = 0;
    // The buffer is allocated for the caller, who has to free it with delete[].
    ASSERT_TRUE(app.GetProfileBinary("Window", "Bytes", &pData, &nBytes));
    EXPECT_EQ(nBytes, 3u);
    EXPECT_EQ(pData[2], 0xFF);
    delete[] pData;
    char szIni[64];
    // Reads the value back through the API: before a registry key is set, the store is an INI file
    // named after the application.
    EXPECT_GT(::GetPrivateProfileStringA("Window", "Title", "", szIni, sizeof(szIni), "FWTEST.INI"), 0u);

    // Switches the later profile calls to the registry. The 640 in the INI file is not carried
    // over, so the next read returns its default.
    app.SetRegistryKey("Test Company");
    EXPECT_EQ(app.GetProfileInt("Window", "Width", 1), 1u);  // the registry is its own store
    EXPECT_TRUE(app.WriteProfileInt("Window", "Width", 800));
    EXPECT_EQ(app.GetProfileInt("Window", "Width", 1), 800u);
    EXPECT_TRUE(app.WriteProfileString("Window", "Title", "Reg"));
    EXPECT_EQ(app.GetProfileString("Window", "Title"), "Reg");
    EXPECT_TRUE(app.WriteProfileBinary("Window", "Bytes", data, sizeof(data)));
    ASSERT_TRUE(app.GetProfileBinary("Window", "Bytes", &pData, &nBytes));
    EXPECT_EQ(nBytes, 3u);
    delete[] pData;
}
