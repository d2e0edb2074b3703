// The terminal engines' display interface: what term3270, term5250 and the
// 3270 ActiveX control call on tv3270eng and tv5250eng, and the data block
// whose fields they read and write at fixed offsets.
//
// Both sides are built by the same compiler, so the interface is a C++ class
// whose virtual functions are the numbered slots, declared in slot order: the
// vtable index of each function is its slot number (tests check it). Slots
// no host calls are kept as reserved entries so that the numbers never move.
// Neither class has a virtual destructor, which would take vtable entries:
// the engine frees its interface in ClearDisplayInterface, the host owns its
// sink.
//
// Add new slots only after slot 61, and new data-block fields only inside the
// reserved ranges: hosts built against an older copy keep working.
#pragma once

#include <platform/gdi.h>
#include <platform/types.h>

#include <cstddef>
#include <cstdint>

class CWnd;
class CFrameWnd;
class CTVCustDockToolBar;
class CTVCustStatusBar;
class CCustMenu;

namespace hosteng {

// ---------------------------------------------------------------------------
// Records shared by pointer between host and engine.

// Connection type codes at the start of the connection record and of every
// profile entry.
enum ConnectionTypeCode : uint16_t {
    kConnTN3270 = 0,
    kConnNW4SAA = 1,
    kConnCoax = 2,
    kConnNTServer = 3,
    kConn8022 = 4,
};

// The connection record (0xC2C bytes), at 0xA9CC in the 3270 engine's data
// block. Texts are zero-terminated; their sizes hold the longest text a host
// stores plus its zero.
struct ConnectionRecord {
    uint16_t connectionType;  // ConnectionTypeCode
    uint8_t reserved002[0x12C - 0x002];
    int16_t model;  // 2 24x80, 3 32x80, 4 43x80, 5 27x132
    uint8_t reserved12E[0x134 - 0x12E];
    char hostName[80];
    uint8_t reserved184[0x1D4 - 0x184];
    char deviceName[80];  // TN3270E device (LU) name; 5250: DEVNAME
    uint8_t reserved224[0x2C4 - 0x224];
    uint16_t port;
    uint8_t reserved2C6[2];
    int32_t useTN3270E;
    uint8_t reserved2CC[0x2D8 - 0x2CC];
    int32_t extendedDataStream;
    int32_t extendedAttributes;
    int32_t autoReconnect;
    int32_t exitOnDisconnect;
    uint8_t reserved2E8[0x444 - 0x2E8];
    // Gateway connection (type 1).
    int32_t gatewayZero;
    char userName[49];
    char password[49];
    char server[81];
    char service[10];
    char luName[10];  // LU name (kind 0) or LU pool name (kind 1)
    uint8_t reserved50F[0x574 - 0x50F];
    uint8_t luKind;
    uint8_t reserved575;
    uint8_t gatewayMode;
    uint8_t reserved577;
    uint16_t transport;
    uint8_t reserved57A[0x774 - 0x57A];
    // 802.2 connection (type 4).
    uint8_t hostMacAddress[6];
    uint8_t exchangeId[4];  // most significant first
    uint8_t sapLocal;
    uint8_t sapRemote;
    uint8_t luNumber8022;
    uint8_t lanAdapter;
    uint16_t maxDataSize;
    // Coax adapter connection (type 2).
    uint16_t coaxCardIo;
    uint16_t coaxCardRamFrame;
    uint8_t reserved788[0x790 - 0x788];
    uint8_t coaxLuNumber;
    uint8_t reserved791[3];
    int32_t coaxVariant;  // 1 CUT, 0 DFT
    uint8_t reserved798[4];
    // Server gateway connection (type 3).
    char serverLuName[10];
    uint8_t reserved7A6[2];
    int32_t serverNoLuName;
    uint8_t reserved7AC[0x82C - 0x7AC];
    // Graphics.
    int32_t graphicsEnable;
    uint8_t reserved830[0x83C - 0x830];
    int32_t graphicsApa;
    int32_t graphicsProgramSymbol;
    uint8_t reserved844[0x84C - 0x844];
    int32_t graphicsUseMouse;
    int16_t graphicsHostFontHeight;
    int16_t graphicsHostFontWidth;
    uint8_t reserved854[0xB96 - 0x854];
    uint16_t profileBased;  // 1 when the connection came from a profile
    char profileName[80];
    int32_t titleUseDefault;
    char title[62];
    uint8_t reservedC2A[2];
};

static_assert(offsetof(ConnectionRecord, model) == 0x12C);
static_assert(offsetof(ConnectionRecord, hostName) == 0x134);
static_assert(offsetof(ConnectionRecord, deviceName) == 0x1D4);
static_assert(offsetof(ConnectionRecord, port) == 0x2C4);
static_assert(offsetof(ConnectionRecord, useTN3270E) == 0x2C8);
static_assert(offsetof(ConnectionRecord, extendedDataStream) == 0x2D8);
static_assert(offsetof(ConnectionRecord, extendedAttributes) == 0x2DC);
static_assert(offsetof(ConnectionRecord, autoReconnect) == 0x2E0);
static_assert(offsetof(ConnectionRecord, exitOnDisconnect) == 0x2E4);
static_assert(offsetof(ConnectionRecord, gatewayZero) == 0x444);
static_assert(offsetof(ConnectionRecord, userName) == 0x448);
static_assert(offsetof(ConnectionRecord, password) == 0x479);
static_assert(offsetof(ConnectionRecord, server) == 0x4AA);
static_assert(offsetof(ConnectionRecord, service) == 0x4FB);
static_assert(offsetof(ConnectionRecord, luName) == 0x505);
static_assert(offsetof(ConnectionRecord, luKind) == 0x574);
static_assert(offsetof(ConnectionRecord, gatewayMode) == 0x576);
static_assert(offsetof(ConnectionRecord, transport) == 0x578);
static_assert(offsetof(ConnectionRecord, hostMacAddress) == 0x774);
static_assert(offsetof(ConnectionRecord, exchangeId) == 0x77A);
static_assert(offsetof(ConnectionRecord, sapLocal) == 0x77E);
static_assert(offsetof(ConnectionRecord, sapRemote) == 0x77F);
static_assert(offsetof(ConnectionRecord, luNumber8022) == 0x780);
static_assert(offsetof(ConnectionRecord, lanAdapter) == 0x781);
static_assert(offsetof(ConnectionRecord, maxDataSize) == 0x782);
static_assert(offsetof(ConnectionRecord, coaxCardIo) == 0x784);
static_assert(offsetof(ConnectionRecord, coaxCardRamFrame) == 0x786);
static_assert(offsetof(ConnectionRecord, coaxLuNumber) == 0x790);
static_assert(offsetof(ConnectionRecord, coaxVariant) == 0x794);
static_assert(offsetof(ConnectionRecord, serverLuName) == 0x79C);
static_assert(offsetof(ConnectionRecord, serverNoLuName) == 0x7A8);
static_assert(offsetof(ConnectionRecord, graphicsEnable) == 0x82C);
static_assert(offsetof(ConnectionRecord, graphicsApa) == 0x83C);
static_assert(offsetof(ConnectionRecord, graphicsProgramSymbol) == 0x840);
static_assert(offsetof(ConnectionRecord, graphicsUseMouse) == 0x84C);
static_assert(offsetof(ConnectionRecord, graphicsHostFontHeight) == 0x850);
static_assert(offsetof(ConnectionRecord, graphicsHostFontWidth) == 0x852);
static_assert(offsetof(ConnectionRecord, profileBased) == 0xB96);
static_assert(offsetof(ConnectionRecord, profileName) == 0xB98);
static_assert(offsetof(ConnectionRecord, titleUseDefault) == 0xBE8);
static_assert(offsetof(ConnectionRecord, title) == 0xBEC);
static_assert(sizeof(ConnectionRecord) == 0xC2C);

// A connection profile as GetProfiles hands it out (130 bytes).
struct ProfileEntry {
    uint16_t connectionType;  // ConnectionTypeCode
    char name[128];
};
static_assert(offsetof(ProfileEntry, name) == 2);
static_assert(sizeof(ProfileEntry) == 130);

// A named screen colour as GetColors and SetColor take it (52 bytes).
struct ColorEntry {
    char name[32];
    int32_t colorId;
    COLORREF foreground;
    COLORREF background;
    COLORREF defaultForeground;
    COLORREF defaultBackground;
};
static_assert(offsetof(ColorEntry, colorId) == 32);
static_assert(offsetof(ColorEntry, foreground) == 36);
static_assert(offsetof(ColorEntry, background) == 40);
static_assert(offsetof(ColorEntry, defaultForeground) == 44);
static_assert(offsetof(ColorEntry, defaultBackground) == 48);
static_assert(sizeof(ColorEntry) == 52);

// ---------------------------------------------------------------------------
// The 3270 engine's data block.

// The engine record of the 3270 engine, at 0xB5F8 in its data block. The
// front end shows its leading text as the session text, places its frame
// from the stored position and clears the restore field when the frame is
// restored.
struct EngineRecord3270 {
    char sessionText[256];
    uint8_t reserved100[0x200 - 0x100];
    char configFile[256];  // current configuration file (block 0xB7F8)
    int32_t saveFlag;      // block 0xB8F8
    uint8_t reserved304[0x618 - 0x304];
    char countryAlias[4];  // three letters and a zero (block 0xBC10)
    uint8_t reserved61C[4];
    int32_t frameX;
    int32_t frameY;
    int32_t frameWidth;
    int32_t frameHeight;
    uint8_t reserved630[0x64C - 0x630];
    char hllapiShortName;  // block 0xBC44
    uint8_t reserved64D[0x75C - 0x64D];
    int32_t restore;
};
static_assert(offsetof(EngineRecord3270, configFile) == 0x200);
static_assert(offsetof(EngineRecord3270, saveFlag) == 0x300);
static_assert(offsetof(EngineRecord3270, countryAlias) == 0x618);
static_assert(offsetof(EngineRecord3270, frameX) == 0x620);
static_assert(offsetof(EngineRecord3270, frameY) == 0x624);
static_assert(offsetof(EngineRecord3270, frameWidth) == 0x628);
static_assert(offsetof(EngineRecord3270, frameHeight) == 0x62C);
static_assert(offsetof(EngineRecord3270, hllapiShortName) == 0x64C);
static_assert(offsetof(EngineRecord3270, restore) == 0x75C);
static_assert(sizeof(EngineRecord3270) == 0x760);

// The six hot-spot flags.
struct HotSpotFlags {
    int32_t templatePFxx;
    int32_t templateFxx;
    int32_t templateFPxx;
    int32_t templateXx;
    int32_t copyToCaret;
    int32_t useAsScriptName;
};
static_assert(sizeof(HotSpotFlags) == 24);

// Copy style values (copyStyle, lastTextCopyStyle).
enum CopyStyle : uint16_t { kCopyLine = 0, kCopyBlock = 1, kCopyGraphic = 2 };

struct DataBlock3270 {
    uint8_t reserved0000[0xA9CC];
    ConnectionRecord connection;
    EngineRecord3270 record;
    uint8_t reservedBD58[0xBD60 - 0xBD58];
    uint8_t pastePossible;
    uint8_t reservedBD61[0xBD84 - 0xBD61];
    RECT selection;  // start column, start row, end column, end row
    uint8_t reservedBD94[0xBDA0 - 0xBD94];
    int32_t alwaysAutoSkip;
    int32_t cursorType;  // bit 0: block cursor
    int32_t typeAhead;
    int32_t nullProcessing;
    int32_t fieldOutlining;
    int32_t showNulls;
    int32_t showAttributes;
    int32_t deleteAfterBackspace;
    int32_t autoReset;
    int32_t numericFieldsSupport;
    uint8_t reservedBDC8[4];
    int32_t verticalRuler;
    int32_t horizontalRuler;
    uint8_t reservedBDD4[4];
    LOGFONTA font;
    uint8_t reservedBE14[0xBE68 - 0xBE14];
    int32_t fontAdjust;
    uint8_t reservedBE6C[0xCA60 - 0xBE6C];
    int32_t buttonPadShown;
    int32_t statusBarShown;
    int32_t rulersOn;
    uint8_t reservedCA6C[0xCA84 - 0xCA6C];
    uint16_t pasteStyle;
    uint8_t reservedCA86[2];
    int32_t pasteTabsToSpaces;
    uint16_t pasteTabSize;
    uint16_t pasteBeyondLineEnd;
    int32_t copyFieldAttributesToTabs;
    int32_t copySpacesToTabs;
    uint16_t copyMinimumTabRun;
    uint16_t copyStyle;
    uint16_t lastTextCopyStyle;
    uint8_t reservedCA9E[2];
    HotSpotFlags hotSpot;
    uint8_t reservedCAB8[0xD5F0 - 0xCAB8];
    int32_t configurationLoaded;  // nonzero when the block is usable
    uint8_t reservedD5F4[0xD627 - 0xD5F4];
    uint8_t graphicsAvailable;
    uint8_t reservedD628[0xD820 - 0xD628];
    int32_t connectionByHand;
    uint8_t reservedD824[0xD830 - 0xD824];
};
static_assert(offsetof(DataBlock3270, connection) == 0xA9CC);
static_assert(offsetof(DataBlock3270, record) == 0xB5F8);
static_assert(offsetof(DataBlock3270, record.configFile) == 0xB7F8);
static_assert(offsetof(DataBlock3270, record.saveFlag) == 0xB8F8);
static_assert(offsetof(DataBlock3270, record.countryAlias) == 0xBC10);
static_assert(offsetof(DataBlock3270, record.hllapiShortName) == 0xBC44);
static_assert(offsetof(DataBlock3270, pastePossible) == 0xBD60);
static_assert(offsetof(DataBlock3270, selection.left) == 0xBD84);
static_assert(offsetof(DataBlock3270, selection.top) == 0xBD88);
static_assert(offsetof(DataBlock3270, selection.right) == 0xBD8C);
static_assert(offsetof(DataBlock3270, selection.bottom) == 0xBD90);
static_assert(offsetof(DataBlock3270, alwaysAutoSkip) == 0xBDA0);
static_assert(offsetof(DataBlock3270, cursorType) == 0xBDA4);
static_assert(offsetof(DataBlock3270, typeAhead) == 0xBDA8);
static_assert(offsetof(DataBlock3270, nullProcessing) == 0xBDAC);
static_assert(offsetof(DataBlock3270, fieldOutlining) == 0xBDB0);
static_assert(offsetof(DataBlock3270, showNulls) == 0xBDB4);
static_assert(offsetof(DataBlock3270, showAttributes) == 0xBDB8);
static_assert(offsetof(DataBlock3270, deleteAfterBackspace) == 0xBDBC);
static_assert(offsetof(DataBlock3270, autoReset) == 0xBDC0);
static_assert(offsetof(DataBlock3270, numericFieldsSupport) == 0xBDC4);
static_assert(offsetof(DataBlock3270, verticalRuler) == 0xBDCC);
static_assert(offsetof(DataBlock3270, horizontalRuler) == 0xBDD0);
static_assert(offsetof(DataBlock3270, font) == 0xBDD8);
static_assert(offsetof(DataBlock3270, fontAdjust) == 0xBE68);
static_assert(offsetof(DataBlock3270, buttonPadShown) == 0xCA60);
static_assert(offsetof(DataBlock3270, statusBarShown) == 0xCA64);
static_assert(offsetof(DataBlock3270, rulersOn) == 0xCA68);
static_assert(offsetof(DataBlock3270, pasteStyle) == 0xCA84);
static_assert(offsetof(DataBlock3270, pasteTabsToSpaces) == 0xCA88);
static_assert(offsetof(DataBlock3270, pasteTabSize) == 0xCA8C);
static_assert(offsetof(DataBlock3270, pasteBeyondLineEnd) == 0xCA8E);
static_assert(offsetof(DataBlock3270, copyFieldAttributesToTabs) == 0xCA90);
static_assert(offsetof(DataBlock3270, copySpacesToTabs) == 0xCA94);
static_assert(offsetof(DataBlock3270, copyMinimumTabRun) == 0xCA98);
static_assert(offsetof(DataBlock3270, copyStyle) == 0xCA9A);
static_assert(offsetof(DataBlock3270, lastTextCopyStyle) == 0xCA9C);
static_assert(offsetof(DataBlock3270, hotSpot) == 0xCAA0);
static_assert(offsetof(DataBlock3270, hotSpot.templateFxx) == 0xCAA4);
static_assert(offsetof(DataBlock3270, hotSpot.templateFPxx) == 0xCAA8);
static_assert(offsetof(DataBlock3270, hotSpot.templateXx) == 0xCAAC);
static_assert(offsetof(DataBlock3270, hotSpot.copyToCaret) == 0xCAB0);
static_assert(offsetof(DataBlock3270, hotSpot.useAsScriptName) == 0xCAB4);
static_assert(offsetof(DataBlock3270, configurationLoaded) == 0xD5F0);
static_assert(offsetof(DataBlock3270, graphicsAvailable) == 0xD627);
static_assert(offsetof(DataBlock3270, connectionByHand) == 0xD820);
static_assert(sizeof(DataBlock3270) == 0xD830);

// ---------------------------------------------------------------------------
// The 5250 engine's data block.

// The engine record of the 5250 engine, at 0x7E48 in its data block.
struct EngineRecord5250 {
    char sessionText[256];
    uint8_t reserved100[0x200 - 0x100];
    char configFile[256];
    int32_t saveFlag;
    uint8_t reserved304[0x51C - 0x304];
    int32_t frameX;
    int32_t frameY;
    int32_t frameWidth;
    int32_t frameHeight;
    uint8_t reserved52C[0x658 - 0x52C];
    int32_t restore;
    uint8_t reserved65C[4];
};
static_assert(offsetof(EngineRecord5250, configFile) == 0x200);
static_assert(offsetof(EngineRecord5250, saveFlag) == 0x300);
static_assert(offsetof(EngineRecord5250, frameX) == 0x51C);
static_assert(offsetof(EngineRecord5250, frameY) == 0x520);
static_assert(offsetof(EngineRecord5250, frameWidth) == 0x524);
static_assert(offsetof(EngineRecord5250, frameHeight) == 0x528);
static_assert(offsetof(EngineRecord5250, restore) == 0x658);
static_assert(sizeof(EngineRecord5250) == 0x660);

// The 5250 engine keeps its connection in a record of the 3270 engine's
// layout (model, TN3270E flag and gateway fields unused), so one connection
// dialog and one configuration reader serve both.
struct DataBlock5250 {
    uint8_t reserved0000[0x7000];
    ConnectionRecord connection;
    uint8_t reserved7C2C[0x7C30 - 0x7C2C];
    RECT selection;
    int32_t configurationLoaded;
    uint8_t reserved7C44[0x7E48 - 0x7C44];
    EngineRecord5250 record;
};
static_assert(offsetof(DataBlock5250, connection) == 0x7000);
static_assert(offsetof(DataBlock5250, selection) == 0x7C30);
static_assert(offsetof(DataBlock5250, configurationLoaded) == 0x7C40);
static_assert(offsetof(DataBlock5250, record) == 0x7E48);
static_assert(sizeof(DataBlock5250) == 0x84A8);

// Where the front end finds the engine record's fields, per engine.
struct EngineRecordLayout {
    size_t recordOffset;
    size_t frameX, frameY, frameWidth, frameHeight;
    size_t restore;
};
inline constexpr EngineRecordLayout kRecordLayout3270{
    offsetof(DataBlock3270, record),       offsetof(EngineRecord3270, frameX),
    offsetof(EngineRecord3270, frameY),    offsetof(EngineRecord3270, frameWidth),
    offsetof(EngineRecord3270, frameHeight), offsetof(EngineRecord3270, restore)};
inline constexpr EngineRecordLayout kRecordLayout5250{
    offsetof(DataBlock5250, record),       offsetof(EngineRecord5250, frameX),
    offsetof(EngineRecord5250, frameY),    offsetof(EngineRecord5250, frameWidth),
    offsetof(EngineRecord5250, frameHeight), offsetof(EngineRecord5250, restore)};
static_assert(kRecordLayout3270.recordOffset == 0xB5F8 && kRecordLayout3270.restore == 0x75C);
static_assert(kRecordLayout5250.recordOffset == 0x7E48 && kRecordLayout5250.restore == 0x658);

// ---------------------------------------------------------------------------
// Events from the engine to its host.

// Codes of event 0.
enum ConnectionState : int {
    kStateConnected = 1,
    kStateConnecting = 2,
    kStateDisconnecting = 3,
    kStateDisconnected = 4,
};

// The host's sink; the engine calls it on the user-interface thread. The
// virtual functions are events 0 to 5 in order.
class DisplayEventSink {
public:
    virtual void ConnectionStateChanged(int state) = 0;  // 0: ConnectionState
    virtual void SelectionMade() = 0;                    // 1: rectangle in the data block
    virtual void Activate(BOOL withUserInterface) = 0;   // 2
    virtual void StatusLineText(const char* text) = 0;   // 3
    virtual void EmulationWindowDestroyed() = 0;         // 4
    virtual void Event5() = 0;                           // 5: hosts ignore it

protected:
    ~DisplayEventSink() = default;
};

// ---------------------------------------------------------------------------
// The display interface. "ok" slots answer nonzero on success; counts are
// negative on error.

class DisplayInterface {
public:
    virtual LRESULT Slot0() = 0;  // 0: reserved
    virtual BOOL Open(HWND host, const char* commandLine, BOOL framed, BOOL popup) = 0;  // 1
    virtual BOOL QueryClose(HWND host) = 0;  // 2: nonzero allows closing
    // 3: `rect` may be null (the host sizes the window later).
    virtual CWnd* CreateEmulationWindow(CWnd* parent, BOOL framed, const RECT* rect) = 0;
    virtual void DestroyEmulationWindow() = 0;  // 4
    virtual void AttachFrame(CFrameWnd* frame, CTVCustDockToolBar* toolBar, CTVCustStatusBar* statusBar,
                             CCustMenu* menu) = 0;  // 5
    virtual BOOL IsSessionReady() = 0;              // 6
    virtual BOOL ConnectionDialog() = 0;            // 7
    virtual LRESULT Slot8() = 0;                    // 8: reserved
    virtual BOOL PrintSetupDialog() = 0;            // 9
    virtual BOOL PrintDialog() = 0;                 // 10
    virtual LRESULT Slot11() = 0;                   // 11-14: reserved
    virtual LRESULT Slot12() = 0;
    virtual LRESULT Slot13() = 0;
    virtual LRESULT Slot14() = 0;
    virtual void* GetSessionData() = 0;                      // 15: DataBlock3270 or DataBlock5250
    virtual BOOL ConnectHost() = 0;                          // 16: from the connection record
    virtual void DisconnectHost(BOOL freeResources) = 0;     // 17
    virtual LRESULT Slot18() = 0;                            // 18: reserved
    virtual BOOL SetEventSink(DisplayEventSink* sink) = 0;   // 19: null removes it
    virtual LRESULT Slot20() = 0;                            // 20-22: reserved
    virtual LRESULT Slot21() = 0;
    virtual LRESULT Slot22() = 0;
    virtual void* LoadConfiguration(const char* path) = 0;   // 23: the data block
    virtual BOOL SaveConfiguration() = 0;                    // 24
    virtual BOOL SaveConfigurationAs(const char* path) = 0;  // 25
    // 26: `path` receives the file's name (256 bytes).
    virtual BOOL WriteTemporaryConfiguration(const RECT* popupRect, char* path) = 0;
    virtual BOOL ApplyConnection() = 0;                          // 27
    virtual void ResetConnection() = 0;                          // 28
    virtual BOOL SetCountryAlias(const char* alias) = 0;         // 29: three letters
    virtual void ShowStatusBar(BOOL show) = 0;                   // 30
    virtual void ShowButtonPad(BOOL show) = 0;                   // 31
    virtual BOOL PasteClipboard() = 0;                           // 32
    virtual BOOL CopySelection() = 0;                            // 33
    virtual BOOL SelectWholeScreen() = 0;                        // 34
    virtual BOOL SnapshotDialog() = 0;                           // 35
    virtual BOOL ShowHelpContents() = 0;                         // 36
    virtual BOOL AboutDialog() = 0;                              // 37
    virtual BOOL RunKeyboardMapper() = 0;                        // 38
    virtual BOOL PrintScreen() = 0;                              // 39
    virtual BOOL CaptureToFileDialog() = 0;                      // 40
    virtual BOOL CaptureToPrinterDialog() = 0;                   // 41
    virtual BOOL DiagnosticLogDialog() = 0;                      // 42
    virtual BOOL ApplyPreferences() = 0;                         // 43
    virtual void SetGraphicCopy(BOOL on) = 0;                    // 44
    virtual BOOL StartFileCapture(const char* path) = 0;         // 45
    virtual BOOL StartPrinterCapture() = 0;                      // 46
    // 47, 48: 0 done, 2 not connected, 3 wrong connection type, else unavailable.
    virtual int FileTransferSendDialog() = 0;
    virtual int FileTransferReceiveDialog() = 0;
    virtual int FileTransferSetupDialog() = 0;                   // 49: nonzero: unavailable
    virtual LRESULT Slot50() = 0;                                // 50: reserved
    virtual BOOL TakeSnapshot(const char* path, BOOL append) = 0;  // 51
    virtual int GetColorCount() = 0;                               // 52
    virtual BOOL SetColor(const ColorEntry* color) = 0;            // 53
    virtual int GetColors(ColorEntry* entries, int maximum) = 0;   // 54
    // 55: the 3270 engine's profile count, the 5250 engine's modeless
    // dialog window; read it through ProfileCount or ModelessDialog5250.
    virtual LRESULT Slot55() = 0;
    virtual int GetProfiles(ProfileEntry* entries, int maximum) = 0;             // 56
    virtual void SetProfileBased(BOOL on) = 0;                                   // 57
    virtual BOOL LoadProfile(const char* name, ConnectionRecord* connection) = 0;  // 58
    virtual void SetFont(const LOGFONTA* font, BOOL adjust) = 0;                 // 59
    virtual HWND GetModelessDialog() = 0;  // 60: the 3270 engine's modeless dialog, or null
    virtual void SetSelection(const RECT* rect) = 0;  // 61

