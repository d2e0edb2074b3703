// The Telnet program's settings: the one settings record, the blocks that
// move whole, the option word and the numeric ids through which every part
// of the program reads and writes a setting.
#pragma once

#include <platform/types.h>
#include <platform/gdi.h>

#include <cstddef>
#include <cstdint>

// The font description as the view keeps it.
using TNLOGFONT = LOGFONTA;
static_assert(sizeof(TNLOGFONT) == 60);

// Setting 101: the serial line. The first part is the modem library's own.
struct TNSERIALBLOCK {
    BYTE modem[596];
    WORD port;        // 1 = COM1
    WORD speed;       // hundreds of bits per second
    CHAR parity;      // 'N', 'O', 'E', 'M' or 'S'
    BYTE pad0;
    WORD dataBits;
    INT stopBits;     // 0 one, 1 one and a half, 2 two
    INT flowControl;
    INT answerMode;   // 0 none, 2 call back
    WORD flags;       // TNSERIAL_*
    WORD rxBufK;
    WORD txBufK;
    BYTE lineFields[14];
    WORD lineState;
};
static_assert(sizeof(TNSERIALBLOCK) == 640);

constexpr WORD TNSERIAL_PARITYCHECK = 0x2;
constexpr WORD TNSERIAL_DTR = 0x20;
constexpr WORD TNSERIAL_RTS = 0x40;

// Setting 102: dialling.
struct TNDIALBLOCK {
    INT reserved;
    CHAR number[52];
    WORD timeoutTenths;
    WORD flags;       // TNDIAL_PULSE
    INT redials;
};
static_assert(sizeof(TNDIALBLOCK) == 64);

constexpr WORD TNDIAL_PULSE = 0x40;

// Setting 51: Rlogin.
struct TNRLOGINBLOCK {
    CHAR host[64];
    CHAR localUser[34];
    CHAR remoteUser[34];
    BYTE emulation;
    BYTE pad0;
    WORD port;
};
static_assert(sizeof(TNRLOGINBLOCK) == 136);

// The settings record, in the order its snapshot keeps it.
struct TNSETTINGS {
    CHAR configFile[256];       // 1
    CHAR host[64];              // 2
    DWORD port;                 // 3 (16-bit value)
    WORD bufferLines;           // 4
    WORD pad0;
    DWORD options;              // 5
    WORD reserved15;            // 15
    BYTE emulation;             // 6
    BYTE pad1;
    DWORD emulationMask;        // kept with 6
    BYTE cursor;                // 7
    BYTE pad2[3];
    INT screenRows;             // 9
    BYTE scrollMode;            // 10
    BYTE pad3;
    WORD pasteSpeed;            // 12
    BYTE scrollBars;            // 11
    BYTE pad4[3];
    DWORD colorTemplate[16];    // 20
    TNLOGFONT font;             // 13
    INT adjustFont;             // 28
    INT blinkingCursor;         // 209
    CHAR terminalReply[64];     // 14
    CHAR profileName[32];       // 16
    CHAR user[32];              // 17
    CHAR password[32];          // 18, scrambled as stored
    CHAR printerTabs[132];      // 23
    CHAR printer[256];          // 27
    INT paperSize;              // 207
    INT orientation;            // 208
    WORD country;               // 29
    CHAR countryAliasRead[6];   // 71
    INT historySize;            // 31
    CHAR historyFile[64];       // 33
    CHAR historyDir[256];       // 32
    INT copyPasteFlags;         // 34
    INT blank2Tab;              // 36
    INT tab2Blank;              // 35
    INT connectionType;         // 38
    INT backspaceMode;          // 39
    INT keypadMode;             // 40
    INT cursorMode;             // 41
    TNSERIALBLOCK serial;       // 101
    TNDIALBLOCK dial;           // 102
    INT hostXferAvailable;      // 43
    INT ansiBlackBackground;    // 44
    INT waitForCall;            // 45
    INT serialParamsSet;        // 46
    BYTE topStatusLine;         // 47
    BYTE botStatusLine;         // 48
    BYTE pad5[2];
    TNRLOGINBLOCK rlogin;       // 51
    INT txBufferSize;           // 52
    INT rxBufferSize;           // 53
    CHAR answerBack[256];       // 54
    BYTE tekCharSize;           // 201
    BYTE tekScreenSize;         // 202
    BYTE pad6[2];
    INT matchFontToGraphics;    // 56
    BYTE keyboardType;          // 60
    BYTE pad7[3];
    INT standard80132;          // 61
    BYTE softKeyGroup;          // 70
    BYTE pad8[3];
    INT use8BitKeyboard;        // 67
    CHAR printerFontName[32];   // 65
    CHAR printerFontScript[20]; // 66
    INT recorderMode;           // 62
    INT scriptRunnerMode;       // 63
    INT debugMode;              // 64
    BYTE hostEncoding;          // 73
    BYTE pad9[3];
    INT jisSendingMode;         // 74
    CHAR sessionTitle[260];     // 205
    INT rloginEnabled;          // 75
    INT telnetEnabled;          // 76
    INT serialEnabled;          // 77
};

