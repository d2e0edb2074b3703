// The core both terminal engines share: the display interface's slots, the
// connection (platform sockets, the block-mode Telnet client), the
// configuration file, the emulation window and the test settings. An engine
// gives it its data block's layout and its data-stream part.
#pragma once

#include "displayinterface.h"
#include "terminal.h"

#include <tnclient.h>

#include <platform/win32.h>

#include <memory>
#include <string>
#include <vector>

namespace hosteng {

class EmulationWindow;

// Where the core finds the fields it keeps in an engine's data block; the
// pointers a block lacks are null.
struct BlockView {
    void* block = nullptr;
    ConnectionRecord* connection = nullptr;
    char* sessionText = nullptr;  // 256 bytes
    char* configFile = nullptr;   // 256 bytes
    int32_t* saveFlag = nullptr;
    int32_t* frame = nullptr;  // x, y, width, height
    int32_t* restore = nullptr;
    int32_t* configurationLoaded = nullptr;
    RECT* selection = nullptr;
    char* countryAlias = nullptr;  // 4 bytes
    int32_t* statusBarShown = nullptr;
    int32_t* buttonPadShown = nullptr;
    LOGFONTA* font = nullptr;
    int32_t* fontAdjust = nullptr;
    uint8_t* pastePossible = nullptr;
};

// What differs between the engines.
struct EngineTraits {
    const char* name;          // "tv3270eng": logs, the test settings' key
    const char* program;       // "term3270": the session text
    bool tn5250;               // 5250 negotiation and keys
    int defaultModel;
    bool slot55IsModelessDialog;
};

class Engine : public DisplayInterface {
public:
    Engine(const EngineTraits& traits, BlockView view, std::unique_ptr<Terminal> terminal);
    virtual ~Engine();

    // The test settings under HKCU "Software\Tarvic\Standins\<engine>":
    // "RefuseLoad" (DWORD nonzero: GetDisplayInterface answers null),
    // "Slot<N>" (DWORD: the answer of slot N), "LogFile" (text).
    static bool LoadRefused(const char* engineName);

    // --- DisplayInterface
    LRESULT Slot0() override { return 0; }
    BOOL Open(HWND host, const char* commandLine, BOOL framed, BOOL popup) override;
    BOOL QueryClose(HWND host) override;
    CWnd* CreateEmulationWindow(CWnd* parent, BOOL framed, const RECT* rect) override;
    void DestroyEmulationWindow() override;
    void AttachFrame(CFrameWnd* frame, CTVCustDockToolBar* toolBar, CTVCustStatusBar* statusBar,
                     CCustMenu* menu) override;
    BOOL IsSessionReady() override;
    BOOL ConnectionDialog() override { return Dialog(kSlotConnectionDialog, "connection dialog"); }
    LRESULT Slot8() override { return 0; }
    BOOL PrintSetupDialog() override { return Dialog(kSlotPrintSetupDialog, "print set-up dialog"); }
    BOOL PrintDialog() override { return Dialog(kSlotPrintDialog, "print dialog"); }
    LRESULT Slot11() override { return 0; }
    LRESULT Slot12() override { return 0; }
    LRESULT Slot13() override { return 0; }
    LRESULT Slot14() override { return 0; }
    void* GetSessionData() override { return view_.block; }
    BOOL ConnectHost() override;
    void DisconnectHost(BOOL freeResources) override;
    LRESULT Slot18() override { return 0; }
    BOOL SetEventSink(DisplayEventSink* sink) override;
    LRESULT Slot20() override { return 0; }
    LRESULT Slot21() override { return 0; }
    LRESULT Slot22() override { return 0; }
    void* LoadConfiguration(const char* path) override;
    BOOL SaveConfiguration() override;
    BOOL SaveConfigurationAs(const char* path) override;
    BOOL WriteTemporaryConfiguration(const RECT* popupRect, char* path) override;
    BOOL ApplyConnection() override { return Answer(kSlotApplyConnection, 1); }
    void ResetConnection() override;
    BOOL SetCountryAlias(const char* alias) override;
    void ShowStatusBar(BOOL show) override;
    void ShowButtonPad(BOOL show) override;
    BOOL PasteClipboard() override;
    BOOL CopySelection() override;
    BOOL SelectWholeScreen() override;
    BOOL SnapshotDialog() override { return Dialog(kSlotSnapshotDialog, "snapshot dialog"); }
    BOOL ShowHelpContents() override { return Dialog(kSlotShowHelpContents, "help contents"); }
    BOOL AboutDialog() override { return Dialog(kSlotAboutDialog, "about dialog"); }
    BOOL RunKeyboardMapper() override { return Dialog(kSlotRunKeyboardMapper, "keyboard mapper"); }
    BOOL PrintScreen() override { return Dialog(kSlotPrintScreen, "print screen"); }
    BOOL CaptureToFileDialog() override { return Dialog(kSlotCaptureToFileDialog, "capture to file dialog"); }
    BOOL CaptureToPrinterDialog() override { return Dialog(kSlotCaptureToPrinterDialog, "capture to printer dialog"); }
    BOOL DiagnosticLogDialog() override { return Dialog(kSlotDiagnosticLogDialog, "diagnostic log dialog"); }
    BOOL ApplyPreferences() override;
    void SetGraphicCopy(BOOL on) override;
    BOOL StartFileCapture(const char* path) override;
    BOOL StartPrinterCapture() override { return Dialog(kSlotStartPrinterCapture, "printer capture"); }
    int FileTransferSendDialog() override;
    int FileTransferReceiveDialog() override;
    int FileTransferSetupDialog() override { return Answer(kSlotFileTransferSetupDialog, 1); }
    LRESULT Slot50() override { return 0; }
    BOOL TakeSnapshot(const char* path, BOOL append) override;
    int GetColorCount() override;
    BOOL SetColor(const ColorEntry* color) override;
    int GetColors(ColorEntry* entries, int maximum) override;
    LRESULT Slot55() override;
    int GetProfiles(ProfileEntry* entries, int maximum) override;
    void SetProfileBased(BOOL on) override;
    BOOL LoadProfile(const char* name, ConnectionRecord* connection) override;
    void SetFont(const LOGFONTA* font, BOOL adjust) override;
    HWND GetModelessDialog() override { return nullptr; }
    void SetSelection(const RECT* rect) override;

