// RETR and STOR of 256 MB through the library against vsftpd on loopback,
// beside a plain socket copy of the same bytes: wall time, the ratio to the
// plain copy and the CPU time of this process (the library waits in the
// message loop's poll(), so CPU time well under wall time shows it does not
// spin). Both transfers are checked byte for byte; a stalled one fails the
// run (exit status 1).
#include "host.h"

#include <ftpapi/tvftpapi.h>

#include <platform/internal/loop.h>
#include <platform/win32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBytes = 256u << 20;
constexpr UINT kMsg = 2047;
std::vector<std::pair<int, int>> g_events;

LRESULT CALLBACK Owner(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == kMsg) {
        g_events.push_back({FTP_EVCODE(lp), FTP_EVSTATUS(lp)});
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// Runs the loop until a final event (not 1xx) with this code; its status.
int WaitFinal(int code, double seconds = 120) {
    double end = ftpbench::WallSeconds() + seconds;
    std::size_t seen = 0;
    while (ftpbench::WallSeconds() < end) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        for (; seen < g_events.size(); ++seen) {
            auto [c, s] = g_events[seen];
            if (c == code && (s < 100 || s > 199)) {
                g_events.clear();
                return s;
            }
        }
        platform::loop::PollDescriptors(50);
    }
    return -32768;
}

}  // namespace

int main() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string win = std::string(temp) + "ftpbench" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(win.c_str(), nullptr);
    const char* tmp = std::getenv("TMPDIR");
    std::string host = std::string(tmp && *tmp ? tmp : "/tmp") + "/ftpbench" + std::to_string(GetCurrentProcessId());
    std::string root = host;
    if (!ftpbench::MakeFile(root + "/big.bin", kBytes)) return 1;
    int port = ftpbench::StartVsftpd(root, host);
    if (!port) {
        std::fprintf(stderr, "vsftpd did not start\n");
        return 1;
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = Owner;
    wc.lpszClassName = "FtpBenchOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "FtpBenchOwner", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    int s = TVFTPLogin(owner, kMsg, "127.0.0.1", port, "anonymous", "bench@");
    bool ok = s > 0 && WaitFinal(FTPSEQ_LOGIN) == 230;
    ok = ok && TVFTPSetType(s, "I") == 0 && TVFTPType(s, "I") == 0 && WaitFinal(FTPC_TYPE) == 200;

    double plainWall = 0, plainCpu = 0;
    ftpbench::PlainCopy(root + "/big.bin", &plainWall, &plainCpu);

    double w0 = ftpbench::WallSeconds(), c0 = ftpbench::CpuSeconds();
    ok = ok && TVFTPGetFile(s, "big.bin", (win + "\\got.bin").c_str()) == 0 && WaitFinal(FTPSEQ_GET) == 226;
    double getWall = ftpbench::WallSeconds() - w0, getCpu = ftpbench::CpuSeconds() - c0;
    ok = ok && ftpbench::SameFiles(root + "/big.bin", host + "/got.bin");

    w0 = ftpbench::WallSeconds();
    c0 = ftpbench::CpuSeconds();
    ok = ok && TVFTPPutFile(s, (win + "\\got.bin").c_str(), "put.bin") == 0 && WaitFinal(FTPSEQ_PUT) == 226;
    double putWall = ftpbench::WallSeconds() - w0, putCpu = ftpbench::CpuSeconds() - c0;
    ok = ok && ftpbench::SameFiles(root + "/big.bin", root + "/put.bin");

    TVFTPClose(s);
    ftpbench::StopVsftpd();
    std::printf("plain copy  %6.2f s  %7.1f MB/s  cpu %5.2f s\n", plainWall, kBytes / plainWall / 1e6, plainCpu);
    std::printf("RETR 256 MB %6.2f s  %7.1f MB/s  cpu %5.2f s  ratio to plain %.2f\n", getWall,
                kBytes / getWall / 1e6, getCpu, getWall / plainWall);
    std::printf("STOR 256 MB %6.2f s  %7.1f MB/s  cpu %5.2f s  ratio to plain %.2f\n", putWall,
                kBytes / putWall / 1e6, putCpu, putWall / plainWall);
    std::remove((host + "/got.bin").c_str());
    std::remove((root + "/put.bin").c_str());
    std::remove((root + "/big.bin").c_str());
    if (!ok) std::fprintf(stderr, "a transfer failed or stalled\n");
    return ok ? 0 : 1;
}
