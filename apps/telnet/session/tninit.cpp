// The session's start-up and shut-down.
#include "tninit.h"

#include "alias.h"
#include "keyboard.h"
#include "keymaps.h"
#include "porting.h"
#include "preferio.h"
#include "ptrsdefs.h"
#include "tncapture.h"
#include "tnconn.h"
#include "tnreplay.h"
#include "tndebug.h"
#include "tnemulator.h"
#include "tnframe.h"
#include "tnhost.h"
#include "tnmainwnd.h"
#include "tnsession.h"
#include "tnsessnames.h"
#include "tnstrings.h"
#include "tnxfer.h"

#include "core/neighbours/dbcs.h"

#include <platform/strings.h>
#include <platform/user.h>

#include <tvcore32.h>
#include <tvgraphics.h>
#include <tvtoolbox.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TNSESSION* Session() { return TN_GetSession(); }
bool Test(DWORD bits) { return TN_SessionFlags(nullptr, TNSF_TEST, bits) == 1; }

// A missing string becomes "", so callers can measure, compare or print the result without a null
// check.
const char* Str(UINT id) {
    const char* text = TN_FindString(id);
    return text ? text : "";
}

bool Contains(const char* text, const char* word) { return std::strstr(text, word) != nullptr; }

// Text that is too long is cut to size - 1 characters and always terminated; a null source gives
// an empty string.
void Copy(char* to, size_t size, const char* from) { lstrcpynA(to, from ? from : "", static_cast<int>(size)); }

}  // namespace

void TNINIT_ParseCommandLine(const char* commandLine, TNCOMMANDLINE* p) {
    std::memset(p, 0, sizeof *p);
    // Type 0 is a valid emulation, so the cleared block needs -1 to mean that none was given.
    p->emulation = -1;
    TVCmdLine* line = TVCmdLineAlloc(20);
    if (!line) return;
    // The count goes in as the capacity of the allocated line and comes back as the number of
    // entries to walk.
    int count = 20;
    TVCmdLineParse(line, commandLine ? commandLine : "", &count);
    int words = 0;
    // The first bare word is the host and the second its port; later ones are counted but ignored.
    // "myhost 2323" gives a telnet connection to myhost with port 2323. An empty word is not
    // counted, so a switch without an argument does not use up the host's place.
    auto bareWord = [&](const char* word) {
        if (!word[0]) return;
        if (words == 0) {
            Copy(p->host, sizeof p->host, word);
            p->connectionType = TNCT_TELNET;
            p->connect = 1;
        } else if (words == 1 && !p->listenPort) {
            p->port = std::atoi(word);
        }
        ++words;
    };
    for (int i = 0; i < count; ++i) {
        const TVCmdEntry& e = line->entries[i];
        if (!e.switchChar) {
            bareWord(e.arg);
            continue;
        }
        // Only the first letter of a switch matters, in either case. The cast to unsigned char
        // keeps toupper defined for characters above 127.
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(e.name[0])));
        switch (letter) {
        case 'A':
            p->connectionType = TNCT_SERIAL;
            // Without a line specification the switch selects the serial type but does not ask for
            // a connection.
            if (e.arg[0]) {
                Copy(p->serialLine, sizeof p->serialLine, e.arg);
                p->serialLineGiven = 1;
                p->connect = 1;
            }
            break;
        case 'C':
            Copy(p->profile, sizeof p->profile, e.arg);
            p->profileGiven = 1;
            p->connect = 1;
            break;
        case 'D':
            p->connectionType = TNCT_SERIAL;
            p->dialGiven = 1;
            p->connect = 1;
            // For a direct line dialNumber is not filled in, and TNINIT_StartSession then stores
            // an empty number.
            if (!Contains(e.arg, "Direct") && !Contains(e.arg, "direct")) Copy(p->dialNumber, sizeof p->dialNumber, e.arg);
            break;
        case 'E':
            // Text that is not a number gives 0, which the rest of the code reads as no listening
            // port.
            p->listenPort = std::atoi(e.arg);
            break;
        case 'F':
            Copy(p->configFile, sizeof p->configFile, e.arg);
            break;
        case 'I':
        case 'L':
            // These take no argument: a word after them is a bare word.
            if (letter == 'L') p->reportUnknown = 1;
            bareWord(e.arg);
            break;
        case 'K':
            Copy(p->keyMap, sizeof p->keyMap, e.arg);
            break;
        case 'N':
            Copy(p->shortName, sizeof p->shortName, e.arg);
            break;
        case 'P':
        case 'U':
        case 'W':
            // These switches are accepted without effect. Their argument is dropped here, so it
            // cannot be mistaken for a host name.
            break;
        case 'S':
            Copy(p->script, sizeof p->script, e.arg);
            break;
        case 'T':
            // The names are consecutive strings, so the offset from the first is the emulation
            // number: a match on the third string gives 2. An unknown name changes nothing.
            for (int type = 0; type < 15; ++type) {
                if (lstrcmpiA(e.arg, Str(TNSTR_EMULATION_FIRST + static_cast<UINT>(type))) == 0) {
                    p->emulation = type;
                    break;
                }
            }
            break;
        default:
            // The argument of an unknown switch is still treated as a bare word, so it can name
            // the host or the port.
            bareWord(e.arg);
            break;
        }
    }
    // The texts that are kept were copied into p, so nothing there points into the freed line.
    TVCmdLineFree(line);
}

