// The session's start and end, in the order the application and the frame
// call them.
#pragma once

#include <platform/types.h>

#include <string>

struct TNSESSION;
struct TNSERIALBLOCK;

// The fields of switch A's serial line that were recognised.
enum : unsigned {
    TNSERIALSPEC_PORT = 0x1,
    TNSERIALSPEC_SPEED = 0x2,
    TNSERIALSPEC_BITS = 0x4,
    TNSERIALSPEC_PARITY = 0x8,
    TNSERIALSPEC_STOPBITS = 0x10,
};

// The command line as the start understood it.
struct TNCOMMANDLINE {
    char host[64];
    int port;             // 0 when none given
    int listenPort;       // switch E, 0 when none
    int connectionType;   // 0 when the command line chose none
    char configFile[260];
    char profile[64];
    int profileGiven;     // switch C, even with an empty name
    char dialNumber[52];
    int dialGiven;        // switch D
    char serialLine[60];
    int serialLineGiven;  // switch A with a line
    int emulation;        // -1 when none
    char keyMap[260];
    char shortName[80];
    char script[260];
    int reportUnknown;    // switch L
    int connect;          // the start is to connect
};

// Parses `commandLine` (no side effects on the settings).
TV_INTERNAL void TNINIT_ParseCommandLine(const char* commandLine, TNCOMMANDLINE* parsed);
// Reads "COMn,speed,bits,parity,stop" into port, speed (hundreds), data
// bits, parity letter and stop bits (0 one, 1 one and a half, 2 two) of
// `block`; fields left out or not recognised stay 0. Returns the
// TNSERIALSPEC_* bits of the fields recognised.
TV_INTERNAL unsigned TNINIT_ParseSerialSpec(const char* line, TNSERIALBLOCK* block);
// Puts the recognised fields of switch A's line over the serial settings.
TV_INTERNAL void TNINIT_ApplySerialSpec(const char* line);
// 1, 2 or 4 when the profile is a key of "Hosts", "Serial_Hosts" or
// "Hosts_Rlogin", else 0.
TV_INTERNAL int TNINIT_FindProfileKind(const char* name);

TV_INTERNAL TNSESSION* TNINIT_CreateSession(HINSTANCE instance);
TV_INTERNAL int TNINIT_StartSession(HWND window, TNSESSION* session, const char* commandLine);
TV_INTERNAL int TN_QueryClose(HWND window);
TV_INTERNAL int TN_EndSession(HWND window);
TV_INTERNAL void TNINIT_EndSession(HWND window);
TV_INTERNAL void TN_OnDestroy(HWND window);

// The program's help file: "TELNET.HLP" in the default configuration folder.
TV_INTERNAL std::string TN_HelpFile();
// Shows help (WinHelp `command` with `data`); 0, after telling the user,
// when the help file cannot be opened.
TV_INTERNAL int TN_ShowHelp(HWND window, UINT command, ULONG_PTR data);
