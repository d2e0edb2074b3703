// The texts of the connection, disconnect, start-up and main-window
// routines.
#include "tnstrings.h"

namespace {

// The unnamed namespace keeps this type apart from the one of the same name in tnstrings.cpp, so
// the two may differ without a clash at link time.
struct StringEntry {
    UINT id;
    const char* text;
};

// Several ids are used as plain numbers in tnwsk.cpp, for example 3256 for the section and 3258,
// 3259, 3328 and 3329 for its keys, so renumbering an entry means changing those calls as well.
// Texts with %s are formats that need one string argument. The serial error names fill 4186 to
// 4225 without a gap, forty in all; an entry dropped from the middle would leave one status
// without a name.
constexpr StringEntry kSessionStrings[] = {
    {24, "&Connect"},
    {25, "&Disconnect"},
    {34, "&Abort"},
    {35, "Sessio&n"},
    {37, "Untitled"},
    {3229, "Script"},
    {3231, "ScriptRunner"},
    {3237, "TVPLAYER.EXE -I -eTelnet "},
    {3254, "RXBufferSize"},
    {3255, "TXBufferSize"},
    {3256, "Connection"},
    {3258, "KeepAlive"},
    {3259, "UseReservedPort"},
    {3312, "UseSocks"},
    {3328, "WSAAsyncConnection"},
    {3329, "WSAAsyncRequest"},
    {3501, "Connection Error"},
    {3502, "Connection not established "},
    {3503, "( user canceled )"},
    {3504, "( line is busy )"},
    {3505, "( error in command )"},
    {3506, "( no dial tone )"},
    {3507, "( no carrier )"},
    {3509, "Can't open port ( %s )"},
    {3510, "Dialing  "},
    {3511, "Send: "},
    {3512, "Wait for CONNECT..."},
    {3513, "Received: "},
    {3514, "Connected... "},
    {3517, "&Are You There"},
    {3518, "Send &Break"},
    {3519, "&Pause"},
    {3520, "&Hang Up"},
    {3521, "( time out )"},
    {3522, "( modem does not respond )"},
    {3523, "<Direct>"},
    {3524, "<Answer>"},
    {3525, "&NVT"},
    {3526, "Carrier detect dropped"},
    {3527, "Binary &Connection"},
    {3528, "&Line Mode"},
    {3529, "&On Line"},
    // The serial port's error names, by the negated port status.
    {4186, "GeneralError"}, {4187, "InvalidPort"}, {4188, "InUse"}, {4189, "InvalidBufferSize"}, {4190, "NoMemory"},
    {4191, "NotSetup"}, {4192, "InvalidPar"}, {4193, "BufferEmpty"}, {4194, "BufferFull"}, {4195, "TimeOut"},
    {4196, "NoCTS"}, {4197, "NoCD"}, {4198, "NoDSR"}, {4199, "No8250"}, {4200, "XmStatus"},
    {4201, "UserAbort"}, {4202, "FilError"}, {4203, "XmError"}, {4204, "NoWiderx"}, {4205, "Conflict"},
    {4206, "CRCMode"}, {4207, "NoHaYesOk"}, {4208, "NoHaYesResponse"}, {4209, "NotSupported"}, {4210, "IllegalBaudRate"},
    {4211, "IllegalParity"}, {4212, "IllegalWordLength"}, {4213, "IllegalStopBits"}, {4214, "NoCopyrightNotice"}, {4215, "DriveNotInstalled"},
    {4216, "OverFlow"}, {4217, "ConnectFailure"}, {4218, "DosExtendError"}, {4219, "IllegalBoardNumber"}, {4220, "BoardInuse"},
    {4221, "HandShakeBlock"}, {4222, "MaxPortSexceeded"}, {4223, "IllegalIRQ"}, {4224, "IRQInUse"}, {4225, "UserDefineError"},
    {7700, "Paused"},
    {7701, "Data redirected to printer and screen"},
    {7702, "Data redirected to printer only"},
    {7703, "Capturing to %s"},
    {7704, "Logging to %s"},
    {7705, "Recording to %s"},
    {7706, "Recording to %s paused"},
    {7826, "Host requested disconnection."},
    {7827, "Disconnecting"},
    {7828, "Serial Connection"},
    {7846, "Ready..."},
    {7847, "OK"},
    {7848, "CONNECT"},
    {7862, "Disconnected"},
    {7863, "  (Serial)"},
    {7864, "  (Telnet)"},
    {7895, "Scripts are now VBA scripts. The configuration file was updated accordingly."},
    {7865, "&Stop Recording"},
    {7866, "&Pause"},
    {7867, "&Insert..."},
    {7868, "&Start Recording..."},
    {7869, "&Resume"},
    {7931, "&Execute Script"},
    {7932, "&Open Configuration"},
    {7933, "&Send File"},
    {7941, "SESSION%"},
    {7942, "HOST%"},
    {8019, "Connect"},
    {8020, "Disconnect"},
    {8051, "Abort"},
    {10001, "Stop Capture"},
    {10002, "Are You Sure?"},
    {10003, "Append"},
    {10016, " : The session cannot be opened.\nTelnet application will stop executing and exit."},
    {10018, " : Session manager is not responding - please try later.\nTelnet application will stop executing and exit."},
    {11109, "Capture incoming data to file"},
    {11110, ".CAP"},
    {11111, "Capture Files (*.cap)@*.cap@Text Files (*.txt)@*.txt@All Files (*.*)@*.*@"},
    {11116, ".\\telnet.cap"},
};

}  // namespace

// Last step of the look-up that TN_FindString starts. It must not call TN_FindString in turn,
// since an id unknown to both tables would then send the two functions round without end.
const char* TN_FindSessionString(UINT id) {
    // Each entry is compared in turn until one matches, so order has no effect on the result;
    // 7895, for instance, stands ahead of 7865.
    for (const auto& entry : kSessionStrings) {
        if (entry.id == id) return entry.text;
    }
    // TN_FindString passes this null on to its caller. Code that needs a usable string has to
    // replace it, as Str in tnwsk.cpp does with an empty one.
    return nullptr;
}
