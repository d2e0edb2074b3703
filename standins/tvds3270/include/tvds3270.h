// The 3270 printer session as the printer program and its data-stream
// library share it: one record handed by pointer to every call, whose byte
// positions both sides rely on, and the calls themselves.
//
// Handles are 32-bit values here. The print-data pointer is 64 bits wide on
// this platform and cannot sit beside the length that follows it, so it lives
// in 8-aligned reserved bytes; the 32-bit word at its old place stays unused.
#pragma once

#include <platform/win32.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct PRT_ALTSERVER {
    uint32_t enable;
    char name[80];
};

struct PRT_CONNSETTINGS {
    int16_t connType;          // 0 term3270, 1 NW4SAA, 2 Coax, 3 NT Server, 4 802.2; 255 no profile
    uint8_t reservedStart;
    uint8_t luType;            // 1 SCS, 3 3270 print buffer (set by the library)
    uint32_t lu1BufferSize;    // RU size of an LU type 1 session
    uint8_t reserved8[8];
    uint32_t dbcsEnabled;
    int16_t hostCodePage;
    uint8_t japaneseHost;      // the library's own: a double-byte host was named
    uint8_t reserved23[285];
    char host[80];
    char deviceName[80];
    char associateName[80];
    char tnResourceText1[80];
    char tnResourceText2[80];
    uint16_t port;
    uint8_t reserved710[2];
    uint32_t useTn3270e;
    uint8_t reserved716[12];
    uint32_t tcpReserved[2];
    uint32_t tcpOption;
    uint32_t exitOnDisconnect;
    uint8_t reserved744[12];
    char saaConfigFile[256];
    char saaDescription[80];
    uint32_t saaFileInUse;
    char saaUser[49];
    char saaPassword[49];
    char saaServer[81];
    char saaService[10];
    char saaLuName[10];
    char saaResourceText1[81];
    char saaResourceText2[20];
    uint8_t saaLuType;
    uint8_t saaModel;
    uint8_t saaSessions;
    uint8_t reserved1399;
    uint16_t saaTransport;
    uint8_t reserved1402[2];
    uint32_t saaAltServersEnable;
    PRT_ALTSERVER altServer[4];
    uint32_t ndsEnable;
    char ndsTree[32];
    char ndsContext[128];
    uint8_t ticHostAddr[6];
    uint8_t ticXid[4];
    uint8_t ticLocalSap;
    uint8_t ticRemoteSap;
    uint8_t ticLu;
    uint8_t ticLanAdapter;
    uint16_t ticMaxData;
    uint16_t coaxIoPort;
    uint16_t coaxMemFrame;
    uint16_t coaxParam3;
    uint8_t reserved1930[2];
    uint32_t coaxAdapterReady;
    uint8_t coaxLogTerminal;
    uint8_t reserved1937[3];
    uint32_t coaxProtocol;     // 0 DFT, 1 CUT
    uint8_t coaxReserved;
    uint8_t reserved1945[3];
    char ntSnaLu[12];
    uint32_t ntSnaAnyLu;
    uint8_t reserved1964[128];
    uint8_t snaReserved[40];
    uint8_t reserved2132[834];
    uint16_t connProfileUse;
    char connProfile[148];
};
static_assert(sizeof(PRT_CONNSETTINGS) == 3116);
static_assert(offsetof(PRT_CONNSETTINGS, dbcsEnabled) == 16 && offsetof(PRT_CONNSETTINGS, hostCodePage) == 20 &&
              offsetof(PRT_CONNSETTINGS, host) == 308 && offsetof(PRT_CONNSETTINGS, deviceName) == 388 &&
              offsetof(PRT_CONNSETTINGS, associateName) == 468 && offsetof(PRT_CONNSETTINGS, tnResourceText1) == 548 &&
              offsetof(PRT_CONNSETTINGS, tnResourceText2) == 628 && offsetof(PRT_CONNSETTINGS, port) == 708 &&
              offsetof(PRT_CONNSETTINGS, useTn3270e) == 712 && offsetof(PRT_CONNSETTINGS, tcpReserved) == 728 &&
              offsetof(PRT_CONNSETTINGS, tcpOption) == 736 && offsetof(PRT_CONNSETTINGS, exitOnDisconnect) == 740 &&
              offsetof(PRT_CONNSETTINGS, saaConfigFile) == 756 && offsetof(PRT_CONNSETTINGS, saaDescription) == 1012 &&
              offsetof(PRT_CONNSETTINGS, saaFileInUse) == 1092 && offsetof(PRT_CONNSETTINGS, saaUser) == 1096 &&
              offsetof(PRT_CONNSETTINGS, saaPassword) == 1145 && offsetof(PRT_CONNSETTINGS, saaServer) == 1194 &&
              offsetof(PRT_CONNSETTINGS, saaService) == 1275 && offsetof(PRT_CONNSETTINGS, saaLuName) == 1285 &&
              offsetof(PRT_CONNSETTINGS, saaResourceText1) == 1295 &&
              offsetof(PRT_CONNSETTINGS, saaResourceText2) == 1376 && offsetof(PRT_CONNSETTINGS, saaLuType) == 1396 &&
              offsetof(PRT_CONNSETTINGS, saaModel) == 1397 && offsetof(PRT_CONNSETTINGS, saaSessions) == 1398 &&
              offsetof(PRT_CONNSETTINGS, saaTransport) == 1400 &&
              offsetof(PRT_CONNSETTINGS, saaAltServersEnable) == 1404 && offsetof(PRT_CONNSETTINGS, altServer) == 1408 &&
              offsetof(PRT_CONNSETTINGS, ndsEnable) == 1744 && offsetof(PRT_CONNSETTINGS, ndsTree) == 1748 &&
              offsetof(PRT_CONNSETTINGS, ndsContext) == 1780 && offsetof(PRT_CONNSETTINGS, ticHostAddr) == 1908 &&
              offsetof(PRT_CONNSETTINGS, ticXid) == 1914 && offsetof(PRT_CONNSETTINGS, ticLocalSap) == 1918 &&
              offsetof(PRT_CONNSETTINGS, ticRemoteSap) == 1919 && offsetof(PRT_CONNSETTINGS, ticLu) == 1920 &&
              offsetof(PRT_CONNSETTINGS, ticLanAdapter) == 1921 && offsetof(PRT_CONNSETTINGS, ticMaxData) == 1922 &&
              offsetof(PRT_CONNSETTINGS, coaxIoPort) == 1924 && offsetof(PRT_CONNSETTINGS, coaxMemFrame) == 1926 &&
              offsetof(PRT_CONNSETTINGS, coaxParam3) == 1928 && offsetof(PRT_CONNSETTINGS, coaxAdapterReady) == 1932 &&
              offsetof(PRT_CONNSETTINGS, coaxLogTerminal) == 1936 && offsetof(PRT_CONNSETTINGS, coaxProtocol) == 1940 &&
              offsetof(PRT_CONNSETTINGS, coaxReserved) == 1944 && offsetof(PRT_CONNSETTINGS, ntSnaLu) == 1948 &&
              offsetof(PRT_CONNSETTINGS, ntSnaAnyLu) == 1960 && offsetof(PRT_CONNSETTINGS, snaReserved) == 2092 &&
              offsetof(PRT_CONNSETTINGS, connProfileUse) == 2966 && offsetof(PRT_CONNSETTINGS, connProfile) == 2968);

