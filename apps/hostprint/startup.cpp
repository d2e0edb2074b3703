// The printer program's start-up, its two windows, the short-name
// registration and the message loop.
#include "hostprint.h"

#include <tvcore32.h>
#include <tvfileio.h>
#include <tvsessnames.h>
#include <tvtoolbox.h>
#include <tvzephlo.h>

#include <cstdio>
#include <cstring>

// Brings the printer program up, runs its message loop and takes it down again. PRT_WinMain
// allocates the one session block, fills it from the command line, configuration and profile,
// attaches the transport, creates the windows and registers the session name. Almost everything
// here works on g_session, so that block must exist before the other steps and is freed after the
// steps that use it. The helpers for strings, captions and error boxes rely on g_instance and
// g_title, which are set early in the start-up.
HINSTANCE g_instance = nullptr;
HWND g_frame = nullptr;
HWND g_mainDlg = nullptr;
PRT_SESSION* g_session = nullptr;
PRT_SETTINGS g_settings;
PRT_MAINSTATE g_main;
PRT_CONNSETTINGS g_connCopy;
PRT_CONNSETTINGS g_connWork;
char g_title[21] = "3270 Printer";
int g_newShell = 1;
int g_win95 = 0;
int g_quitting = 0;
DWORD g_links = 0;

namespace {

HGLOBAL gSessionHandle = nullptr;
HMODULE gSessNames = nullptr;
SNS_HANDLE gSnsHandle = nullptr;
PFN_SNS_DllSetSession gSetSession = nullptr;
PFN_SNS_DllRelease gRelease = nullptr;
unsigned gVersion = 0;       // major * 256 + minor, read once
int gPlatformId = -1;
int gPageFormatChanged = 0;

constexpr int kMaxShortNameTries = 10;

// A nonzero gVersion marks the version as known, so the system is asked once. A version set by
// PRT_SetWindowsVersionForTest therefore stays in force, unless it is 0.
void ReadVersion() {
    if (gVersion) return;
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (GetVersionExA(&info)) {
        // Major in the high byte, minor in the low: 6.2 gives 6 * 256 + 2 = 1538. Versions packed
        // this way compare correctly as plain numbers.
        gVersion = (info.dwMajorVersion & 0xFF) * 256 + (info.dwMinorVersion & 0xFF);
        gPlatformId = static_cast<int>(info.dwPlatformId);
    } else {
        // When the query fails the system counts as 4.0 of the NT platform, so PRT_WinMain sets
        // g_newShell to 1 and g_win95 to 0.
        gVersion = 4 * 256;
        gPlatformId = 2;
    }
}

}  // namespace

