// The program's command line: an optional positional TCP connection, then
// switches introduced by '-' or '/'.
#include "hostprint.h"

#include <tvtoolbox.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

// Turns the command line into a PRT_CMDARGS record and then copies the outcome into g_cmdConn and,
// when a session exists, into g_session. PRT_ParseCmdLine takes the positional connection first,
// then cuts the remainder into switch tokens, using NextWord and Argument to pick words out of
// them. A later switch overwrites what an earlier one or the positional part put in the same
// field. The globals are written at the end, so a line refused early leaves them as they were.
PRT_CMDCONN g_cmdConn;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next word of `p`: quoted (the text between two double quotes) or up
// to the next blank or tab. Advances `p` past it.
std::string NextWord(const char*& p) {
    while (*p && IsBlank(*p)) ++p;
    std::string word;
    if (*p == '"') {
        const char* end = std::strchr(p + 1, '"');
        if (!end) {
            // With no closing quote the word is the whole rest of the text, and `p` stops on the
            // terminator, so further calls give empty words.
            word = p + 1;
            p += std::strlen(p);
        } else {
            word.assign(p + 1, end);
            p = end + 1;
        }
        return word;
    }
    while (*p && !IsBlank(*p)) word.push_back(*p++);
    return word;
}

// A switch's argument: the quoted part of the token (which is then blanked)
// or the first word.
std::string Argument(char* token) {
    // For `C "My Profile"` the caller passes the text after the C, and the word is My Profile
    // without its quotes. A quote that is never closed falls through to NextWord.
    char* open = std::strchr(token, '"');
    if (open) {
        char* close = std::strchr(open + 1, '"');
        if (close) {
            std::string word(open + 1, close);
            std::memset(open, ' ', static_cast<size_t>(close - open + 1));
            return word;
        }
    }
    const char* p = token;
    return NextWord(p);
}

// An empty string is refused too, so a missing port or LU word is handled like one with letters in
// it.
bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

template <size_t N> void Put(char (&field)[N], const std::string& text) { PRT_CopyField(field, N, text.c_str()); }

}  // namespace

// Returns 1 when the line was parsed. It returns 0 for null or blank text and for a positional
// part that runs straight into '-' or '/'; `args` is zeroed in each case.
int PRT_ParseCmdLine(const char* text, PRT_CMDARGS* args) {
    std::memset(args, 0, sizeof *args);
    if (!text) return 0;
    std::string copy(text);
    size_t start = 0;
    while (start < copy.size() && IsBlank(copy[start])) ++start;
    if (start == copy.size()) return 0;
    // Tokenising needs writable text, and Argument blanks quoted parts in place, so the work is
    // done on a copy that starts at the first non-blank character.
    std::vector<char> buffer(copy.begin() + static_cast<long>(start), copy.end());
    buffer.push_back('\0');
    char* line = buffer.data();
    char* switches = line;

    if (*line != '-' && *line != '/') {
        char* sep = std::strpbrk(line, "-/");
        // `sep[-1]` stays inside the buffer because the first character is known to be neither '-'
        // nor '/'. A name such as my-host has no blank before its dash and ends the parse here.
        if (sep && !IsBlank(sep[-1])) return 0;
        std::string positional = sep ? std::string(line, sep) : std::string(line);
        switches = sep ? sep : line + std::strlen(line);
        const char* p = positional.c_str();
        std::string host = NextWord(p);
        std::string second = NextWord(p);
        std::string third = NextWord(p);
        Put(args->kindWord, "TCPIP");
        args->kind = 1;
        Put(args->tcpHost, host);
        args->tcpPort = 23;
        // The device name counts only after a port: `myhost 992 PRT1` gives port 992 and device
        // PRT1, while `myhost PRT1` keeps port 23 and ignores the second word.
        if (!second.empty() && std::isdigit(static_cast<unsigned char>(second[0]))) {
            args->tcpPort = std::atoi(second.c_str());
            Put(args->tcpDevice, third);
        }
    }

    char* next = nullptr;
    for (char* token = TVStrTokSafe(switches, "-/", &next); token; token = TVStrTokSafe(next, "-/", &next)) {
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*token)));
        char* rest = token + 1;
        switch (letter) {
        case 'C':
            Put(args->profile, Argument(rest));
            args->flags |= PRT_CMD_PROFILE;
            break;
        case 'F':
            Put(args->configFile, Argument(rest));
            args->flags |= PRT_CMD_CONFIG;
            break;
        case 'I': args->flags |= PRT_CMD_MINIMISED; break;
        case 'J': args->flags |= PRT_CMD_DBCS; break;
        case 'T': {
            const char* p = rest;
            std::string kind = NextWord(p);
            std::string a = NextWord(p), b = NextWord(p), c = NextWord(p);
            Put(args->kindWord, kind);
            if (!strcasecmp(kind.c_str(), "TCPIP")) {
                args->kind = 1;
                Put(args->tcpHost, a);
                // Unlike the positional form, a missing or non-numeric port gives 0 here, not 23.
                args->tcpPort = AllDigits(b) ? std::atoi(b.c_str()) : 0;
                Put(args->tcpDevice, c);
            } else if (!strcasecmp(kind.c_str(), "NWSAA")) {
                args->kind = 2;
                Put(args->saaArg, a);
            } else if (!strcasecmp(kind.c_str(), "DFT")) {
                args->kind = 3;
                // 0xFFFF marks an LU that is missing or not a number; it becomes -1 in g_cmdConn
                // below.
                args->coaxLu = AllDigits(a) ? static_cast<uint16_t>(std::atoi(a.c_str())) : 0xFFFF;
            } else if (!strcasecmp(kind.c_str(), "NTSNA")) {
                args->kind = 4;
                for (char& ch : a) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                Put(args->ntSnaLu, a);
            } else if (!strcasecmp(kind.c_str(), "802.2")) {
                args->kind = 5;
            }
            break;
        }
        default: break;  // other letters are ignored
        }
    }

    // The results go into the session for the configuration load and
    // PRT_ApplyCommandLine.
    PRT_SESSION* s = g_session;
    // Starts from a fresh record, so nothing from an earlier parse survives in it.
    g_cmdConn = PRT_CMDCONN{};
    if (args->flags & PRT_CMD_CONFIG && s) PRT_SetField(s->configPath, args->configFile);
    if (args->flags & PRT_CMD_PROFILE) {
        g_cmdConn.profile = args->profile;
        if (s) {
            PRT_SetField(s->startProfile, args->profile);
            // Naming a profile asks for a connection at start, as a connection type does at the
            // end of this function.
            s->connectAtStart = 1;
        }
    }
    if (args->flags & PRT_CMD_MINIMISED) g_cmdConn.minimised = 1;
    if (args->flags & PRT_CMD_DBCS) {
        g_cmdConn.dbcs = 1;
        if (s) s->connSettings.dbcsEnabled = 1;
    }
    switch (args->kind) {
    case 1:
        g_cmdConn.type = 0;
        g_cmdConn.host = args->tcpHost;
        g_cmdConn.port = args->tcpPort;
        g_cmdConn.device = args->tcpDevice;
        break;
    case 2: g_cmdConn.type = 1; break;
    case 3:
        g_cmdConn.type = 2;
        g_cmdConn.lu = args->coaxLu == 0xFFFF ? -1 : args->coaxLu;
        break;
    case 4:
        g_cmdConn.type = 3;
        g_cmdConn.ntLu = args->ntSnaLu;
        break;
    default: break;
    }
    if (g_cmdConn.type != 255 && s) s->connectAtStart = 1;
    return 1;
}