struct PRT_SESSION {
    uint16_t statusCode;
    uint8_t printArea[21386];
    uint32_t printDataUnused;      // the 32-bit place of the pointer; see printData
    uint32_t printDataLength;
    uint16_t printerStatus;        // 0 none, 1 ready, 8 intervention required, 16 held
    uint8_t reserved21398[2];
    uint8_t* printData;            // start of the print data of the current buffer
    uint8_t reserved21408[126];
    uint8_t printState;            // 3 and 6: print data may flow
    uint8_t reserved21535[2];
    uint8_t printStateAux;
    uint8_t reserved21538[44];
    int16_t lu3DataLength;
    uint8_t reserved21584[21516];
    uint16_t cmgrClientId;
    uint8_t reserved43102[2];
    uint32_t cmgrClientWindow;
    uint8_t reserved43108[356];
    uint8_t wcc;
    uint8_t reserved43465[3];
    PRT_CONNSETTINGS connSettings;
    char configPath[256];
    char previousConfigPath[256];
    uint8_t reserved47096[776];
    uint32_t initialised;
    uint32_t connectAtStart;
    uint8_t reserved47880[4];
    uint16_t country;
    uint8_t reserved47886[266];
    int32_t windowRect[4];
    uint8_t reserved48168[33];
    char startProfile[148];
    uint8_t reserved48349[119];
    uint32_t minimised;
    uint8_t reserved48472[4];
    uint32_t attached;
    uint8_t bound;
    uint8_t reserved48481[23];
    uint8_t modified;
    uint8_t reserved48505;
    int16_t lu3Rows;
    int16_t lu3Columns;
    uint8_t reserved48510[90];
    uint8_t printerFont[60];       // LOGFONT: height, width, weight at +16, face at +28
    uint16_t printerOrientation;   // 1 portrait, 2 landscape
    uint8_t reserved48662[62];
    uint32_t fontWidthFixed;
    uint8_t reserved48728[3068];
    uint32_t statusBarShown;
    uint8_t reserved51800[2976];
    uint8_t updateFlag54776;
    uint8_t updateFlag54777;
    uint8_t reserved54778[50];
    uint8_t updateFlag54828;
    uint8_t reserved54829;
    uint8_t printStateChanged;     // 54830
    uint8_t updateFlag54831;
    uint8_t bindChanged;           // 54832
    uint8_t reserved54833;
    uint8_t alarm;                 // 54834
    uint8_t reserved54835[7];
    uint8_t printDataReady;        // 54842
    uint8_t reserved54843[3];
    uint8_t endOfJob;              // 54846
    uint8_t reserved54847[49];
    uint8_t lu3Model;              // model number less 2
    uint8_t reserved54897[437];
    uint16_t closeReason;          // 0 none, 1 disconnect, 2 disconnect and exit
};
#pragma pack(pop)
static_assert(sizeof(PRT_SESSION) == 55336);
static_assert(offsetof(PRT_SESSION, printArea) == 2 && offsetof(PRT_SESSION, printDataUnused) == 21388 &&
              offsetof(PRT_SESSION, printDataLength) == 21392 && offsetof(PRT_SESSION, printerStatus) == 21396 &&
              offsetof(PRT_SESSION, printData) % 8 == 0 && offsetof(PRT_SESSION, printState) == 21534 &&
              offsetof(PRT_SESSION, printStateAux) == 21537 && offsetof(PRT_SESSION, lu3DataLength) == 21582 &&
              offsetof(PRT_SESSION, cmgrClientId) == 43100 && offsetof(PRT_SESSION, cmgrClientWindow) == 43104 &&
              offsetof(PRT_SESSION, wcc) == 43464 && offsetof(PRT_SESSION, connSettings) == 43468 &&
              offsetof(PRT_SESSION, configPath) == 46584 && offsetof(PRT_SESSION, previousConfigPath) == 46840 &&
              offsetof(PRT_SESSION, initialised) == 47872 && offsetof(PRT_SESSION, connectAtStart) == 47876 &&
              offsetof(PRT_SESSION, country) == 47884 && offsetof(PRT_SESSION, windowRect) == 48152 &&
              offsetof(PRT_SESSION, startProfile) == 48201 && offsetof(PRT_SESSION, minimised) == 48468 &&
              offsetof(PRT_SESSION, attached) == 48476 && offsetof(PRT_SESSION, bound) == 48480 &&
              offsetof(PRT_SESSION, modified) == 48504 && offsetof(PRT_SESSION, lu3Rows) == 48506 &&
              offsetof(PRT_SESSION, lu3Columns) == 48508 && offsetof(PRT_SESSION, printerFont) == 48600 &&
              offsetof(PRT_SESSION, fontWidthFixed) == 48724 && offsetof(PRT_SESSION, statusBarShown) == 51796 &&
              offsetof(PRT_SESSION, updateFlag54776) == 54776 && offsetof(PRT_SESSION, updateFlag54828) == 54828 &&
              offsetof(PRT_SESSION, printStateChanged) == 54830 && offsetof(PRT_SESSION, bindChanged) == 54832 &&
              offsetof(PRT_SESSION, alarm) == 54834 && offsetof(PRT_SESSION, printDataReady) == 54842 &&
              offsetof(PRT_SESSION, endOfJob) == 54846 && offsetof(PRT_SESSION, lu3Model) == 54896 &&
              offsetof(PRT_SESSION, closeReason) == 55334);