// Each recognised field sets its bit in the result, and the others leave block as it was. If
// string 7904 is "COM", then "COM2,9600,8,n,1.5" gives port 2, speed 96, 8 data bits, parity 'N'
// and stop bits 1.
unsigned TNINIT_ParseSerialSpec(const char* line, TNSERIALBLOCK* block) {
    unsigned given = 0;
    std::string text = line ? line : "";
    std::string fields[5];
    for (int i = 0; i < 5; ++i) {
        const size_t comma = text.find(',');
        fields[i] = text.substr(0, comma);
        // A short line ends the loop early and leaves the remaining fields empty, which none of
        // the checks below accept.
        if (comma == std::string::npos) break;
        text.erase(0, comma + 1);
    }
    for (std::string& f : fields) {
        const size_t first = f.find_first_not_of(' ');
        f = first == std::string::npos ? std::string() : f.substr(first, f.find_last_not_of(' ') - first + 1);
    }
    // A number field counts only when it is all digits, so "96OO" or "-8"
    // changes nothing.
    auto number = [](const std::string& f, int* value) {
        // The limit of six digits keeps the value well inside the range of an int.
        if (f.empty() || f.size() > 6 || f.find_first_not_of("0123456789") != std::string::npos) return false;
        *value = std::atoi(f.c_str());
        return true;
    };
    const char* com = Str(7904);
    const size_t comLength = std::strlen(com);
    // Exactly one character may follow the prefix, so a two-digit port number is not recognised.
    if (fields[0].size() == comLength + 1 && lstrcmpiA(fields[0].substr(0, comLength).c_str(), com) == 0) {
        const char digit = fields[0][comLength];
        if (digit >= '1' && digit <= '4') {
            block->port = static_cast<WORD>(digit - '0');
            given |= TNSERIALSPEC_PORT;
        }
    }
    int value = 0;
    // Speed is stored in hundreds: 9600 becomes 96 and 115200 becomes 1152. A value below 100
    // would be stored as 0 and is refused.
    if (number(fields[1], &value) && value >= 100 && value / 100 <= 0xFFFF) {
        block->speed = static_cast<WORD>(value / 100);
        given |= TNSERIALSPEC_SPEED;
    }
    if (number(fields[2], &value) && value >= 5 && value <= 8) {
        block->dataBits = static_cast<WORD>(value);
        given |= TNSERIALSPEC_BITS;
    }
    if (fields[3].size() == 1) {
        const char parity = static_cast<char>(std::toupper(static_cast<unsigned char>(fields[3][0])));
        // strchr would also find the terminator of "ENOS", but a one-character field cut from a C
        // string cannot hold a null character.
        if (std::strchr("ENOS", parity)) {
            block->parity = parity;
            given |= TNSERIALSPEC_PARITY;
        }
    }
    static const char* const kStopBits[] = {"1", "1.5", "2"};
    for (int i = 0; i < 3; ++i) {
        // The stored value is the index in the list, 0 for "1", 1 for "1.5" and 2 for "2". The
        // match is exact, so "1.0" is ignored.
        if (fields[4] == kStopBits[i]) {
            block->stopBits = i;
            given |= TNSERIALSPEC_STOPBITS;
        }
    }
    return given;
}