// An id without a string gives an empty result, which PRT_ErrorBox relies on to detect a missing
// text. Longer strings are cut to 511 characters. Before g_instance is set, the module of the
// running program is used.
std::string PRT_String(UINT id) {
    char buf[512];
    int n = LoadStringA(g_instance ? g_instance : GetModuleHandleA(nullptr), id, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Copies at most size - 1 characters and always ends the field with a zero, unless size is 0, when
// nothing is written. A null text empties the field. A field of 21 bytes thus keeps up to 20
// characters.
void PRT_CopyField(char* field, size_t size, const char* text) {
    if (!size) return;
    size_t n = text ? std::strlen(text) : 0;
    if (n > size - 1) n = size - 1;
    if (n) std::memcpy(field, text, n);
    field[n] = '\0';
}

unsigned PRT_WindowsVersion() {
    ReadVersion();
    return gVersion;
}

void PRT_SetWindowsVersionForTest(unsigned majorMinor, int platformId) {
    gVersion = majorMinor;
    gPlatformId = platformId;
    g_newShell = (majorMinor >> 8) >= 4;
    g_win95 = platformId == 1;
}

std::string PRT_PrinterKey() {
    unsigned v = PRT_WindowsVersion();
    std::string key = PRT_String(861);
    // 800 is 3 * 256 + 32, version 3.32. Version 3.10 (778) uses the bare key, while 4.0 appends
    // "1024", so the suffix is the packed number and not a dotted version.
    if (v >= 800) key += std::to_string(v);
    return key;
}

// Returns 0 only for id 0, which shows nothing; otherwise 1 after the box is closed. Callers can
// pass a status straight in.
int PRT_ErrorBox(UINT stringId, HWND owner) {
    if (!stringId) return 0;
    std::string text = PRT_String(stringId);
    if (text.size() > 100) text.resize(100);
    if (text.empty()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, PRT_String(IDS_CONN_ERROR).c_str(), static_cast<int>(stringId));
        text = buf;
    }
    MessageBoxA(owner, text.c_str(), g_title, MB_OK | MB_ICONEXCLAMATION);
    return 1;
}

// Yes keeps the current configuration path and returns 1. Any other answer puts the previous path
// back, so the session does not go on pointing at the refused file.
int PRT_AskForeignConfig(UINT stringId) {
    int answer = MessageBoxA(g_frame, PRT_String(stringId).c_str(), g_title, MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) return 1;
    PRT_SetField(g_session->configPath, g_session->previousConfigPath);
    return 0;
}

// A bound session with a resource name shows that name; otherwise the file part of the
// configuration path is shown, or the untitled text when the path is empty. With the title "3270
// Printer", C:\X\A.CFG gives "3270 Printer - A.CFG".
void PRT_UpdateTitle(HWND window) {
    std::string caption = g_title;
    char resource[256] = "";
    if (g_session->bound && g_mainDlg) GetDlgItemTextA(g_mainDlg, IDC_RESOURCE_TEXT, resource, sizeof resource);
    if (g_session->bound && resource[0]) {
        caption += " - ";
        caption += resource;
    } else if (!g_session->bound || !resource[0]) {
        caption += " - ";
        const char* path = g_session->configPath;
        const char* slash = std::strrchr(path, '\\');
        const char* name = slash ? slash + 1 : path;
        caption += *name ? std::string(name) : PRT_String(IDS_UNTITLED);
    }
    char current[81] = "";
    if (window) GetWindowTextA(window, current, sizeof current);
    // Setting the text only on a change avoids needless repainting. With a null window the current
    // text is empty, so the frame is still updated.
    if (caption != current) {
        if (window) SetWindowTextA(window, caption.c_str());
        if (g_frame && g_frame != window) SetWindowTextA(g_frame, caption.c_str());
    }
}

int PRT_BindSessionNames() {
    gSessNames = LoadLibraryA("TVSESSNAMES.DLL");
    if (!gSessNames) return 0;
    auto init = reinterpret_cast<PFN_SNS_DllInit>(GetProcAddress(gSessNames, "SNS_DllInit"));
    gSetSession = reinterpret_cast<PFN_SNS_DllSetSession>(GetProcAddress(gSessNames, "SNS_DllSetSession"));
    gRelease = reinterpret_cast<PFN_SNS_DllRelease>(GetProcAddress(gSessNames, "SNS_DllRelease"));
    // A failed initialisation leaves the handle null but still returns 1: the library is loaded,
    // and PRT_RegisterShortName then answers 2 without calling it.
    if (init && !init(&gSnsHandle)) gSnsHandle = nullptr;
    return 1;
}

int PRT_RegisterShortName() {
    if (!gSnsHandle || !gSetSession) return 2;
    SNS_SESSION entry;
    int status = 0;
    // A service that keeps answering "repeat" must not hang the program.
    for (int tries = 0; tries < kMaxShortNameTries; ++tries) {
        // The block is filled afresh for each try, because the service writes its answer into it.
        std::memset(&entry, 0, sizeof entry);
        entry.kind = SNS_KIND_CLIENT4;
        entry.window = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_frame));
        // An unbound session sends 65535, which becomes -1 in the 16-bit field.
        entry.secondId = static_cast<int16_t>(g_session->bound ? g_session->connSettings.connType : 65535);
        gSetSession(&entry, gSnsHandle);
        status = entry.status;
        // Status 3 asks for a repeat. If all ten tries get it, 3 is returned to the caller.
        if (status != 3) break;
    }
    return status;
}

void PRT_SetSessionNamesForTest(PFN_SNS_DllSetSession setSession, SNS_HANDLE handle) {
    gSetSession = setSession;
    gSnsHandle = handle;
}

// The handle is released before FreeLibrary, since gRelease points into that library. Both are
// cleared, so a second call does nothing.
void PRT_ReleaseSessionNames() {
    if (gSnsHandle && gRelease) gRelease(&gSnsHandle);
    gSnsHandle = nullptr;
    if (gSessNames) FreeLibrary(gSessNames);
    gSessNames = nullptr;
}