static_assert(offsetof(PRT_SESSION, connSettings) + offsetof(PRT_CONNSETTINGS, useTn3270e) == 44180 &&
              offsetof(PRT_SESSION, connSettings) + offsetof(PRT_CONNSETTINGS, exitOnDisconnect) == 44208 &&
              offsetof(PRT_SESSION, connSettings) + offsetof(PRT_CONNSETTINGS, saaSessions) == 44866 &&
              offsetof(PRT_SESSION, connSettings) + offsetof(PRT_CONNSETTINGS, connProfileUse) == 46434);

// The page buffer: formatted page codes. The write position is an offset
// from the start of the block; "empty" is the offset of data.
#pragma pack(push, 1)
struct PRT_PAGEBUFFER {
    uint32_t writePos;
    uint16_t passCount;
    uint8_t data[64002];
};
#pragma pack(pop)
static_assert(sizeof(PRT_PAGEBUFFER) == 64008 && offsetof(PRT_PAGEBUFFER, data) == 6);

// The parsed command line, alive during start-up only.
#pragma pack(push, 1)
struct PRT_CMDARGS {
    char kindWord[8];
    uint32_t kind;             // 1 TCP, 2 SAA gateway, 3 coax, 4 NT SNA, 5 802.2; 0 none
    char tcpHost[128];
    int32_t tcpPort;
    char tcpDevice[128];
    char saaFirst[260];
    char saaArg[128];
    uint16_t coaxLu;
    char ntSnaLu[642];
    uint32_t flags;
    char configFile[780];
    char profile[264];
};
#pragma pack(pop)
static_assert(sizeof(PRT_CMDARGS) == 2352);
static_assert(offsetof(PRT_CMDARGS, kind) == 8 && offsetof(PRT_CMDARGS, tcpHost) == 12 &&
              offsetof(PRT_CMDARGS, tcpPort) == 140 && offsetof(PRT_CMDARGS, tcpDevice) == 144 &&
              offsetof(PRT_CMDARGS, saaFirst) == 272 && offsetof(PRT_CMDARGS, saaArg) == 532 &&
              offsetof(PRT_CMDARGS, coaxLu) == 660 && offsetof(PRT_CMDARGS, ntSnaLu) == 662 &&
              offsetof(PRT_CMDARGS, flags) == 1304 && offsetof(PRT_CMDARGS, configFile) == 1308 &&
              offsetof(PRT_CMDARGS, profile) == 2088);

