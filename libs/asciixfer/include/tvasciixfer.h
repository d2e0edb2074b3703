// tvasciixfer: file transfers over a terminal connection or a serial port,
// through the protocol engines of tvxferproto. Exported by name with C
// linkage; callers load it by library id 1.
#pragma once

#include <platform/win32.h>

#include <tvxferproto.h>

#include <cstddef>
#include <cstdint>

#define AFTAPI TV_EXTERN_C TVAPI_EXPORT

#define AFT_PROTO_ASCII 0
#define AFT_PROTO_BPLUS 1
#define AFT_PROTO_KERMIT 2
#define AFT_PROTO_XMODEM 3
#define AFT_PROTO_XMODEM1K 4
#define AFT_PROTO_YMODEM 5
#define AFT_PROTO_ZMODEM 6
#define AFT_PROTO_COUNT 7

#define AFT_STATUS_ABORTED XFER_STATUS_ABORTED

// ---- Protocol blocks ---------------------------------------------------------------
// Their byte layout is binding: the ASCII terminal API copies them whole into
// its transfer requests. Every block starts with the four texts.

#define AFT_BLOCK_TEXTS   \
    char SFile[1024];     \
    char RFile[1024];     \
    char SMacro[260];     \
    char RMacro[260]

// The part every block shares.
struct AFT_PROTOCOL_BLOCK {
    AFT_BLOCK_TEXTS;
};

struct AFT_ASCII_BLOCK {
    AFT_BLOCK_TEXTS;
    int32_t TimeOut;    // ms without data that end a receive
    int32_t LineDelay;  // ms after each line sent
    int32_t StripLF;
    int32_t IncludeSubDirs;
};

struct AFT_BPLUS_BLOCK {
    AFT_BLOCK_TEXTS;
    int32_t CheckMethod;
    int32_t ResumeDownLoad;
    int32_t SendFileInfo;
    int32_t UseFullPath;
    int32_t SHostInitiated;
    int32_t RHostInitiated;
};

struct AFT_KERMIT_BLOCK {
    AFT_BLOCK_TEXTS;
    int32_t BinaryPrefix;
    int32_t IsTextMode;
    int32_t DisableRLE;
    int32_t IncludeSubDirs;
    int32_t UseFullPathName;
    int32_t SHostInitiated;
    int32_t RHostInitiated;
};

struct AFT_XMODEM_BLOCK {
    AFT_BLOCK_TEXTS;
    int32_t AdditiveChecksum;  // 0 = CRC
};

struct AFT_XMODEM1K_BLOCK {
    AFT_BLOCK_TEXTS;
    int32_t UseOption_G;
};

struct AFT_YMODEM_BLOCK {
    AFT_BLOCK_TEXTS;
    int32_t UseOption_G;
    int32_t IncludeSubDirs;
    int32_t UseFullPathName;
};

struct AFT_ZMODEM_BLOCK {
    AFT_BLOCK_TEXTS;
    int32_t OverwriteMethod;  // 0 Append .. 5 Different Size or Date
    int32_t BlockBeforeWrite;
    int32_t CrashRecovery;
    int32_t IncludeSubDirs;
    int32_t UseFullPathName;
    int32_t Reserved;
    int32_t SHostInitiated;
    int32_t RHostInitiated;
};

#undef AFT_BLOCK_TEXTS

static_assert(offsetof(AFT_PROTOCOL_BLOCK, RFile) == 1024);
static_assert(offsetof(AFT_PROTOCOL_BLOCK, SMacro) == 2048);
static_assert(offsetof(AFT_PROTOCOL_BLOCK, RMacro) == 2308);
static_assert(sizeof(AFT_PROTOCOL_BLOCK) == 2568);
static_assert(offsetof(AFT_ASCII_BLOCK, TimeOut) == 2568);
static_assert(sizeof(AFT_ASCII_BLOCK) == 2584);
static_assert(offsetof(AFT_BPLUS_BLOCK, CheckMethod) == 2568);
static_assert(sizeof(AFT_BPLUS_BLOCK) == 2592);
static_assert(offsetof(AFT_KERMIT_BLOCK, BinaryPrefix) == 2568);
static_assert(sizeof(AFT_KERMIT_BLOCK) == 2596);
static_assert(sizeof(AFT_XMODEM_BLOCK) == 2572);
static_assert(sizeof(AFT_XMODEM1K_BLOCK) == 2572);
static_assert(sizeof(AFT_YMODEM_BLOCK) == 2580);
static_assert(offsetof(AFT_ZMODEM_BLOCK, OverwriteMethod) == 2568);
static_assert(offsetof(AFT_ZMODEM_BLOCK, RHostInitiated) == 2596);
static_assert(sizeof(AFT_ZMODEM_BLOCK) == 2600);

// ---- Companion records -------------------------------------------------------------

struct AFT_XFERBUF {
    BYTE Data[2048];
    int32_t Count;
    int32_t Position;
    int32_t Capacity;
};

struct FTW_PROGRESS;
typedef void (*FTW_STOPPROC)(FTW_PROGRESS* progress);

struct FTW_PROGRESS {
    FTW_STOPPROC StopRoutine;  // called by the Abort button
    DLGPROC DlgProc;
    int64_t BytesDone;
    int64_t StartTime;  // seconds since 1970; 0 = not started
    int32_t Percent;    // 0..100
    int32_t* AbortFlagPtr;
    HWND Window;
};

struct CBUF;