// The first time, the user picks a connection type and is asked again after each failed attach,
// until one works or the dialog is cancelled (0). Later calls detach first and try the present
// type just once.
int PRT_AttachTransport(int firstTime) {
    HWND owner = nullptr;
    if (firstTime) {
        int type = PRT_AskConnType(nullptr, 1);
        if (type < 0) return 0;
        g_session->connSettings.connType = static_cast<int16_t>(type);
    } else {
        DSDetach(g_session);
        owner = g_mainDlg ? GetTopWindow(g_mainDlg) : nullptr;
    }
    while (!DSAttach(g_session)) {
        if (!firstTime) return 0;
        int type = PRT_AskConnType(owner, 1);
        if (type < 0) return 0;
        g_session->connSettings.connType = static_cast<int16_t>(type);
    }
    // The type came from the user and not from the configuration, so the session counts as
    // changed.
    if (firstTime) g_session->modified = 1;
    DSSetTermHandle(g_session, g_mainDlg);
    PRT_SetupCodePage();
    return 1;
}

// The block is movable memory that stays locked until PRT_FreeSession, which keeps g_session valid
// throughout. It starts zeroed, so only the two fields set to 1 differ from the allocation.
// Returns null when memory runs out.
PRT_SESSION* PRT_AllocSession() {
    gSessionHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PRT_SESSION));
    g_session = gSessionHandle ? static_cast<PRT_SESSION*>(GlobalLock(gSessionHandle)) : nullptr;
    if (g_session) {
        g_session->initialised = 0;
        g_session->connSettings.connType = 0;
        g_session->connSettings.reservedStart = 1;
        g_session->connSettings.saaSessions = 1;
    }
    return g_session;
}

void PRT_FreeSession() {
    if (gSessionHandle) {
        GlobalUnlock(gSessionHandle);
        GlobalFree(gSessionHandle);
    }
    gSessionHandle = nullptr;
    g_session = nullptr;
}

namespace {

int RegisterClasses() {
    WNDCLASSA wc{};
    wc.style = CS_CLASSDC;
    wc.lpfnWndProc = FrameWndProc;
    wc.hInstance = g_instance;
    wc.hIcon = LoadIconA(g_instance, "AAMFPRICON");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "hostprint_WINDOW";
    return RegisterClassA(&wc) != 0;
}

}  // namespace

// The frame is a 1 by 1 window placed off the screen and not shown here; the dialog is what the
// user sees. Only a missing frame gives 0, so callers must still test g_mainDlg.
int PRT_CreateWindows() {
    g_frame = CreateWindowA("hostprint_WINDOW", "HOSTPRINT", WS_OVERLAPPEDWINDOW, -100, -100, 1, 1, nullptr, nullptr,
                            g_instance, nullptr);
    if (!g_frame) return 0;
    g_mainDlg = CreateDialogParamA(g_instance, "PRINTMAINDLG", nullptr, EmuWndProc, 0);
    if (g_mainDlg) {
        // The main dialog has no menu engine: the links library is given
        // the dialog itself and answers a handle, or 0 when it refuses.
        tagZEPHLO_CREATESTRUCT links;
        links.hModule = g_instance;
        links.lpszAppName = "HOSTPRINT";
        links.hFrame = g_mainDlg;
        links.nFirstID = 10000;
        links.nLastID = 12000;
        links.dwFlags = 1041;
        g_links = ZEPHLO_Create(&links);
    }
    return 1;
}

