// The printer's operator panel fed random updates: flags, bind and print
// states, buffer lengths and kinds, status texts in atoms, commands and
// timer ticks. Nothing may crash, read outside the print data or hang.
#include "cancelmodal.h"
#include "hostprint.h"

#include "../../../fuzz/fuzz_drive.h"

#include <platform/testing/driver.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// Commands of the panel, the ones that open a dialog among them (Save As,
// Print Setup, International): CancelModal below answers those.
constexpr UINT kCommands[] = {2, 12, 13, 15, 21, 22, 23, 24, 25, 26, 27, 40, 41, 91, 97, 98, 99, 700, 706, 705};

struct Input {
    const uint8_t* p;
    size_t n;
    uint8_t Byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
};

uint32_t gChecksum = 0;
int ReadingFormatter() {
    // Touch every byte the panel hands over as print data.
    for (uint32_t i = 0; i < g_session->printDataLength; ++i) gChecksum += g_session->printData[i];
    return static_cast<int>(gChecksum & 1);
}

void Setup() {
    tvfuzz::MakeDriveC("fuzz_hostprint_panel");
    // Before the first configuration: with no printer it asks for one.
    hostprintfuzz::CancelEveryModalDialog(&g_mainDlg);
    g_instance = GetModuleHandleA(nullptr);
    PRT_SetWindowsVersionForTest(4 * 256, 2);
    PRT_AllocSession();
    PRT_DefaultConfig();
    g_settings.pageBufferHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PRT_PAGEBUFFER));
    g_settings.pageBuffer = static_cast<PRT_PAGEBUFFER*>(GlobalLock(g_settings.pageBufferHandle));
    g_settings.pageBuffer->writePos = offsetof(PRT_PAGEBUFFER, data);
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameWndProc;
    wc.hInstance = g_instance;
    wc.lpszClassName = "hostprint_WINDOW";
    RegisterClassA(&wc);
    PRT_SetFormatJobForTest(ReadingFormatter);
}

}  // namespace

// fontconfig keeps parts of its configuration, read once, beyond every
// pointer to them; that is the library's, not a leak of the panel.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Setup(), true);
    (void)ready;
    // Kept to the end of the process: the loop it drives outlives no exit handler.
    static auto& drive = *new platform::testing::Driver;
    drive.SetPreTranslate([](MSG& m) { return g_mainDlg && IsDialogMessageA(g_mainDlg, &m); });
    PRT_SESSION* s = g_session;
    PRT_DefaultConfig();
    s->initialised = 1;
    s->modified = 0;
    s->bound = 0;
    s->printState = 0;
    s->configPath[0] = '\0';
    g_frame = CreateWindowA("hostprint_WINDOW", "HOSTPRINT", WS_OVERLAPPEDWINDOW, -100, -100, 1, 1, nullptr, nullptr,
                            g_instance, nullptr);
    // A file dialog moves the working directory, as it should; every input
    // starts from the same one.
    static char home[MAX_PATH];
    if (!home[0]) GetCurrentDirectoryA(sizeof home, home);
    SetCurrentDirectoryA(home);
    HWND dlg = CreateDialogParamA(g_instance, "PRINTMAINDLG", nullptr, EmuWndProc, 0);
    Input in{data, size};
    for (int steps = 0; in.n && steps < 64 && IsWindow(dlg); ++steps) {
        switch (in.Byte() % 5) {
        case 0: {  // an update
            uint8_t flags = in.Byte();
            s->printStateChanged = flags & 1;
            s->bindChanged = (flags >> 1) & 1;
            s->alarm = (flags >> 2) & 1;
            s->printDataReady = (flags >> 3) & 1;
            s->endOfJob = (flags >> 4) & 1;
            s->updateFlag54776 = (flags >> 5) & 1;
            if (s->bindChanged) s->bound = (flags >> 6) & 1;
            uint8_t state = in.Byte();
            s->printState = state & 7;
            s->connSettings.luType = static_cast<uint8_t>((state >> 3) & 3);
            s->connSettings.connType = static_cast<int16_t>((state >> 5) % 5);
            s->connSettings.lu1BufferSize = in.Word();
            s->lu3DataLength = static_cast<int16_t>(in.Word());
            s->lu3Model = in.Byte();
            s->lu3Rows = static_cast<int16_t>(in.Byte());
            s->lu3Columns = static_cast<int16_t>(in.Byte());
            s->statusCode = in.Byte();
            if (s->printDataReady) {
                // As the library hands data over: inside the print area.
                uint16_t length = in.Word();
                s->printData = s->printArea;
                s->printDataLength = length % (sizeof s->printArea + 1);
                for (uint32_t i = 0; i < 16 && in.n; ++i) s->printArea[i] = in.Byte();
            }
            PostMessageA(dlg, WM_DS_UPDATE, 0, 0);
            break;
        }
        case 1: {  // a status text
            uint8_t length = in.Byte();
            std::string text;
            while (text.size() < length && in.n) text.push_back(static_cast<char>(in.Byte() | 1));
            if (text.empty()) text = "x";
            ATOM atom = GlobalAddAtom(text.c_str());
            if (atom) PostMessageA(dlg, WM_DS_STATUS, atom, 0);
            break;
        }
        case 2: PostMessageA(dlg, WM_COMMAND, kCommands[in.Byte() % std::size(kCommands)], 0); break;
        case 3: drive.Advance(static_cast<DWORD>(in.Byte()) * 20); break;
        default:
            g_settings.timeout = in.Byte() % 4;
            g_settings.onPrintError = static_cast<int16_t>(in.Byte() % 3);
            break;
        }
        drive.Idle();
    }
    // Left unbound so that a close cannot wait for an unbind.
    s->bound = 0;
    s->modified = 0;
    if (IsWindow(dlg)) SendMessageA(dlg, WM_CLOSE, 0, 0);
    drive.Idle();
    drive.DestroyAll();
    PRT_ReleasePrintBuffer();
    g_mainDlg = nullptr;
    g_frame = nullptr;
    if (!g_settings.pageBufferHandle) {
        g_settings.pageBufferHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PRT_PAGEBUFFER));
        g_settings.pageBuffer = static_cast<PRT_PAGEBUFFER*>(GlobalLock(g_settings.pageBufferHandle));
        g_settings.pageBuffer->writePos = offsetof(PRT_PAGEBUFFER, data);
    }
    return 0;
}
