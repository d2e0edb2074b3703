// The texts of the connection, disconnect, start-up and main-window
// routines.
#include "tnstrings.h"

namespace {

struct StringEntry {
    UINT id;
    const char* text;
};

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
    {3517, "&Are You There"},
    {3518, "Send &Break"},
    {3519, "&Pause"},
    {3520, "&Hang Up"},
    {3525, "&NVT"},
    {3527, "Binary &Connection"},
    {3528, "&Line Mode"},
    {3529, "&On Line"},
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

const char* TN_FindSessionString(UINT id) {
    for (const auto& entry : kSessionStrings) {
        if (entry.id == id) return entry.text;
    }
    return nullptr;
}