// The stored block is read, changed and written back, so fields missing from the line keep their
// present values. A line with nothing recognisable writes nothing.
void TNINIT_ApplySerialSpec(const char* line) {
    TNSERIALBLOCK spec{};
    const unsigned given = TNINIT_ParseSerialSpec(line, &spec);
    if (!given) return;
    TNSERIALBLOCK serial{};
    PORTING_GetSetting(TNSET_SERIALBLOCK, &serial);
    // Stop bits "1" is stored as 0, so what was recognised decides, not a
    // value being nonzero: "-A COM1,9600,8,N,1" gives one stop bit.
    if (given & TNSERIALSPEC_PORT) serial.port = spec.port;
    if (given & TNSERIALSPEC_SPEED) serial.speed = spec.speed;
    if (given & TNSERIALSPEC_BITS) serial.dataBits = spec.dataBits;
    if (given & TNSERIALSPEC_PARITY) serial.parity = spec.parity;
    if (given & TNSERIALSPEC_STOPBITS) serial.stopBits = spec.stopBits;
    PORTING_SetSetting(TNSET_SERIALBLOCK, &serial);
}

// Looks the name up in the telnet, serial and rlogin sections in that order; a name present in
// several gets the first kind. 0 means that no section has a value for it.
int TNINIT_FindProfileKind(const char* name) {
    if (!name || !name[0]) return 0;
    const struct {
        UINT section;
        int kind;
    } kinds[] = {{TNSTR_HOSTS, ALIAS_TELNET}, {TNSTR_SERIALHOSTS, ALIAS_SERIAL}, {TNSTR_RLOGINHOSTS, ALIAS_RLOGIN}};
    for (const auto& k : kinds) {
        // Only whether a value exists matters, so a small buffer that cuts it short is enough.
        char value[8] = "";
        PREFERIO_GetProfileString(Str(k.section), name, "", value, sizeof value);
        if (value[0]) return k.kind;
    }
    return 0;
}

TNSESSION* TNINIT_CreateSession(HINSTANCE instance) {
    TNRLOGIN_SetInstance(instance);
    TVERR_Register("TELNET");
    TN_Frame().TNFONT_AddPrivateFonts();
    if (!PORTING_InitAppName(instance)) return nullptr;
    return TNINIT_AllocSession(instance);
}

