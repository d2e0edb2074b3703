// The test driver across processes: this executable started again as a
// program with one window, driven from the test's process as a user would.
#include <platform/internal/user_internal.h>
#include <platform/testing/remote.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr char kDrivenClass[] = "TvDriven";
std::string g_typed;

// Paints itself red, keeps what is typed and answers the driver's text
// request with it.
LRESULT CALLBACK DrivenProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == platform::testing::RemoteTextMessage()) {
        auto* answer = reinterpret_cast<platform::testing::RemoteTextAnswer*>(lp);
        const std::string text = "typed:" + g_typed;
        answer->length = static_cast<DWORD>(text.size() < answer->size ? text.size() : answer->size);
        std::memcpy(answer->buffer, text.data(), answer->length);
        return 1;
    }
    switch (msg) {
    case WM_CHAR: g_typed.push_back(static_cast<char>(wp)); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &r, red);
        DeleteObject(red);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(h, msg, wp, lp);
    }
}

int RunDriven() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DrivenProc;
    wc.lpszClassName = kDrivenClass;
    if (!RegisterClassA(&wc)) return 1;
    HWND h = CreateWindowExA(0, kDrivenClass, "Driven", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 200, 120, nullptr,
                             nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(0, "BUTTON", "Press", WS_CHILD | WS_VISIBLE, 5, 5, 60, 20, h, nullptr, nullptr,
                                 nullptr);
    if (!h || !child) return 2;
    SetFocus(h);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return 0;
}

// A program that asks its user a question in a real message box (as on a
// desktop) and exits with the answer.
int RunAsking() {
    platform::user::SetMessageBoxWindows(platform::user::MessageBoxWindows::Windows);
    HWND h = CreateWindowExA(0, "STATIC", "Asking", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    if (!h) return 1;
    const bool click = std::getenv("TV_REMOTE_CLICK") != nullptr;
    int answer = MessageBoxA(h, "Save changes\nbefore closing?", "Asking", MB_YESNOCANCEL | MB_ICONQUESTION);
    int second = click ? IDOK : MessageBoxA(h, "Saved.", "Asking", MB_OK);
    return answer == IDNO && second == IDOK ? 40 : answer == IDCANCEL ? 41 : 42;
}

[[maybe_unused]] const bool g_drivenRan = [] {
    if (std::getenv("TV_REMOTE_DRIVEN")) _exit(RunDriven());
    if (std::getenv("TV_REMOTE_ASKING")) _exit(RunAsking());
    return false;
}();

HWND WaitForBox(platform::testing::RemoteProgram& program, const std::string& text) {
    for (int i = 0; i < 500; ++i) {
        HWND box = nullptr;
        for (const auto& w : program.ListWindows()) {
            if (w.className == "#32770" && w.visible) box = w.hwnd;
            if (box && w.parent == box && w.title == text) return box;
        }
        ::usleep(20000);
    }
    return nullptr;
}

TEST(RemoteDriver, ListsTypesWaitsAndTakesPixelsAndTextOfAnotherProcess) {
    pid_t pid = tvtest::StartSelf({"TV_REMOTE_DRIVEN=1"});
    ASSERT_GT(pid, 0);
    platform::testing::RemoteProgram program(static_cast<DWORD>(pid));
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(program.WaitIdle());

    auto windows = program.ListWindows();
    ASSERT_GE(windows.size(), 2u);
    EXPECT_EQ(windows[0].hwnd, main);
    EXPECT_EQ(windows[0].className, kDrivenClass);
    EXPECT_EQ(windows[0].title, "Driven");
    EXPECT_EQ(windows[0].rect.left, 10);
    EXPECT_EQ(windows[0].rect.right - windows[0].rect.left, 200);
    EXPECT_TRUE(windows[0].visible);
    EXPECT_TRUE(program.FindWindow("Button", "Press") != nullptr || program.FindWindow("BUTTON", "Press") != nullptr);

    // Keys with Shift, and a character without a key.
    ASSERT_TRUE(program.Type("Ab1!"));
    ASSERT_TRUE(program.Char(0xE9));
    ASSERT_TRUE(program.WaitIdle());
    EXPECT_EQ(program.Text(main), "typed:Ab1!\xE9");
    EXPECT_TRUE(program.WaitForText(main, "Ab1", 1000));

    // The client area's pixels as a PNG of its size.
    const std::string png = tvtest::SandboxDir() + "/driven.png";
    ASSERT_TRUE(program.Png(main, png));
    std::ifstream in(png, std::ios::binary);
    std::string head(24, '\0');
    in.read(head.data(), 24);
    ASSERT_EQ(head.substr(1, 3), "PNG");
    RECT client;
    ::GetClientRect(main, &client);
    const auto be32 = [&](int at) {
        return (static_cast<unsigned char>(head[at]) << 24) | (static_cast<unsigned char>(head[at + 1]) << 16) |
               (static_cast<unsigned char>(head[at + 2]) << 8) | static_cast<unsigned char>(head[at + 3]);
    };
    EXPECT_GT(be32(16), 0);
    EXPECT_LE(be32(16), 200);
    EXPECT_LE(be32(20), 120);

    // A bad request is refused, not acted on.
    EXPECT_EQ(program.Ask("nonsense"), -1);
    EXPECT_EQ(program.Ask("png\t0\t" + png + "\t1"), -1);

    ::PostMessageA(main, WM_CLOSE, 0, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A real message box in another process is seen in the list (its text on
// one line) and answered by keys or a click, as a user would.
TEST(RemoteDriver, SeesAndAnswersAMessageBoxOfAnotherProcess) {
    for (bool click : {false, true}) {
        std::vector<std::string> env{"TV_REMOTE_ASKING=1"};
        if (click) env.push_back("TV_REMOTE_CLICK=1");
        pid_t pid = tvtest::StartSelf(env);
        ASSERT_GT(pid, 0);
        platform::testing::RemoteProgram program(static_cast<DWORD>(pid));
        ASSERT_NE(program.WaitForMainWindow(), nullptr);
        HWND box = WaitForBox(program, "Save changes before closing?");
        ASSERT_NE(box, nullptr) << "the box and its text are listed";
        if (click) {
            HWND no = program.FindWindow("Button", "&No");
            ASSERT_NE(no, nullptr);
            ASSERT_TRUE(program.Click(no));
        } else {
            ASSERT_TRUE(program.KeyPress('N'));
            ASSERT_NE(WaitForBox(program, "Saved."), nullptr);
            // Enter answers as it goes down; the program may be gone before
            // the release reaches it.
            ASSERT_TRUE(program.Key(VK_RETURN, true));
            program.Key(VK_RETURN, false);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 40) << (click ? "click" : "keys") << " " << status;
    }
}

}  // namespace