int PRT_WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int show) {
    ReadVersion();
    g_newShell = (gVersion >> 8) >= 4;
    g_win95 = gPlatformId == 1;
    g_instance = instance;
    if (!previous) RegisterClasses();
    if (!PRT_AllocSession()) return 0;
    PRT_SetField(g_title, PRT_String(IDS_TITLE).c_str());
    Ctl3dRegister(instance);
    Ctl3dAutoSubclass(instance);

    PRT_CMDARGS args;
    int understood = 0;
    // Parsed before any configuration is loaded, as it can supply the configuration path. The
    // session block starts zeroed, so a path found below can only come from here.
    if (cmdLine && *cmdLine) understood = PRT_ParseCmdLine(cmdLine, &args);
    g_connCopy = g_session->connSettings;
    gPageFormatChanged = 1;

    if (!g_session->configPath[0]) {
        char path[256] = "";
        if (TVCfgGetName("HOSTPRINT", nullptr, "HOSTPRINT.CFG", path, sizeof path) && TV_FileExists(path, FALSE)) {
            PRT_SetField(g_session->configPath, path);
            g_session->previousConfigPath[0] = '\0';
            PRT_LoadConfig();
        } else {
            g_session->configPath[0] = '\0';
            PRT_DefaultConfig();
        }
    } else {
        PRT_LoadConfig();
    }
    // Set while the command line or configuration was handled. Neither the page buffer nor the
    // transport exists yet, so only the session is freed.
    if (g_quitting) {
        PRT_FreeSession();
        return 0;
    }
    // Applied after the load, so that the command line wins over the configuration file.
    if (understood) PRT_ApplyCommandLine();
    if (g_session->connSettings.connProfileUse && g_session->connSettings.connProfile[0])
        PRT_LoadProfile(g_session->connSettings.connProfile);

    g_settings.pageBufferHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PRT_PAGEBUFFER));
    g_settings.pageBuffer =
        g_settings.pageBufferHandle ? static_cast<PRT_PAGEBUFFER*>(GlobalLock(g_settings.pageBufferHandle)) : nullptr;
    // writePos counts from the start of the structure and not from the data array, so an empty
    // buffer starts at the offset of data.
    if (g_settings.pageBuffer) g_settings.pageBuffer->writePos = offsetof(PRT_PAGEBUFFER, data);

    // The configured type is tried silently first; the user is asked only when that fails.
    if (!DSAttach(g_session) && !PRT_AttachTransport(1)) {
        MessageBoxA(nullptr, PRT_String(IDS_NO_CONNECTION).c_str(), g_title, MB_OK | MB_ICONEXCLAMATION);
        PRT_FreeCodePages();
        PRT_FreePageBuffer();
        PRT_FreeSession();
        return 0;
    }
    g_session->attached = 1;
    DSPrepareConn(g_session);
    PRT_SetupCodePage();

    PRT_CreateWindows();
    // The transport was attached before the dialog existed, so it gets the window handle now.
    DSSetTermHandle(g_session, g_mainDlg);
    if (!PRT_BindSessionNames()) {
        DSDetach(g_session);
        PRT_FreeCodePages();
        PRT_FreePageBuffer();
        PRT_FreeSession();
        PRT_ReleaseSessionNames();
        if (g_mainDlg) DestroyWindow(g_mainDlg);
        if (g_frame) DestroyWindow(g_frame);
        return 0;
    }
    PRT_RegisterShortName();
    // 2, 6 and 7 are the Windows show commands for a minimised start (SW_SHOWMINIMIZED,
    // SW_MINIMIZE, SW_SHOWMINNOACTIVE). The command line can ask for the same.
    if (show == 2 || show == 6 || show == 7 || g_cmdConn.minimised) g_session->minimised = 1;
    g_session->initialised = 1;
    PRT_UpdateTitle(g_frame);
    g_main.connecting = 0;
    if (g_session->connectAtStart) {
        if (g_session->startProfile[0]) {
            // A start profile replaces the configured one in the session block, so later
            // connections use it too.
            PRT_SetField(g_session->connSettings.connProfile, g_session->startProfile);
            g_session->connSettings.connProfileUse = 1;
            PRT_LoadProfile(g_session->connSettings.connProfile);
        } else if (g_session->connSettings.connProfileUse && g_session->connSettings.connProfile[0]) {
            PRT_LoadProfile(g_session->connSettings.connProfile);
        }
        // The dialog starts the first connection, now that the profile of
        // the command line is in the block.
        if (g_mainDlg) PRT_ConnectAtStart(g_mainDlg);
    }
    if (g_mainDlg) ShowWindow(g_mainDlg, g_session->minimised ? SW_SHOWMINNOACTIVE : SW_SHOW);

    MSG msg;
    // GetMessageA gives 0 for WM_QUIT and -1 on an error; both end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // IsDialogMessageA has already dispatched what it accepts, such as Tab and Enter, so
        // passing it on would handle it twice. IsWindow covers a dialog destroyed while g_mainDlg
        // still holds its handle.
        if (g_mainDlg && IsWindow(g_mainDlg) && IsDialogMessageA(g_mainDlg, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The connection is closed before the transport is detached, and the session goes last because
    // both calls need it.
    if (g_session->bound) DSCloseConn(g_session);
    DSDetach(g_session);
    PRT_ReleaseSessionNames();
    Ctl3dUnregister(instance);
    PRT_FreeCodePages();
    PRT_FreePageBuffer();
    PRT_FreeSession();
    return static_cast<int>(msg.wParam);
}