// Values are layered and the last write wins: the configuration file first, then the dial and type
// switches, the profile, the bare host and port, and finally the emulation switch. Moving a block
// changes which source has priority. The result is 1 when the command line asked for a connection.
int TNINIT_StartSession(HWND window, TNSESSION* session, const char* commandLine) {
    if (!session) return 0;
    KEYBOARD_Init(window);
    TN_SessionShortName()[0] = '\0';
    TN_StartScript()[0] = '\0';

    TNCOMMANDLINE p;
    TNINIT_ParseCommandLine(commandLine, &p);
    if (p.keyMap[0]) KEYBOARD_SetMapFileOverride(p.keyMap, 1);
    Copy(TN_SessionShortName(), 80, p.shortName);
    Copy(TN_StartScript(), 260, p.script);
    if (p.listenPort) {
        PORTING_SetSetting(TNSET_PORT, &p.listenPort);
        const int one = 1;
        PORTING_SetSetting(TNSET_WAITFORCALL, &one);
    }

    if (p.configFile[0]) {
        char path[260];
        // Only a name without a backslash is put behind the default folder; one with a backslash
        // is used as given.
        if (!std::strchr(p.configFile, '\\')) {
            char folder[260] = "";
            TVCfgGetDefaultPath(nullptr, TRUE, folder, sizeof folder);
            const std::string full = std::string(folder) + p.configFile;
            Copy(path, sizeof path, full.c_str());
        } else {
            Copy(path, sizeof path, p.configFile);
        }
        // This must come before the setting is read back below, since that text decides which file
        // is checked and loaded.
        PORTING_SetSetting(TNSET_CONFIGFILE, path);
    }

    const std::string config = PORTING_SettingText(TNSET_CONFIGFILE);
    if (!config.empty()) PREFERIO_CheckConfigFile(window, config.c_str());
    PREFERIO_ReadBarSettings(window, config.c_str());
    PREFERIO_RestoreWindowAndPad(window);
    const int converted = PREFERIO_ReadSettings(window);

    char name[80] = "";
    PREFERIO_GetEmulationName(window, name, sizeof name);
    TN_Frame().TVSTATUS_SetTerminalType(name);

    if (p.dialGiven && p.connect) {
        PREFERIO_SetOption(TNOPT_CONNECTNOW);
        TNDIALBLOCK dial{};
        PORTING_GetSetting(TNSET_DIALBLOCK, &dial);
        // The number is written even when it is empty, so a direct line replaces one that was
        // stored earlier.
        Copy(dial.number, sizeof dial.number, p.dialNumber);
        PORTING_SetSetting(TNSET_DIALBLOCK, &dial);
        if (p.serialLineGiven) TNINIT_ApplySerialSpec(p.serialLine);
    }
    if (p.connectionType) PORTING_SetSetting(TNSET_CONNECTIONTYPE, &p.connectionType);

    if (p.profileGiven) {
        const int kind = TNINIT_FindProfileKind(p.profile);
        ALIAS_PROFILE profile{};
        // An empty, unknown or unreadable profile leaves the other settings alone and only
        // withdraws the automatic connection and the profile name. A bare host further down can
        // still set the option again.
        if (!p.profile[0] || !kind || !ALIAS_ReadProfile(p.profile, &profile, kind)) {
            PREFERIO_ClearOption(TNOPT_CONNECTNOW);
            PORTING_SetSetting(TNSET_PROFILENAME, "");
        } else {
            // The profile's own kind replaces a connection type given by a switch.
            PORTING_SetSetting(TNSET_CONNECTIONTYPE, &kind);
            PORTING_SetSetting(TNSET_PROFILENAME, p.profile);
            PORTING_SetSetting(TNSET_SESSIONTITLE, profile.title);
            if (kind == ALIAS_TELNET) {
                PORTING_SetSetting(TNSET_HOST, profile.host);
                // A profile without a port gets 23, the standard telnet port.
                const DWORD port = static_cast<DWORD>(profile.port ? profile.port : 23);
                PORTING_SetSetting(TNSET_PORT, &port);
            } else if (kind == ALIAS_RLOGIN) {
                TNRLOGINBLOCK rlogin{};
                // The current block is loaded first, so rlogin fields that the profile does not
                // supply keep their values.
                PORTING_GetSetting(TNSET_RLOGIN, &rlogin);
                Copy(rlogin.host, sizeof rlogin.host, profile.host);
                Copy(rlogin.localUser, sizeof rlogin.localUser, profile.rloginLocalUser);
                Copy(rlogin.remoteUser, sizeof rlogin.remoteUser, profile.rloginRemoteUser);
                rlogin.emulation = static_cast<BYTE>(profile.emulation);
                rlogin.port = static_cast<WORD>(profile.port);
                PORTING_SetSetting(TNSET_RLOGIN, &rlogin);
            }
            PORTING_SetSetting(TNSET_USER, profile.user);
            PORTING_SetSetting(TNSET_PASSWORD, profile.password);
            const int emulation = profile.emulation;
            PORTING_SetSetting(TNSET_EMULATION, &emulation);
            PORTING_SetSetting(TNSET_TERMINALREPLY, profile.replyAs);
            TNPROFILETEXTS& texts = PORTING_ProfileTexts();
            Copy(texts.loginPrompt, sizeof texts.loginPrompt, profile.loginPrompt);
            Copy(texts.passwordPrompt, sizeof texts.passwordPrompt, profile.passwordPrompt);
            Copy(texts.loginScript, sizeof texts.loginScript, profile.loginScript);
            Copy(texts.logoutScript, sizeof texts.logoutScript, profile.logoutScript);
            PREFERIO_SetOption(TNOPT_CONNECTNOW);
        }
    }

    if (p.host[0]) {
        PORTING_SetSetting(TNSET_HOST, p.host);
        PREFERIO_SetOption(TNOPT_CONNECTNOW);
        // A new host must not inherit the port of the profile or the configuration file, so it
        // returns to 23. An explicit second word then replaces that: "myhost 2323" stores 23 and
        // afterwards 2323.
        const DWORD port = 23;
        PORTING_SetSetting(TNSET_PORT, &port);
    }
    if (p.port) {
        const DWORD port = static_cast<DWORD>(p.port);
        PORTING_SetSetting(TNSET_PORT, &port);
    }
    // The test is for 0 or more because -1 means not given and 0 is a real type.
    if (p.emulation >= 0) PORTING_SetSetting(TNSET_EMULATION, &p.emulation);
    // Cleared after the writes above, so that values from the command line or a profile do not
    // leave the session marked as modified.
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    if (p.reportUnknown) TN_SessionFlags(window, TNSF_SET, TNS_REPORTUNKNOWN);

    session->scriptEditorPresent = TN_Host().TV_IsFileExistsEx("tvvbaedit.exe") ? 1 : 0;
    static const char* const kHostInitiated[] = {"ZModemSHostInitiated", "ZModemRHostInitiated",
                                                 "KermitSHostInitiated", "KermitRHostInitiated",
                                                 "BPlusSHostInitiated",  "BPlusRHostInitiated"};
    WORD mask = 0;
    // Bit i belongs to name i, so the order of the list fixes the layout of hostProtocols: the
    // first name is bit 0, the last is bit 5, and all six together give 0x3F.
    for (int i = 0; i < 6; ++i) {
        if (TVPREF_IsToggle(config.c_str(), "FileTransfer", kHostInitiated[i], 1)) mask |= static_cast<WORD>(1 << i);
    }
    session->hostProtocols = mask;
    TVREG_DeleteSplash();
    if (converted) TN_Host().MessageBox(window, Str(7895), Str(7800), MB_OK | MB_ICONINFORMATION);
    return p.connect ? 1 : 0;
}