// The transfer handle: one per session.
struct AFT_INSTANCE {
    char SectionName[64];
    char ProfilePath[256];
    char Directory[256];
    int32_t FileNumber;
    int32_t ErrorCount;
    int64_t FileSize;
    int32_t Direction;  // 0 sending, 1 receiving
    int32_t Protocol;
    int32_t SProtocol;
    int32_t RProtocol;
    char* FileName;  // its own 1024-byte block
    int32_t AbortKey;
    int32_t AbortKeyVal;
    AFT_ASCII_BLOCK Ascii;
    AFT_BPLUS_BLOCK Bplus;
    AFT_KERMIT_BLOCK Kermit;
    AFT_XMODEM_BLOCK Xmodem;
    AFT_XMODEM1K_BLOCK Xmodem1k;
    AFT_YMODEM_BLOCK Ymodem;
    AFT_ZMODEM_BLOCK Zmodem;
    AFT_PROTOCOL_BLOCK* Blocks[AFT_PROTO_COUNT];  // the seven blocks in protocol order
    int32_t BaudRate;
    char Parity;
    int32_t Bits;
    int32_t StopBits;
    XFER_PORT* Port;
    int32_t AbortFlag;
    WORD ConnectionId;
    HWND ParentWindow;
    HWND ProgressWindow;
    FTW_PROGRESS* Progress;
    CBUF* TransferRing;
    AFT_XFERBUF* Buffer1;
    AFT_XFERBUF* Buffer2;
    int32_t DataWaiting;
    HMODULE HostModule;
    void* HostKeyMap;
    WORD MacroParam1;
    WORD MacroParam2;
};

#define AFT_FILENAME_SIZE 1024

// ---- Exports -----------------------------------------------------------------------

AFTAPI AFT_INSTANCE* AFT_Create(HWND parent);
AFTAPI int AFT_Destroy(AFT_INSTANCE* handle);
AFTAPI int AFT_SendFiles(AFT_INSTANCE* handle, DWORD connection);
AFTAPI int AFT_ReceiveFiles(AFT_INSTANCE* handle, DWORD connection);
AFTAPI int AFT_SendFiles_Short(AFT_INSTANCE* handle, DWORD connection, int reset);
AFTAPI int AFT_ReceiveFiles_Short(AFT_INSTANCE* handle, DWORD connection, int reset);
AFTAPI int AFT_ReadConfig(AFT_INSTANCE* handle, const char* profile, int read);
AFTAPI int AFT_Reset(AFT_INSTANCE* handle);
AFTAPI int AFT_SendDlg(HWND parent, AFT_INSTANCE* handle);
AFTAPI int AFT_ReceiveDlg(HWND parent, AFT_INSTANCE* handle);
AFTAPI void AFTVersion(int32_t unused);

// Engine callbacks.
AFTAPI void AFT_message_routine(XFER_MESSAGE* message);
AFTAPI int AFT_port_idle_function(XFER_PORT* port);
AFTAPI int AFT_xfer_idle_function(XFER_STATUS* status);
AFTAPI void AFT_xfer_stop_routine(FTW_PROGRESS* progress);

// The progress window.
AFTAPI HWND FTW_ShowDlg(HWND parent, HMODULE module, FTW_PROGRESS* progress);
AFTAPI void FTW_CloseDlg(HWND window);
AFTAPI void FTW_SetText(HWND window, const char* text, int item);
AFTAPI void FTW_SetNumber(HWND window, int64_t value, int item);
AFTAPI void FTW_SetMinSec(HWND window, int64_t seconds, int item);
AFTAPI int64_t FTW_UpdateTime(HWND window, FTW_PROGRESS* progress);
AFTAPI void FTW_UpdateProgress(HWND window, FTW_PROGRESS* progress);

// ---- The engine table --------------------------------------------------------------
// Every engine call goes through this table, so a test can put in engines of
// its own. Null restores tvxferproto's; the previous table is returned.
struct AFT_ENGINES {
    decltype(&::PortOpenTVI) PortOpenTVI;
    decltype(&::SetPortIdleFunctionPtr) SetPortIdleFunctionPtr;
    decltype(&::SetXferFileOpenFunctionPtr) SetXferFileOpenFunctionPtr;
    decltype(&::AFT_file_open_routine) FileOpenRoutine;
    decltype(&::AsciiSendWithOptions) AsciiSendWithOptions;
    decltype(&::AsciiReceiveWithOptions) AsciiReceiveWithOptions;
    decltype(&::CompuServeBPlusWithOptions) CompuServeBPlusWithOptions;
    decltype(&::KermitSendWithOptions) KermitSendWithOptions;
    decltype(&::KermitReceiveWithOptions) KermitReceiveWithOptions;
    decltype(&::XmodemSendWithOptions) XmodemSendWithOptions;
    decltype(&::XmodemReceiveWithOptions) XmodemReceiveWithOptions;
    decltype(&::Xmodem1KSendWithOptions) Xmodem1KSendWithOptions;
    decltype(&::Xmodem1KReceiveWithOptions) Xmodem1KReceiveWithOptions;
    decltype(&::YmodemSendWithOptions) YmodemSendWithOptions;
    decltype(&::YmodemReceiveWithOptions) YmodemReceiveWithOptions;
    decltype(&::ZmodemSendWithOptions) ZmodemSendWithOptions;
    decltype(&::ZmodemReceiveWithOptions) ZmodemReceiveWithOptions;
};

AFTAPI const AFT_ENGINES* AFT_SetEngines(const AFT_ENGINES* engines);
