// What another program asks of a Telnet session through the terminal API:
// any run of requests, terminal and connection ones, with any bytes in
// their blocks, against the real session layer and a VT100 emulator. The
// blocks arrive as the cross-process path hands them over: a private copy
// zero-filled past what was sent, or none. The first byte sets the state
// the requests find: bit 0 connected (to a host that takes every byte and
// answers nothing), bit 1 already driven by a client, bit 2 a serial line,
// bit 3 a client name already held. No library loads, so a connect the
// requests start fails at once and never reaches the network or a device.
// Each request after it: its code, a flag byte (bit 0: no block; bit 1: a
// connection request), the length of the block sent (two bytes, little
// end), then that many bytes.
#include "fuzz_drive.h"

#include "porting.h"
#include "preferio.h"
#include "tnatapi.h"
#include "tnconn.h"
#include "tnemulator.h"
#include "tnframe.h"
#include "tnhost.h"
#include "tninit.h"
#include "tnmainwnd.h"
#include "tnsession.h"
#include "tnsettings.h"

#include <tvasciiapi.h>
#include <tvtoolbox.h>

#include <platform/errors.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

class FuzzHost : public TnHost {
public:
    int MessageBox(HWND, const char*, const char*, UINT) override { return IDOK; }
    // Connecting goes nowhere: no connection, serial or modem library.
    HMODULE TVLoadLibraryById(int, DWORD* error) override {
        *error = ERROR_MOD_NOT_FOUND;
        return nullptr;
    }
};

class FuzzFrame : public TnFrame {
public:
    int HOST_DoConnectDialog(HWND) override { return 0; }
    int EXIT_ConfirmDisconnect(HWND) override { return 1; }
    int TNCFG_QuerySaveChanges(HWND) override { return 1; }
    void LOG_ExecuteProgram(HWND, const char*) override {}
    void MAINFRM_RunScript(HWND, const char*) override {}
    int PSMGR_GetViewPixelWidth() override { return 640; }
    int PSMGR_GetViewPixelHeight() override { return 384; }
    HWND LOG_CreateWindow(HWND, LogCommand) override { return nullptr; }
    int TVGetOpenFileName(HWND, char*, int, const char*, const char*, const char*) override { return 0; }
    int AskQuestion(HWND, const char*, const char*, UINT) override { return IDYES; }
};

// The host of a connected session: takes every byte, never answers.
int TakeAll(HWND, TNCONNECTION*, const BYTE*, int*) { return 1; }
int Done(HWND, TNCONNECTION*, int) { return 1; }
TNCONNECTION gConnection{};

LRESULT CALLBACK FrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_TN_CONNECTION: return TN_OnConnectionMessage(window, wParam, lParam);
    case WM_TN_IDLEWORK: TN_OnIdleWork(window); return 0;
    case WM_USER + 200: return TN_OnClientRequest(window, wParam, lParam);
    case WM_USER + 300: return TN_OnAtapiRequest(window, wParam, lParam);
    case WM_CLOSE:
    case WM_COMMAND: return 0;
    default: return DefWindowProcA(window, msg, wParam, lParam);
    }
}

FuzzHost gHost;
FuzzFrame gFrame;
HWND gWindow = nullptr;
platform::testing::Driver* gDrive = nullptr;

void Start() {
    const std::string driveC = tvfuzz::MakeDriveC("tnatapi");
    // A capture file named by a relative path lands in the target's folder.
    if (chdir(driveC.c_str()) != 0) std::abort();
    TN_SetHost(&gHost);
    TN_SetFrame(&gFrame);
    TNSESSION* session = TNINIT_AllocSession(nullptr);
    if (!session) std::abort();
    TN_SetSession(session);
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "TnAtapiFuzzFrame";
    RegisterClassA(&wc);
    gWindow = CreateWindowExA(0, wc.lpszClassName, "Telnet", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                              nullptr, nullptr);
    if (!gWindow) std::abort();
    session->mainWindow = gWindow;
    TNINIT_SetFrameWindow(nullptr, gWindow);
    // Kept to the end: the loop it drives goes before any destructor of
    // ours would run.
    gDrive = new platform::testing::Driver;
}