    int GetProfileCount() { return static_cast<int>(Slot55()); }
    HWND ModelessDialog5250() { return reinterpret_cast<HWND>(Slot55()); }

protected:
    ~DisplayInterface() = default;
};

// Slot numbers, for logs and the engines' scripted test answers.
enum DisplaySlot : int {
    kSlotOpen = 1, kSlotQueryClose = 2, kSlotCreateEmulationWindow = 3, kSlotDestroyEmulationWindow = 4,
    kSlotAttachFrame = 5, kSlotIsSessionReady = 6, kSlotConnectionDialog = 7, kSlotPrintSetupDialog = 9,
    kSlotPrintDialog = 10, kSlotGetSessionData = 15, kSlotConnectHost = 16, kSlotDisconnectHost = 17,
    kSlotSetEventSink = 19, kSlotLoadConfiguration = 23, kSlotSaveConfiguration = 24,
    kSlotSaveConfigurationAs = 25, kSlotWriteTemporaryConfiguration = 26, kSlotApplyConnection = 27,
    kSlotResetConnection = 28, kSlotSetCountryAlias = 29, kSlotShowStatusBar = 30, kSlotShowButtonPad = 31,
    kSlotPasteClipboard = 32, kSlotCopySelection = 33, kSlotSelectWholeScreen = 34, kSlotSnapshotDialog = 35,
    kSlotShowHelpContents = 36, kSlotAboutDialog = 37, kSlotRunKeyboardMapper = 38, kSlotPrintScreen = 39,
    kSlotCaptureToFileDialog = 40, kSlotCaptureToPrinterDialog = 41, kSlotDiagnosticLogDialog = 42,
    kSlotApplyPreferences = 43, kSlotSetGraphicCopy = 44, kSlotStartFileCapture = 45,
    kSlotStartPrinterCapture = 46, kSlotFileTransferSendDialog = 47, kSlotFileTransferReceiveDialog = 48,
    kSlotFileTransferSetupDialog = 49, kSlotTakeSnapshot = 51, kSlotGetColorCount = 52, kSlotSetColor = 53,
    kSlotGetColors = 54, kSlot55 = 55, kSlotGetProfiles = 56, kSlotSetProfileBased = 57, kSlotLoadProfile = 58,
    kSlotSetFont = 59, kSlotGetModelessDialog = 60, kSlotSetSelection = 61,
    kSlotCount = 62,
};

// Commands the emulation window carries out when the host routes them to
// it: the host's menu 128 ("&term3270", "&Connect", "&About") and the
// Disconnect button the engine adds to the host's tool bar.
constexpr UINT kCommandProgram = 32771;
constexpr UINT kCommandConnect = 32772;
constexpr UINT kCommandDisconnect = 32773;
constexpr UINT kCommandAbout = 57664;

}  // namespace hosteng

// Exported by name from both engines.
typedef hosteng::DisplayInterface* (*GETDISPLAYINTERFACEPROC)(HWND host);
typedef void (*CLEARDISPLAYINTERFACEPROC)(int zero, hosteng::DisplayInterface* display);

#ifdef HOSTENG_ENGINE
TV_EXTERN_C TVAPI_EXPORT hosteng::DisplayInterface* GetDisplayInterface(HWND host);
TV_EXTERN_C TVAPI_EXPORT void ClearDisplayInterface(int zero, hosteng::DisplayInterface* display);
#endif
