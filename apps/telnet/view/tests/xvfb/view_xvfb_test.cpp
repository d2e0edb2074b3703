// The terminal view in a real window: a private Xvfb, the presenter, a shell
// in a pseudo-terminal through VT100 into the view. The server shows the
// pixels the view drew headless (ImageMagick's import reads them back), after
// a burst of the shell's output too, and a paced stream line by line;
// keys typed with xdotool reach the shell and come back echoed, and with the
// keyboard locked by the host a key sends nothing.
#include "core/emuinit.h"
#include "core/emulator.h"
#include "core/neighbours/settings.h"
#include "doubles/neighbours_double.h"
#include "keypath.h"
#include "psmgr.h"
#include "selection.h"
#include "splitwnd.h"
#include "tests/splitframe.h"
#include "tnclpbrd.h"
#include "tnfont.h"

#include <framework/afxwin.h>
#include <framework/splitter.h>
#include <platform/internal/gdi_support.h>
#include <platform/internal/loop.h>
#include <platform/present.h>
#include <tvtest/sandbox.h>
#include <tvtest/xvfb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

int g_ptyMaster = -1;
int g_keysSent = 0;

}  // namespace

// Typed characters go to the shell, as the session's keyboard module sends
// them to the host.
int KEYBOARD_TranslateKey(HWND, int, int, UINT message, WPARAM wParam, LPARAM, int) {
    if (message != WM_CHAR || g_ptyMaster < 0) return 0;
    char c = static_cast<char>(wParam);
    if (write(g_ptyMaster, &c, 1) == 1) ++g_keysSent;
    return 1;
}

// Pasted text goes to the shell too.
int KEYBOARD_SendToEmulator(HWND, const char* text, int length) {
    if (g_ptyMaster < 0 || length <= 0) return 0;
    return static_cast<int>(write(g_ptyMaster, text, static_cast<size_t>(length)));
}

// The soft keys and the status bar's lock panes are the frame's: this
// window has neither.
void KEYBOARD_SetGroupSlot(int, int) {}
void TVSTATUS_SetCapsLock(int) {}
void TVSTATUS_SetNumLock(int) {}
void KEYBOARD_LoadMapFile(HWND) {}

namespace {

using tvtest::FindProgram;
using tvtest::Xvfb;

using CTermFrame = viewtest::CSplitFrame<>;

struct Scene {
    std::unique_ptr<CTermFrame> frame;
    std::unique_ptr<CEmulator> emulator;
    pid_t shell = -1;