const WPARAM kTerminalCodes[] = {ATAPI_REQ_SENDKEY,    ATAPI_REQ_READSCREEN,  ATAPI_REQ_SCREENSIZE,
                                 ATAPI_REQ_READCURSOR, ATAPI_REQ_CAPTURE,     ATAPI_REQ_DATAGET,
                                 ATAPI_REQ_WAITCREATE, ATAPI_REQ_WAITEND,     ATAPI_REQ_WAITADDLINE,
                                 ATAPI_REQ_WAITFORTEXT, ATAPI_REQ_WAITSENDDATA, ATAPI_REQ_SESSIONNAME,
                                 ATAPI_REQ_TAPON,      ATAPI_REQ_TAPOFF,      ATAPI_REQ_ADDRESS};
const WPARAM kConnectionCodes[] = {ATAPI_CONN_CONNECT, ATAPI_CONN_DISCONNECT, ATAPI_CONN_DIAL, ATAPI_CONN_HANGUP,
                                   ATAPI_CONN_CLOSE};

constexpr std::size_t kBlockSize = sizeof(ATAPI_SCREENBLOCK) + 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (Start(), true);
    (void)started;
    if (size == 0) return 0;
    PORTING_ResetStore();
    if (PORTING_InitAppName(nullptr) != 1) std::abort();
    const int vt100 = EMU_VT100;
    PORTING_SetSetting(TNSET_EMULATION, &vt100);
    TNEMU_Recreate();

    TNSESSION* session = TN_GetSession();
    const uint8_t state = data[0];
    if (state & 1) {
        gConnection = TNCONNECTION{};
        gConnection.size = sizeof gConnection;
        gConnection.type = (state & 4) ? TNCT_SERIAL : TNCT_TELNET;
        gConnection.Write = TakeAll;
        gConnection.Close = Done;
        gConnection.Free = Done;
        session->connection = &gConnection;
        TN_SessionFlags(nullptr, TNSF_SET, TNS_CONNECTED);
    }
    if (state & 2) TN_ClientDriven() = 1;
    if (state & 8) lstrcpynA(TN_SessionShortName(), "AB", 80);

    std::vector<WORD> waits;
    // Aligned, as the copy the cross-process path makes is.
    alignas(16) static unsigned char block[kBlockSize];
    for (size_t at = 1; at + 4 <= size;) {
        const uint8_t code = data[at];
        const uint8_t flags = data[at + 1];
        const size_t sent = std::min<size_t>(data[at + 2] | (data[at + 3] << 8), kBlockSize);
        at += 4;
        const size_t taken = std::min(sent, size - at);
        std::memset(block, 0, sizeof block);
        std::memcpy(block, data + at, taken);
        at += taken;
        LPARAM lParam = (flags & 1) ? 0 : reinterpret_cast<LPARAM>(block);
        LRESULT answer;
        if (flags & 2) {
            answer = TN_OnAtapiRequest(gWindow, kConnectionCodes[code % std::size(kConnectionCodes)], lParam);
        } else {
            const WPARAM request = kTerminalCodes[code % std::size(kTerminalCodes)];
            // A wait is named by its handle, not by a block.
            if (request == ATAPI_REQ_WAITEND || request == ATAPI_REQ_WAITFORTEXT)
                lParam = static_cast<LPARAM>(block[0] | (block[1] << 8));
            answer = TN_OnClientRequest(gWindow, request, lParam);
            if (request == ATAPI_REQ_WAITCREATE && answer > 0) waits.push_back(static_cast<WORD>(answer));
        }
        (void)answer;
        gDrive->Idle();
    }

    // The next input starts from an idle, unconnected session.
    if (TN_SessionFlags(nullptr, TNSF_TEST, TNS_CAPTURETEXT)) TN_CaptureControl(gWindow, 0, 1, "", 0);
    if (session->connection) TN_Disconnect(gWindow, 0, 1);
    session->connection = nullptr;
    TN_SessionFlags(nullptr, TNSF_CLEAR, ~0u);
    session->clientDataTap = 0;
    for (WORD wait : waits) TVWaitDataDestroy(wait);
    TN_ClientDriven() = 0;
    TN_SessionShortName()[0] = '\0';
    TN_ReleaseZephlo();
    gDrive->Idle();
    return 0;
}
