// The recording engine and its emulation window.
#include "recording_engine.h"

#include "fram.h"
#include "hostterm.h"

#include <tvzephlo.h>
#include <uikit/uikit.h>

#include <algorithm>
#include <cstring>

namespace httest {

namespace {
// The one store shared by the window, the engine and the loader functions below, reached through
// Rec(). Since they all append to the same log, the position of an entry tells the order of calls
// across them.
Recorder gRecorder;

// Uppercase digits without prefix or padding, so 0xF020 gives "F020"; a 32-bit value needs at most
// eight digits and the terminator.
std::string Hex(UINT value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// The engine's window: notes the messages and commands the frame passes on.
class RecordingEmulation : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        Recorder& r = Rec();
        // Takes in every message from 0x400 up, registered ones included, and keeps them from the
        // base class. The number is logged in hex and the parameters in decimal: WM_USER + 1 with
        // 5 and 0 reads "emulation 401 5 0".
        if (message >= WM_USER) {
            r.Note("emulation " + Hex(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
            return r.privateMessageResult;
        }
        switch (message) {
        case WM_SYSCOMMAND: {
            HWND frame = HT_State().frame != nullptr ? HT_State().frame->m_hWnd : nullptr;
            // The frame's state is sampled as the command arrives, so the entry shows whether the
            // frame was already minimised by then.
            r.Note("emulation syscommand " + Hex(static_cast<UINT>(wParam)) +
                   (frame != nullptr && ::IsIconic(frame) ? " frame-iconic" : " frame-open"));
            return 0;
        }
        case WM_SETFOCUS: {
            HWND frame = HT_State().frame != nullptr ? HT_State().frame->m_hWnd : nullptr;
            // wParam is the window losing the focus and may be null; without the null test a
            // missing frame would match it and count as "from-frame".
            const bool fromFrame = frame != nullptr && reinterpret_cast<HWND>(wParam) == frame;
            r.Note(std::string("emulation setfocus") + (fromFrame ? " from-frame" : ""));
            break;
        }
        case WM_GETMINMAXINFO:
            // An odd pair of sizes, easy to recognise when the frame passes this answer on as its
            // own minimum.
            if (lParam != 0) reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {321, 123};
            r.Note("emulation minmax");
            return 0;
        case WM_DESTROY:
            // Runs while the window handle is still valid, before the base class handles the
            // message and well before PostNcDestroy deletes the object.
            if (r.onEmulationDestroy) r.onEmulationDestroy();
            break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        // Without handler info this is a real command or a state update: it is noted and claimed,
        // which ends the routing here. With handler info the caller only asks who would handle it,
        // so the base class answers and nothing is logged.
        if (pHandlerInfo == nullptr) {
            Rec().Note((nCode == static_cast<int>(CN_UPDATE_COMMAND_UI) ? "update " : "command ") + std::to_string(nID));
            return TRUE;
        }
        return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    void PostNcDestroy() override {
        // Cleared only if it still points here, since a newer window or a reset may have replaced
        // it. The object was made with new and frees itself, so nothing may touch a member after
        // the delete.
        if (Rec().emulation == this) Rec().emulation = nullptr;
        delete this;
    }
};

// Reserved slots answer 0 and leave no entry, so a call to one does not show in the log.
#define HT_RESERVED(n) \
    LRESULT Slot##n() override { return 0; }
// The method's own name becomes the log entry. The answer is an expression evaluated at each call,
// so IsSessionReady follows a change the test makes to sessionReady midway.
#define HT_NOTED(type, name, answer) \
    type name() override {            \
        Rec().Note(#name);            \
        return answer;                \
    }

class RecordingEngine final : public hosteng::DisplayInterface {
public:
    HT_RESERVED(0)
    BOOL Open(HWND host, const char* commandLine, BOOL framed, BOOL popup) override {
        Recorder& r = Rec();
        r.Note("Open");
        // Keeps a null command line distinct from an empty one.
        r.openLine = commandLine != nullptr ? commandLine : "(null)";
        r.openFramed = framed;
        r.openPopup = popup;
        (void)host;
        return r.openResult;
    }
    BOOL QueryClose(HWND) override {
        Rec().Note("QueryClose");
        return Rec().queryCloseResult;
    }
    CWnd* CreateEmulationWindow(CWnd* parent, BOOL framed, const RECT* rect) override {
        Rec().Note("CreateEmulationWindow " + std::to_string(framed));
        auto* window = new RecordingEmulation;
        // A null rectangle gives an empty one at the origin, leaving the sizing to the parent.
        const CRect place = rect != nullptr ? CRect(*rect) : CRect(0, 0, 0, 0);
        if (!window->CreateEx(0, AfxRegisterWndClass(0), "emulation", WS_CHILD | WS_VISIBLE, place, parent, 1)) {
            delete window;
            return nullptr;
        }
        Rec().emulation = window;
        return window;
    }
    // Only noted: the window stays until something else destroys it, such as the end of its
    // parent.
    void DestroyEmulationWindow() override { Rec().Note("DestroyEmulationWindow"); }
    void AttachFrame(CFrameWnd* frame, CTVCustDockToolBar* toolBar, CTVCustStatusBar*, CCustMenu* menu) override {
        Rec().Note("AttachFrame");
        if (Rec().bindCustomMenu && menu != nullptr)
            menu->InitCustMenu(AfxGetInstanceHandle(), frame->m_hWnd, 128, 128, toolBar != nullptr ? toolBar->m_hWnd : nullptr,
                               "C:\\hostterm.mnu", 0, nullptr, TRUE);
    }
    HT_NOTED(BOOL, IsSessionReady, Rec().sessionReady)
    HT_NOTED(BOOL, ConnectionDialog, TRUE)
    HT_RESERVED(8)
    HT_NOTED(BOOL, PrintSetupDialog, TRUE)
    HT_NOTED(BOOL, PrintDialog, TRUE)
    HT_RESERVED(11)
    HT_RESERVED(12)
    HT_RESERVED(13)
    HT_RESERVED(14)
    void* GetSessionData() override {
        Rec().Note("GetSessionData");
        // Points into the recorder's own vector, so it holds only until the next load refills the
        // block or the recorder is reset.
        return Rec().block.data();
    }
    HT_NOTED(BOOL, ConnectHost, TRUE)
    void DisconnectHost(BOOL) override { Rec().Note("DisconnectHost"); }
    HT_RESERVED(18)
    BOOL SetEventSink(hosteng::DisplayEventSink* sink) override {
        Rec().Note("SetEventSink");
        Rec().sink = sink;
        return TRUE;
    }
    HT_RESERVED(20)
    HT_RESERVED(21)
    HT_RESERVED(22)
    void* LoadConfiguration(const char*) override { return nullptr; }
    HT_NOTED(BOOL, SaveConfiguration, TRUE)
    BOOL SaveConfigurationAs(const char*) override { return TRUE; }
    BOOL WriteTemporaryConfiguration(const RECT*, char*) override { return FALSE; }
    HT_NOTED(BOOL, ApplyConnection, TRUE)
    void ResetConnection() override {}
    BOOL SetCountryAlias(const char*) override { return TRUE; }
    void ShowStatusBar(BOOL) override {}
    void ShowButtonPad(BOOL) override {}
    HT_NOTED(BOOL, PasteClipboard, TRUE)
    HT_NOTED(BOOL, CopySelection, TRUE)
    HT_NOTED(BOOL, SelectWholeScreen, TRUE)
    HT_NOTED(BOOL, SnapshotDialog, TRUE)
    HT_NOTED(BOOL, ShowHelpContents, TRUE)
    HT_NOTED(BOOL, AboutDialog, TRUE)
    HT_NOTED(BOOL, RunKeyboardMapper, TRUE)
    HT_NOTED(BOOL, PrintScreen, TRUE)
    HT_NOTED(BOOL, CaptureToFileDialog, TRUE)
    HT_NOTED(BOOL, CaptureToPrinterDialog, TRUE)
    HT_NOTED(BOOL, DiagnosticLogDialog, TRUE)
    HT_NOTED(BOOL, ApplyPreferences, TRUE)
    void SetGraphicCopy(BOOL) override {}
    BOOL StartFileCapture(const char*) override { return TRUE; }
    HT_NOTED(BOOL, StartPrinterCapture, TRUE)
    HT_NOTED(int, FileTransferSendDialog, 0)
    HT_NOTED(int, FileTransferReceiveDialog, 0)
    HT_NOTED(int, FileTransferSetupDialog, 1)
    HT_RESERVED(50)
    BOOL TakeSnapshot(const char*, BOOL) override { return TRUE; }
    int GetColorCount() override { return 0; }
    BOOL SetColor(const hosteng::ColorEntry*) override { return TRUE; }
    int GetColors(hosteng::ColorEntry*, int) override { return 0; }
    // The 5250 engine's modeless dialog; the 3270 engine's profile count.
    LRESULT Slot55() override {
        // Counted apart from GetModelessDialog, though both return the same handle, so a test can
        // tell which of the two slots was asked.
        ++Rec().slot55Calls;
        return reinterpret_cast<LRESULT>(Rec().modelessDialog);
    }
    int GetProfiles(hosteng::ProfileEntry*, int) override { return 0; }
    void SetProfileBased(BOOL) override {}
    BOOL LoadProfile(const char*, hosteng::ConnectionRecord*) override { return FALSE; }
    void SetFont(const LOGFONTA*, BOOL) override {}
    HWND GetModelessDialog() override {
        ++Rec().slot60Calls;
        return Rec().modelessDialog;
    }
    void SetSelection(const RECT*) override {}
};

// Holds no state of its own, so one static object serves every load and is never freed.
RecordingEngine gEngine;

// The module handle the recording loader hands out: any value the frame
// only passes back.
HMODULE const kModule = reinterpret_cast<HMODULE>(static_cast<UINT_PTR>(0x5A5A0));

hosteng::DisplayInterface* GetRecordingInterface(HWND) {
    Rec().Note("GetDisplayInterface");
    return &gEngine;
}
void ClearRecordingInterface(int zero, hosteng::DisplayInterface* display) {
    Rec().Note("ClearDisplayInterface " + std::to_string(zero) + (display == &gEngine ? " engine" : " other"));
    ++Rec().clearCalls;
}

// Copies bytewise because the offset need not be aligned; the block must already reach four bytes
// past it.
void PutInt(std::vector<BYTE>& block, size_t offset, int32_t value) {
    std::memcpy(block.data() + offset, &value, sizeof value);
}

HMODULE LoadRecording(UINT libraryId, DWORD*) {
    Recorder& r = Rec();
    r.Note("Load " + std::to_string(libraryId));
    const HT_BUILD& build = HT_Build();
    // The record offset tells the two builds apart and picks the block size. This must come before
    // the writes below, which need the room and rely on the rest being zero.
    r.block.assign(build.recordOffset == 0xB5F8 ? sizeof(hosteng::DataBlock3270) : sizeof(hosteng::DataBlock5250), 0);
    const size_t record = build.recordOffset;
    std::memcpy(r.block.data() + record, r.sessionText.c_str(), r.sessionText.size() + 1);
    PutInt(r.block, record + build.placeOffset, r.storedPlace.left);
    PutInt(r.block, record + build.placeOffset + 4, r.storedPlace.top);
    // The recorder keeps edges but the block takes a size: the default 40, 30, 540, 430 is stored
    // as 40, 30, 500, 400.
    PutInt(r.block, record + build.placeOffset + 8, r.storedPlace.right - r.storedPlace.left);
    PutInt(r.block, record + build.placeOffset + 12, r.storedPlace.bottom - r.storedPlace.top);
    PutInt(r.block, record + build.restoreOffset, 7);
    return kModule;
}
FARPROC BindRecording(HMODULE module, LPCSTR name) {
    if (module != kModule) return nullptr;
    if (std::strcmp(name, "GetDisplayInterface") == 0) return reinterpret_cast<FARPROC>(GetRecordingInterface);
    if (std::strcmp(name, "ClearDisplayInterface") == 0) return reinterpret_cast<FARPROC>(ClearRecordingInterface);
    return nullptr;
}
void FreeRecording(HMODULE module) {
    // Nothing is unloaded; the entry shows whether the handle given back is the one LoadRecording
    // handed out.
    Rec().Note(module == kModule ? "Free engine" : "Free other");
    ++Rec().freeCalls;
}

HMODULE LoadNothing(UINT libraryId, DWORD* lastError) {
    // The attempt is logged even though it fails, so a test can see which library was asked for.
    Rec().Note("Load " + std::to_string(libraryId));
    if (lastError != nullptr) *lastError = ERROR_MOD_NOT_FOUND;
    return nullptr;
}
}  // namespace

int Recorder::Count(const std::string& line) const {
    // Matches whole entries, unlike Find: "Load 1" does not count "Load 12", while Find would stop
    // at it.
    return static_cast<int>(std::count(log.begin(), log.end(), line));
}
int Recorder::Find(const std::string& prefix) const {
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
    }
    return -1;
}

Recorder& Rec() { return gRecorder; }
// Restores the default answers as well as emptying the log, so a test sets its answers after this
// call.
void ResetRecorder() { gRecorder = Recorder{}; }

const HT_ENGINELOADER kRecordingLoader = {LoadRecording, BindRecording, FreeRecording};
const HT_ENGINELOADER kMissingLoader = {LoadNothing, BindRecording, FreeRecording};

}  // namespace httest