// Returns 1 when the window may close and 0 when it has to stay. Steps that can refuse come before
// the final release of the keyboard and fonts.
int TN_QueryClose(HWND window) {
    TNSESSION* s = Session();
    if (!s) return 1;
    if (Test(TNS_CONNECTED) && !s->quietClose) {
        if (TN_Frame().MAINFRM_ConfirmDisconnect(window) == IDNO) return 0;
    }
    TN_StopListening(window);
    // A connection being set up or a running transfer refuses the close.
    if (Test(TNS_CONNECTING) || Test(TNS_TRANSFER)) return 0;
    if (Test(TNS_CONNECTPENDING)) SendMessageA(window, WM_COMMAND, IDM_ABORT, 0);
    // The recorder's entry points can be null, so each is tested before use. A running recording
    // is stopped before the clean-up call below.
    if (s->recording && gRecorder.REC_Stop) {
        gRecorder.REC_Stop(s->recorder);
        s->recording = 0;
    }
    // This has to precede TN_EndSession, which unbinds the modules.
    if (PTRSDEFS_Module(TVLIBID_RECORDER) && gRecorder.REC_Clean) gRecorder.REC_Clean(s->recorder);
    if (HWND keys = KEYBOARD_ConfigWindow(); keys && IsWindow(keys)) SendMessageA(keys, WM_CLOSE, 0, 0);
    if (!TN_EndSession(window)) return 0;
    // The handle is fetched again, because the earlier close or the end of the session may have
    // destroyed or replaced that window.
    if (HWND keys = KEYBOARD_ConfigWindow(); keys && IsWindow(keys)) SendMessageA(keys, WM_CLOSE, 0, 0);
    TNINIT_EndSession(window);
    return 1;
}