// Settings kept beside the record.
struct TNSETTINGS_EXTRA {
    INT attrSpace;              // 19
    INT printerRange;           // 21
    INT printerFormFeed;        // 22
    INT selectionMode;          // 24
    INT saveRestoreClean;       // 25
    CHAR reserved26[30];        // 26
    BYTE pad0[2];
    INT passThrough;            // 30
    INT pasteMode;              // 37
    INT printerTimeout;         // 42
    INT defaultPrinterFont;     // 50
    INT linesPerPage;           // 57
    INT vtWithColors;           // 58
    INT reservedFont;           // 59
    CHAR countryAlias[4];       // 68
    INT vtFull8Bit;             // 69
    INT ignoreKeyboardLock;     // 72
    INT useLinesInPage;         // 206
};

// Ids of the settings store (TNSETTINGID).
enum TNSETTINGID : UINT {
    TNSET_CONFIGFILE = 1, TNSET_HOST = 2, TNSET_PORT = 3, TNSET_BUFFERLINES = 4, TNSET_OPTIONS = 5,
    TNSET_EMULATION = 6, TNSET_CURSOR = 7, TNSET_SCREENROWS = 9, TNSET_SCROLLMODE = 10, TNSET_SCROLLBARS = 11,
    TNSET_PASTESPEED = 12, TNSET_FONT = 13, TNSET_TERMINALREPLY = 14, TNSET_RESERVED15 = 15,
    TNSET_PROFILENAME = 16, TNSET_USER = 17, TNSET_PASSWORD = 18, TNSET_ATTRSPACE = 19,
    TNSET_COLORTEMPLATE = 20, TNSET_PRINTERRANGE = 21, TNSET_FORMFEED = 22, TNSET_PRINTERTABS = 23,
    TNSET_SELECTIONMODE = 24, TNSET_SAVERESTORECLEAN = 25, TNSET_RESERVED26 = 26, TNSET_PRINTER = 27,
    TNSET_ADJUSTFONT = 28, TNSET_COUNTRY = 29, TNSET_PASSTHROUGH = 30, TNSET_HISTORYSIZE = 31,
    TNSET_HISTORYDIR = 32, TNSET_HISTORYFILE = 33, TNSET_COPYPASTEFLAGS = 34, TNSET_TAB2BLANK = 35,
    TNSET_BLANK2TAB = 36, TNSET_PASTEMODE = 37, TNSET_CONNECTIONTYPE = 38, TNSET_BACKSPACEMODE = 39,
    TNSET_KEYPADMODE = 40, TNSET_CURSORMODE = 41, TNSET_PRINTERTIMEOUT = 42, TNSET_HOSTXFERAVAIL = 43,
    TNSET_ANSIBLACK = 44, TNSET_WAITFORCALL = 45, TNSET_SERIALSET = 46, TNSET_TOPSTATUS = 47,
    TNSET_BOTSTATUS = 48, TNSET_DEFPRINTERFONT = 50, TNSET_RLOGIN = 51, TNSET_TXBUFFER = 52,
    TNSET_RXBUFFER = 53, TNSET_ANSWERBACK = 54, TNSET_MATCHFONT = 56, TNSET_LINESPERPAGE = 57,
    TNSET_VTCOLORS = 58, TNSET_RESERVEDFONT = 59, TNSET_KEYBOARDTYPE = 60, TNSET_STD80132 = 61,
    TNSET_RECMODE = 62, TNSET_SCRRUNMODE = 63, TNSET_DEBUGMODE = 64, TNSET_PRINTERFONTNAME = 65,
    TNSET_PRINTERFONTSCRIPT = 66, TNSET_USE8BITKEYS = 67, TNSET_COUNTRYALIAS = 68, TNSET_VTFULL8BIT = 69,
    TNSET_SOFTKEYGROUP = 70, TNSET_COUNTRYALIASREAD = 71, TNSET_IGNOREKBLOCK = 72, TNSET_HOSTENCODING = 73,
    TNSET_JISSENDING = 74, TNSET_RLOGINENABLED = 75, TNSET_TELNETENABLED = 76, TNSET_SERIALENABLED = 77,
    TNSET_SERIALBLOCK = 101, TNSET_DIALBLOCK = 102, TNSET_TEKCHARSIZE = 201, TNSET_TEKSCREENSIZE = 202,
    TNSET_SESSIONTITLE = 205, TNSET_USELINESINPAGE = 206, TNSET_PAPERSIZE = 207, TNSET_ORIENTATION = 208,
    TNSET_BLINKINGCURSOR = 209,
};