    // --- for the emulation window and the socket window
    Terminal& Screen() { return *terminal_; }
    const BlockView& View() const { return view_; }
    const EngineTraits& Traits() const { return traits_; }
    void KeyTyped(const KeyEvent& key);
    void CellClicked(int row, int column);
    void SelectionDone(const RECT& cells);
    void EmulationWindowGone();
    void OnSocket(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    std::string ScreenText() const;  // rows, one a line
    bool Connected() const { return socket_ != INVALID_SOCKET && negotiated_; }
    void Log(const std::string& line);
    std::string OperatorLine() const;
    COLORREF Color(int id, bool background) const;

private:
    BOOL Dialog(int slot, const char* what);
    int Answer(int slot, int value) const;
    bool ReadConfiguration(const char* path);
    bool WriteConfiguration(const char* path, bool connectAtStart, const RECT* place);
    void SetDefaults();
    void StartConnect();
    void UpdateTitle();
    void CloseSocket(bool notify);
    void SendBytes(std::string_view bytes);
    void HostRecord(std::string_view record);
    void SendRecords(const std::vector<std::string>& records);
    void ScreenChanged();
    void FireState(int state);
    void WriteRows(HANDLE file) const;
    void Capture();
    void Disconnected();
    void AttachBars(CFrameWnd* frame, CTVCustDockToolBar* toolBar, CTVCustStatusBar* statusBar, CCustMenu* menu);

    struct Profile {
        std::string name;
        ConnectionRecord connection;
    };

    EngineTraits traits_;
    BlockView view_;
    std::unique_ptr<Terminal> terminal_;
    DisplayEventSink* sink_ = nullptr;
    HWND host_ = nullptr;
    HWND socketWindow_ = nullptr;
    EmulationWindow* window_ = nullptr;
    bool opened_ = false;
    bool popup_ = false;
    bool connectAtStart_ = false;
    bool userDisconnect_ = false;
    SOCKET socket_ = INVALID_SOCKET;
    bool negotiated_ = false;
    std::unique_ptr<tnclient::Client> telnet_;
    // A client ended from inside one of its own callbacks lives on until
    // the next connection, so the call it is in returns safely.
    std::unique_ptr<tnclient::Client> retiredTelnet_;
    std::string lastOperatorLine_;
    std::string captureFile_;
    std::vector<ColorEntry> colors_;
    std::vector<Profile> profiles_;
    std::string logFile_;
    bool wsaStarted_ = false;
};

// The fields every engine's block and record have.
template <class BlockT>
BlockView CommonView(BlockT* b) {
    BlockView v;
    v.block = b;
    v.connection = &b->connection;
    v.sessionText = b->record.sessionText;
    v.configFile = b->record.configFile;
    v.saveFlag = &b->record.saveFlag;
    v.frame = &b->record.frameX;
    v.restore = &b->record.restore;
    v.configurationLoaded = &b->configurationLoaded;
    v.selection = &b->selection;
    return v;
}

// An engine owning its data block (zeroed before the core fills it).
template <class BlockT, class TerminalT>
class EngineOf : public Engine {
public:
    EngineOf(const EngineTraits& traits, std::unique_ptr<BlockT> block, BlockView view)
        : Engine(traits, view, std::make_unique<TerminalT>()), block_(std::move(block)) {}

protected:
    std::unique_ptr<BlockT> block_;
};

// Window messages of the core's hidden socket window.
constexpr UINT kSocketMessage = WM_USER + 100;
constexpr UINT kConnectAtStartMessage = WM_USER + 101;
constexpr UINT_PTR kReconnectTimer = 1;

// Command-line words: "-f file" (quoted or not), "host [port]"; other
// switches are skipped.
struct CommandLine {
    std::string configFile;
    std::string host;
    int port = 0;
};
CommandLine ParseCommandLine(const char* text);

}  // namespace hosteng