#define PRT_CMD_CONFIG 0x1
#define PRT_CMD_PROFILE 0x8
#define PRT_CMD_MINIMISED 0x40
#define PRT_CMD_DBCS 0x200

// Messages to the window given with DSSetTermHandle.
#define WM_DS_UPDATE 1034   // the session changed: call DSGetUpdate
#define WM_DS_STATUS 1037   // wParam: global atom with a status text; the receiver deletes it

#define DS_KEY_PA1 49
#define DS_KEY_PA2 50

// An LU type 3 buffer image in printArea: its characters from the start,
// four attribute bytes a position from this offset (byte 3568 of the
// record): the governing field attribute, flags (0x10: an order here is not
// honoured; 0x20: a field attribute), extended colour, extended highlighting.
constexpr size_t kLu3AttributeOffset = 3566;
#define DS_ATTR_NOT_HONOURED 0x10
#define DS_ATTR_FIELD 0x20

// statusCode after the host refused the device: this plus the REASON code
// of its DEVICE-TYPE REJECT (3 INV-NAME, 4 INV-DEVICE-TYPE ...).
#define DS_STATUS_DEVICE_REJECTED 720
// statusCode when the host could not be reached, and when it ended the
// connection before any session was bound (both come as an update whose
// bind state changed).
#define DS_STATUS_CONNECT_FAILED 710
#define DS_STATUS_HOST_CLOSED 711