// TNOPT_FLAGS, the option word (setting 5).
constexpr DWORD TNOPT_SOUND = 0x1;
constexpr DWORD TNOPT_LOCALECHO = 0x2;
constexpr DWORD TNOPT_CRLF_RECEIVE = 0x4;
constexpr DWORD TNOPT_CRLF_TRANSMIT = 0x8;
constexpr DWORD TNOPT_COLUMNS132 = 0x10;
constexpr DWORD TNOPT_NRC = 0x20;
constexpr DWORD TNOPT_ALTKEYPAD = 0x40;
constexpr DWORD TNOPT_EXITONDISCONNECT = 0x80;
constexpr DWORD TNOPT_LINEWRAP = 0x300;
constexpr DWORD TNOPT_CONNECTNOW = 0x4000;
constexpr DWORD TNOPT_SMARTBUTTONS = 0x10000;
constexpr DWORD TNOPT_STATUSBAR = 0x20000;
constexpr DWORD TNOPT_BUTTONPAD = 0x40000;
constexpr DWORD TNOPT_TOOLBAR = 0x80000;
constexpr DWORD TNOPT_SUPNVT = 0x100000;
constexpr DWORD TNOPT_SPLITHIST = 0x200000;
constexpr DWORD TNOPT_BINARY = 0x800000;
constexpr DWORD TNOPT_SCRIPTMENU = 0x1000000;
constexpr DWORD TNOPT_LINEMODE = 0x2000000;
constexpr DWORD TNOPT_MODIFIED = 0x80000000;
constexpr DWORD TNOPT_DEFAULT = 0x011A0001;

// EMULATION indexes.
enum EMULATION : int {
    EMU_ANSI, EMU_ANSIBBS, EMU_ANSISCO, EMU_AT386, EMU_VT100, EMU_VT220, EMU_VT320, EMU_VT340,
    EMU_VT420, EMU_VT52, EMU_TVI950, EMU_TVI955, EMU_WYSE50, EMU_WYSE60, EMU_TTY,
};
constexpr int EMU_COUNT = 15;
constexpr DWORD EMUMASK_ANSIFAMILY = 0x7800;

// The settings store.
TV_INTERNAL void PORTING_GetSetting(UINT id, void* destination);
TV_INTERNAL void PORTING_SetSetting(UINT id, const void* source);
TV_INTERNAL void PORTING_GetSettingBlock(UINT id, void* destination);
TV_INTERNAL void PORTING_SetSettingBlock(UINT id, const void* source);
// The whole record at once, for dialogs that restore it on cancel. Restoring
// a record that differs marks the settings modified.
TV_INTERNAL void PORTING_GetSettingsSnapshot(TNSETTINGS* destination);
TV_INTERNAL void PORTING_RestoreSettingsSnapshot(const TNSETTINGS* source);
TV_INTERNAL int PORTING_InitAppName(HINSTANCE instance);
TV_INTERNAL int PORTING_IsNewShell();
// The main section name ("TELNET") and the program instance.
TV_INTERNAL const char* PORTING_GetAppName();
TV_INTERNAL HINSTANCE PORTING_GetInstance();

// Texts of the settings, for callers that want them without a buffer.
TV_INTERNAL const char* PORTING_SettingText(UINT id);
TV_INTERNAL DWORD PORTING_GetInt(UINT id);

TV_INTERNAL int PREFERIO_TestOption(DWORD bits);
TV_INTERNAL void PREFERIO_SetOption(DWORD bits);
TV_INTERNAL void PREFERIO_ClearOption(DWORD bits);
TV_INTERNAL int PREFERIO_IsButtonPadShown();
TV_INTERNAL DWORD PREFERIO_GetEmulationMask(int index);
// The copy of the emulation mask that keyboard, colour and font code test.
TV_INTERNAL DWORD PREFERIO_CurrentEmulationMask();
TV_INTERNAL int PREFERIO_LoadEmulationName(HWND window, int index, char* buffer, int size);
TV_INTERNAL int PREFERIO_GetEmulationName(HWND window, char* buffer, int size);
TV_INTERNAL void PREFERIO_SetDefaults();
TV_INTERNAL void PREFERIO_SetSerialDefaults(TNSERIALBLOCK* serial, TNDIALBLOCK* dial);

// The four texts of the connection profile in use.
struct TNPROFILETEXTS {
    CHAR loginPrompt[40];
    CHAR passwordPrompt[40];
    CHAR loginScript[256];
    CHAR logoutScript[256];
};
TV_INTERNAL TNPROFILETEXTS& PORTING_ProfileTexts();

// Back to the state of a fresh process (zero record), for tests and start-up.
TV_INTERNAL void PORTING_ResetStore();
