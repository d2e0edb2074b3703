// ipc-helper: a small program for tests that start another program through
// tvipc (the disconnect script, the Log window's program start, the terminal
// API). It writes its arguments, one a line, to the file named by
// $IPC_HELPER_ARGS (default $TMPDIR/ipc-helper.args), shows a window and
// registers it with tvipc; message 1274 (wParam 1, lParam a window) makes it
// send WM_COMMAND with its -M number to that window.
//
//   -M<number>  the command sent on 1274
//   -R<name>    also register the window as a Telnet session (kind 3) wanting <name>
//   -N          show no window and register nothing (ends after the time limit)
//   -U          show the window but do not register it
//   -T<ms>      time limit, 60000 by default: the program ends by itself
// Other arguments (-W<window>, -s<name>, a script path ...) are only written.
#include <tvipc.h>
#include <tvsessnames.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr UINT kPlayerInit = 1274;
constexpr UINT_PTR kTimeLimit = 1;

UINT g_command = 0;

LRESULT CALLBACK HelperProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case kPlayerInit:
        if (g_command && lp) SendMessageA(reinterpret_cast<HWND>(lp), WM_COMMAND, g_command, 0);
        return 1;
    case WM_TIMER:
        if (wp == kTimeLimit) DestroyWindow(h);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

void WriteArguments(int argc, char** argv) {
    const char* named = std::getenv("IPC_HELPER_ARGS");
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = named && *named ? named : std::string(tmp && *tmp ? tmp : "/tmp") + "/ipc-helper.args";
    const std::string part = path + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) return;
    for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    std::rename(part.c_str(), path.c_str());  // readers see all of it or nothing
}

}  // namespace

int main(int argc, char** argv) {
    std::string session;
    bool noWindow = false;
    bool unregistered = false;
    UINT limit = 60000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("-M", 0) == 0) g_command = static_cast<UINT>(std::strtoul(a.c_str() + 2, nullptr, 10));
        else if (a.rfind("-R", 0) == 0) session = a.substr(2);
        else if (a == "-N") noWindow = true;
        else if (a == "-U") unregistered = true;
        else if (a.rfind("-T", 0) == 0) limit = static_cast<UINT>(std::strtoul(a.c_str() + 2, nullptr, 10));
    }
    WriteArguments(argc, argv);
    if (noWindow) {
        Sleep(limit);
        return 0;
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = HelperProc;
    wc.lpszClassName = "IpcHelperWindow";
    if (!RegisterClassA(&wc)) return 2;
    HWND h = CreateWindowExA(0, wc.lpszClassName, "ipc-helper", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                             nullptr, nullptr, nullptr, nullptr);
    if (!h) return 3;
    SetTimer(h, kTimeLimit, limit, nullptr);
    SNS_HANDLE names = nullptr;
    if (!session.empty() && SNS_DllInit(&names)) {
        SNS_SESSION s{};
        s.kind = SNS_KIND_TELNET;
        session.copy(s.shortName, 2);
        s.window = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h));
        SNS_DllSetSession(&s, names);
    }
    if (!unregistered) RegisterClient(h);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    UnRegisterClient(h);
    if (names) SNS_DllRelease(&names);
    return 0;
}