int TN_EndSession(HWND window) {
    TNSESSION* s = Session();
    if (!s) return 1;
    // The question comes before anything is released, so a refusal leaves the session intact.
    // quietClose skips it.
    if (!s->quietClose && !TN_Frame().TNCFG_QuerySaveChanges(window)) return 0;
    TN_PostClientState(4);
    TNEMU_EndPrintJob();
    // The connection ends while the transfer library and the other modules are still bound.
    if (Test(TNS_CONNECTED)) TN_Disconnect(window, 0, 1);
    // The text is passed as an argument and not as the format, so a percent sign in it is
    // harmless.
    if (Test(TNS_TRACE)) TNDEBUG_TraceTagged("%s", Str(7862));
    TNOTHERS_SessionLog(window, 1, 0, nullptr, 0);
    TN_UnbindTransferLibrary(window);
    PTRSDEFS_UnbindAll();
    TN_ReleaseZephlo();
    TN_DestroySessionMenus();
    return 1;
}

// Balances TNINIT_CreateSession and TNINIT_StartSession: the error registration of the first and
// the keyboard set-up of the second.
void TNINIT_EndSession(HWND window) {
    KEYBOARD_Release(window);
    TVERR_UnRegister();
    TN_Frame().TNFONT_DeleteFonts();
}

void TN_OnDestroy(HWND window) {
    TNSESSION* s = Session();
    // The session pointer is cleared further down, so a repeated call ends here.
    if (!s) return;
    TNPLAYER_StopPlay(window);
    if (const std::string help = TN_HelpFile(); !help.empty()) WinHelpA(window, help.c_str(), HELP_QUIT, 0);
    // Takes this window out of the clipboard viewer chain and links its predecessor to the next
    // viewer; without this the chain would break for the viewers behind it.
    if (s->nextViewer || window) ChangeClipboardChain(window, s->nextViewer);
    PREFERIO_SaveWindowRect(window);
    if (window) DragAcceptFiles(window, FALSE);
    TN_ClearSendQueue();
    // Nothing after this may use s. The global pointer is cleared straight away, so that Session()
    // does not return freed memory.
    TNINIT_FreeSession(s);
    TN_SetSession(nullptr);
    DBCS_Release(const_cast<DBCSSTATE*>(DBCS_GetState()));
    // Ends the message loop with exit code 0, once the session's clean-up is done.
    PostQuitMessage(0);
}

// An empty result means that the name string could not be loaded. A separator is added only when
// the folder lacks one, so "C:\APP" and "C:\APP\" lead to the same path.
std::string TN_HelpFile() {
    char folder[260] = "", name[64] = "";
    if (PREFERIO_LoadAppString(TNSTR_HELPFILE, name, sizeof name) <= 0) return std::string();
    TVCfgGetDefaultPath(nullptr, TRUE, folder, sizeof folder);
    std::string help = folder;
    if (!help.empty() && help.back() != '\\' && help.back() != '/') help += '\\';
    return help + name;
}

int TN_ShowHelp(HWND window, UINT command, ULONG_PTR data) {
    const std::string help = TN_HelpFile();
    // WinHelpA is not called with an empty name; that case goes to the message below, as does a
    // failed call.
    if (!help.empty() && WinHelpA(window, help.c_str(), command, data)) return 1;
    // There may be no help file (or nothing to read it with): say so rather
    // than let the button do nothing.
    const std::string text = "The help file " + help + " cannot be opened.";
    TN_Host().MessageBox(window, text.c_str(), Str(7800), MB_OK | MB_ICONINFORMATION);
    return 0;
}
