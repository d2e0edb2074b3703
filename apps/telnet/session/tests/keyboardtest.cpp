/*
 * Gives the keyboard tests a live session: a main window that logs commands and closes, and a
 * child view that passes key messages to the keyboard translation. The window procedures and the
 * tests share one log through Log(). SetUp makes the session current before it creates windows,
 * and sets the socket and the emulation before the keyboard and emulator start; TearDown takes
 * these apart again while the session still exists.
 */
#include "keyboardtest.h"

#include "preferio.h"

#include <platform/win32.h>

namespace kbtest {

namespace {

LRESULT CALLBACK MainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_COMMAND:
        Log().commands.push_back(LOWORD(wp));
        return 0;
    case WM_CLOSE:
        // Returning without DefWindowProcA keeps the window alive, because the default handling of
        // WM_CLOSE destroys it.
        ++Log().closes;
        return 0;
    default:
        return DefWindowProcA(w, m, wp, lp);
    }
}

// As the terminal view's key handler: a consumed key ends there, the rest
// goes to the default processing.
LRESULT CALLBACK ViewProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_SYSCOMMAND:
        if (KEYBOARD_TranslateKey(w, 0, 0, m, wp, lp, g_pCurrentEmulator != nullptr)) return 1;
        break;
    case WM_KILLFOCUS:
        KEYBOARD_KillFocus(w);
        break;
    default:
        break;
    }
    return DefWindowProcA(w, m, wp, lp);
}

void RegisterClasses() {
    // Both creators call this, so the flag keeps the second call from registering the same class
    // names again.
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSA main{};
    main.lpfnWndProc = MainProc;
    main.lpszClassName = "KbTestMain";
    RegisterClassA(&main);
    WNDCLASSA view{};
    view.lpfnWndProc = ViewProc;
    view.lpszClassName = "KbTestView";
    RegisterClassA(&view);
}

}  // namespace

WindowLog& Log() {
    static WindowLog log;
    return log;
}

HWND CreateMainWindow() {
    RegisterClasses();
    HWND w = CreateWindowExA(0, "KbTestMain", "Telnet", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    return w;
}

HWND CreateView(HWND parent) {
    RegisterClasses();
    return CreateWindowExA(0, "KbTestView", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, parent, nullptr, nullptr,
                           nullptr);
}

void KeyboardTest::SetUp() {
    SessionTest::SetUp();
    // The log is a static that outlives each test, so entries of the previous test have to go
    // first.
    Log() = {};
    session = TNINIT_AllocSession(nullptr);
    ASSERT_NE(session, nullptr);
    TN_SetSession(session);
    mainWindow = CreateMainWindow();
    view = CreateView(mainWindow);
    session->mainWindow = mainWindow;
    SetActiveWindow(mainWindow);
    // Injected keys go to the focus window, so the view needs the focus before a test presses
    // anything.
    SetFocus(view);
    drive.Idle();
    SetHostSocket(peer.client);
    SetSetting(6, EMU_VT100);
    // Runs after the VT100 default is stored, so an override can still replace it before anything
    // reads it.
    BeforeSession();
    // As the session starts: the keyboard first, then the emulator.
    KEYBOARD_Init(mainWindow);
    EMINIT_RecreateEmulator();
    ASSERT_NE(g_pCurrentEmulator, nullptr);
    KEYBOARD_LoadMapFile(mainWindow);
    KEYBOARD_ApplyKeyModes(mainWindow);
    SetConnected(true);
}

void KeyboardTest::TearDown() {
    KEYBOARD_Release(mainWindow);
    KM_Release(KEYBOARD_MapRecord());
    EMINIT_DeleteEmulator();
    // Detaches the socket before the peer member closes it in its destructor, which runs after
    // TearDown.
    SetHostSocket(-1);
    TN_SetSession(nullptr);
    TNINIT_FreeSession(session);
    drive.DestroyAll();
    SessionTest::TearDown();
}

void KeyboardTest::FromHost(const std::string& bytes) {
    for (char c : bytes) g_pCurrentEmulator->ParseHostChar(static_cast<BYTE>(c), 1);
    g_pCurrentEmulator->ParseHostChar(255, 0);
}

void KeyboardTest::SetToggle(int vk, bool on) {
    BYTE keys[256];
    GetKeyboardState(keys);
    // Only bit 0, the toggle state, changes: 0x80 (held down) becomes 0x81 with on, and 0x81
    // becomes 0x80 without.
    keys[vk] = static_cast<BYTE>((keys[vk] & ~1) | (on ? 1 : 0));
    SetKeyboardState(keys);
    // The translation reads the locks when it starts a key.
    KEYBOARD_KillFocus(view);
}

void KeyboardTest::UseMapFile(const std::string& text) {
    char name[80] = "";
    // The key in the file is the name of the current emulation, so a test that changes the
    // emulation does that first.
    PREFERIO_GetEmulationName(mainWindow, name, sizeof name);
    tvtest::WriteHostFile(tvtest::DriveC() + "/TEST/USER.KBD", text);
    UseConfigFile("TELNET.CFG", (std::string("[KEYBOARD]\r\n") + name + "=C:\\TEST\\USER.KBD\r\n").c_str());
    KEYBOARD_LoadMapFile(mainWindow);
}

void KeyboardTest::UseEmulation(int type) {
    SetSetting(6, type);
    EMINIT_RecreateEmulator();
    KEYBOARD_LoadMapFile(mainWindow);
    KEYBOARD_ApplyKeyModes(mainWindow);
}

}  // namespace kbtest
