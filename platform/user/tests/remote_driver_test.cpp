// The test driver across processes: this executable started again as a
// program with one window, driven from the test's process as a user would.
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

[[maybe_unused]] const bool g_drivenRan = [] {
    if (std::getenv("TV_REMOTE_DRIVEN")) _exit(RunDriven());
    return false;
}();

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

}  // namespace