// The NT SNA server's LU list of DSConnSpecial (type 3): the caller may set
// `capacity` to the entries it has room for (0: DS_NTSNA_MAX_ENTRIES).
#define DS_NTSNA_MAX_ENTRIES 32
#pragma pack(push, 1)
struct DS_NTSNA_ENTRY {
    char name[9];
    uint16_t kind;
    uint8_t reserved[4];
};
struct DS_NTSNA_LIST {
    uint16_t capacity;
    uint8_t reserved2[2];
    int16_t count;
    DS_NTSNA_ENTRY entries[DS_NTSNA_MAX_ENTRIES];
};
#pragma pack(pop)
static_assert(sizeof(DS_NTSNA_ENTRY) == 15 && offsetof(DS_NTSNA_ENTRY, kind) == 9);
static_assert(offsetof(DS_NTSNA_LIST, count) == 4 && offsetof(DS_NTSNA_LIST, entries) == 6);

#ifdef TVDS3270_BUILD
#define TVDS3270API extern "C" __attribute__((visibility("default")))
#else
#define TVDS3270API extern "C"
#endif

TVDS3270API int DSAttach(PRT_SESSION* session);
TVDS3270API int DSDetach(PRT_SESSION* session);
TVDS3270API int DSPrepareConn(PRT_SESSION* session);
TVDS3270API int DSSetTermHandle(PRT_SESSION* session, HWND window);
TVDS3270API int DSOpenConn(PRT_SESSION* session);
TVDS3270API int DSCloseConn(PRT_SESSION* session);
TVDS3270API int DSGetUpdate(PRT_SESSION* session);
TVDS3270API int DSSetPrinterStatus(PRT_SESSION* session);
TVDS3270API int DSSendPrinterKey(PRT_SESSION* session, int key);
TVDS3270API int DSSetChange(PRT_SESSION* session);
// The internal-code-to-PC table (3270 images are translated with it) and
// the PC-to-internal one.
TVDS3270API int DSSetTransTable(PRT_SESSION* session, const uint8_t* internalToPc, const uint8_t* pcToInternal, int,
                                int);
TVDS3270API int DSOpenLog(PRT_SESSION* session, int kind);
TVDS3270API int DSConnSpecial(PRT_CONNSETTINGS* settings, void* request);
// Tests and fuzzing: runs host bytes as if a connection without a socket
// (made on first use, its device `deviceName`) had received them, then
// finishes the update as DSGetUpdate does.
TVDS3270API int DSFeedHostBytes(PRT_SESSION* session, const uint8_t* data, int length);
// The stand-in's record of the calls it was given, one line each.
TVDS3270API int DSGetCallLog(char* buffer, int size);