    // Reads what the shell wrote into the emulator.
    void Drain() {
        char buf[4096];
        for (;;) {
            pollfd p{g_ptyMaster, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) break;
            const ssize_t n = read(g_ptyMaster, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i) emulator->ParseHostChar(static_cast<BYTE>(buf[i]), 1);
            emulator->ParseHostChar(255, 0);
        }
    }
    template <class F>
    bool PumpUntil(F&& done, int ms) {
        for (int waited = 0; waited < ms; waited += 10) {
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
            Drain();
            platform::present::Flush();
            if (done()) return true;
            platform::loop::PollDescriptors(10);
        }
        return done();
    }
    std::string ScreenText() {
        std::string s;
        char line[140];
        for (int r = 0; r < emulator->Page()->m_rows; ++r) {
            const int n = emulator->Page()->m_pRing->RowAt(r)->GetText(line, 0, 80, false);
            s.append(line, static_cast<size_t>(n > 0 ? n : 0));
            s += '\n';
        }
        return s;
    }
};

int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// The steps, each with its own exit code.
int Scenario(const std::string& display, const std::string& shot) {
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("TARVIC_PRESENTER");
    if (!platform::present::Start()) return 10;
    emutest::ResetNeighbours();
    emutest::SetIntSetting(EMUSET_SCREEN_ROWS, 24);
    emutest::SetIntSetting(EMUSET_EMULATION, EMU_VT100);
    emutest::SetIntSetting(EMUSET_HISTORY_SIZE, 64);
    g_tnFont = TNFONT{};
    g_tnFont.privateBitmapFonts = TNFONT_AddPrivateFonts();
    TNFONT_GetDefaultFont(nullptr, &g_tnFont.main);
    TNFONT_SelectTerminalFont(nullptr, &g_tnFont);

    Scene scene;
    scene.frame = std::make_unique<CTermFrame>();
    CCreateContext context;
    context.m_pCurrentDoc = new viewtest::CSplitDoc;
    context.m_pNewViewClass = RUNTIME_CLASS(CPSMgr);
    RECT rc{0, 0, 80 * g_tnFont.cellWidth + GetSystemMetrics(SM_CXVSCROLL), 24 * g_tnFont.cellHeight};
    AdjustWindowRectEx(&rc, WS_OVERLAPPEDWINDOW, FALSE, 0);
    if (!scene.frame->Create(nullptr, "Telnet", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             CRect(20, 20, 20 + rc.right - rc.left, 20 + rc.bottom - rc.top), nullptr, nullptr, 0,
                             &context))
        return 11;
    scene.frame->InitialUpdateFrame(context.m_pCurrentDoc, TRUE);
    scene.frame->split.SetCharSize(g_tnFont.cellWidth, g_tnFont.cellHeight);
    CEmulator* made = nullptr;
    if (!EMINIT_CreateEmulator(&made, EMU_VT100)) return 12;
    made->Create(&scene.frame->split);
    scene.emulator.reset(made);
    scene.frame->split.AttachEmulator();

    winsize ws{24, 80, 0, 0};
    scene.shell = forkpty(&g_ptyMaster, nullptr, nullptr, &ws);
    if (scene.shell == 0) {
        setenv("TERM", "vt100", 1);
        setenv("PS1", "$ ", 1);
        execl("/bin/sh", "sh", "-i", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (scene.shell < 0) return 13;
    const HWND frameWnd = scene.frame->m_hWnd;
    if (!scene.PumpUntil([&] { return platform::present::DesktopWindowId(frameWnd) != 0; }, 5000)) return 14;
    if (!scene.PumpUntil([&] { return scene.ScreenText().find('$') != std::string::npos; }, 5000)) return 15;
    scene.PumpUntil([] { return false; }, 300);

    // The server shows what the window drew: import reads it back.
    const unsigned long id = platform::present::DesktopWindowId(frameWnd);
    auto differing = [&](const std::string& name) {
        const std::string imported = shot + name + ".imported.png";
        if (Run("import -window " + std::to_string(id) + " " + imported) != 0) return -1L;
        platform::gdi::Pixels headless;
        if (!platform::gdi::WindowPixels(frameWnd, headless) ||
            !platform::gdi::WritePng(headless, shot + name + ".headless.png"))
            return -1L;
        // ImageMagick prints the count of differing pixels on standard error.
        const std::string metric = shot + name + ".metric";
        std::system(
            ("compare -metric AE " + imported + " " + shot + name + ".headless.png /dev/null 2>" + metric).c_str());
        FILE* f = std::fopen(metric.c_str(), "r");
        long count = -1;
        if (f) {
            if (std::fscanf(f, "%ld", &count) != 1) count = -1;
            std::fclose(f);
        }
        return count;
    };
    if (differing("") != 0) return 19;

    // A burst of coloured lines from the shell: once it has stopped, the
    // window shows exactly the pixels drawn headless.
    const char burst[] =
        "i=0; while [ $i -lt 400 ]; do printf '\\033[3%dmburst line %d\\033[0m of the shell\\033[K\\n' "
        "$((i % 7 + 1)) $i; i=$((i+1)); done; echo burst-$((6*7))-end\n";
    if (write(g_ptyMaster, burst, sizeof burst - 1) != static_cast<ssize_t>(sizeof burst - 1)) return 26;
    if (!scene.PumpUntil([&] { return scene.ScreenText().find("burst-42-end") != std::string::npos; }, 20000))
        return 27;
    scene.PumpUntil([] { return false; }, 300);
    if (differing(".burst") != 0) return 28;

    // Reads that come faster than frames, as a long listing arrives, left
    // to the presenter's frames: once they stop the window shows exactly.
    for (int read = 0; read < 100; ++read) {
        std::string text;
        for (int line = 0; line < 20; ++line)
            text += "\x1b[3" + std::to_string(line % 7 + 1) + "mread " + std::to_string(read) + " line " +
                    std::to_string(line) + "\x1b[0m\x1b[K\r\n";
        scene.emulator->ParseHostData(reinterpret_cast<const BYTE*>(text.data()), static_cast<int>(text.size()), 1);
        scene.emulator->ParseHostChar(255, 0);
    }
    scene.PumpUntil([] { return false; }, 300);
    if (differing(".reads") != 0) return 30;

    // A paced stream, a line every 100 ms: each line is on the screen before
    // the next one comes.
    for (int line = 0; line < 6; ++line) {
        const std::string text = "\x1b[1;34mpaced line " + std::to_string(line) + "\x1b[0m\r\n";
        for (char c : text) scene.emulator->ParseHostChar(static_cast<BYTE>(c), 1);
        scene.emulator->ParseHostChar(255, 0);
        scene.PumpUntil([] { return false; }, 50);
        if (differing(".paced" + std::to_string(line)) != 0) return 29;
        scene.PumpUntil([] { return false; }, 50);
    }

    // Typing reaches the shell, which echoes it.
    if (Run("xdotool windowactivate --sync " + std::to_string(id)) != 0 &&
        Run("xdotool windowfocus --sync " + std::to_string(id)) != 0)
        return 20;
    scene.PumpUntil([] { return false; }, 200);
    if (Run("xdotool type --delay 20 'echo typed-$((6*7))'") != 0 || Run("xdotool key Return") != 0) return 21;
    if (!scene.PumpUntil([&] { return scene.ScreenText().find("typed-42") != std::string::npos; }, 8000)) return 22;

    // A copied row reaches the desktop's clipboard: xclip reads it while the
    // window keeps serving the selection.
    if (FindProgram("xclip").size()) {
        int row = -1;
        for (int r = 0; r < scene.emulator->Page()->m_rows && row < 0; ++r) {
            char line[140];
            const int n = scene.emulator->Page()->m_pRing->RowAt(r)->GetText(line, 0, 80, false);
            if (n > 0 && std::string(line, static_cast<size_t>(n)).rfind("typed-42", 0) == 0) row = r;
        }
        if (row < 0) return 24;
        CSelection& sel = *scene.frame->split.m_pSelection;
        sel.Begin(1, SELBAND_SCREEN, POINT{0, row});
        sel.Extend(1, SELBAND_SCREEN, POINT{8, row});
        sel.StopTracking(1, POINT{8, row});
        TNCLPBRD_Copy(scene.frame->split.m_hWnd, frameWnd);
        scene.PumpUntil([] { return false; }, 200);
        const std::string out = shot + ".xclip";
        std::atomic<bool> done{false};
        std::thread reader([&] {
            std::system(("timeout 10 xclip -o -selection clipboard >" + out + " 2>/dev/null").c_str());
            done = true;
        });
        scene.PumpUntil([&] { return done.load(); }, 12000);
        reader.join();
        std::string got;
        if (FILE* f = std::fopen(out.c_str(), "r")) {
            char buffer[256];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) got.append(buffer, n);
            std::fclose(f);
        }
        if (got != "typed-42") return 25;
    }

    // The host locks the keyboard: a key sends nothing.
    const char kam[] = "\033[2h";
    for (const char* p = kam; *p; ++p) scene.emulator->ParseHostChar(static_cast<BYTE>(*p), 1);
    const int before = g_keysSent;
    Run("xdotool type --delay 20 x");
    scene.PumpUntil([] { return false; }, 500);
    if (g_keysSent != before) return 23;

    kill(scene.shell, SIGKILL);
    waitpid(scene.shell, nullptr, 0);
    close(g_ptyMaster);
    g_ptyMaster = -1;
    scene.emulator.reset();
    scene.frame->DestroyWindow();
    scene.frame.reset();
    platform::present::Stop();
    return 0;
}

}  // namespace

TEST(ViewUnderXvfb, ShowsTheHeadlessPixelsAndTakesTypedKeys) {
    const std::string program = FindProgram("Xvfb");
    if (program.empty() || FindProgram("xdotool").empty() || FindProgram("import").empty())
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    Xvfb server;
    ASSERT_TRUE(server.Start(program)) << "Xvfb did not start";
    // TV_VIEW_SNAPSHOTS=DIR keeps the two pictures there.
    const char* keep = std::getenv("TV_VIEW_SNAPSHOTS");
    const std::string shot = (keep ? std::string(keep) : tvtest::SandboxDir()) + "/xvfb";
    const int code = tvtest::RunInChild([&] { return Scenario(server.Display(), shot); });
    ASSERT_EQ(code, 0) << "scenario step failed (see the step codes in the test)";
}
