// The connection trace's writer: record lines, verb entries, the module
// report, the disk writer and the start on a given path.
#include "trace.h"

#include "internal.h"

#include <tvfileio.h>
#include <tvtoolbox.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

namespace appclink::trace {

namespace {

// Code page 037 from 0x40 on, as printable ASCII or '.'. DumpChar shows
// 0x6A (a broken bar there) as '|', and '^', '[' and ']' (0xB0, 0xBA, 0xBB)
// as '.', as the trace has always shown them.
constexpr char kEbcdic[] =
    " ...........<(+|&.........!$*);.-/.........,%_>?.........`:#@'=\".abcdefghi.......jklmnopqr......."
    "~stuvwxyz......^.........[]....{ABCDEFGHI......}JKLMNOPQR......\\.STUVWXYZ......0123456789......";
// The index is byte - 0x40, so bytes 0x40 to 0xFF need 0xC0 = 192 characters; one lost in an edit
// would shift the rest or let 0xFF read past them. The 1 taken off is the literal's closing zero.
static_assert(sizeof kEbcdic - 1 == 192);

// Indexed by the value of Verb, so both lists must keep the same order: Deallocate is 3 and takes
// text 103, TpStarted is 8 and takes 121. A verb added to the enum needs its text at the same
// place.
constexpr UINT kRoutineTexts[] = {100, 101, 102, 103, 104, 105, 106, 107, 121, 122};
constexpr UINT kStateTexts = 220;  // 220-227, 228 for any other state
constexpr int kLibraryIds[] = {11, 107, 21, 22, 5, 49, 32, 42, 31};

// The names of the trace's what-codes are strings 200-206, by the
// what-received code each stands for.
struct WhatName {
    WORD code;
    UINT text;
};
constexpr WhatName kWhatNames[] = {{2, 200}, {3, 201}, {4, 202}, {1, 203}, {8, 204}, {6, 205}, {7, 206}};

// A field may fill its array without a closing zero; strnlen stops at `size`, so nothing past the
// field is read.
std::string Terminated(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

std::string Hex(const BYTE* bytes, int count) {
    std::string out;
    char pair[3];
    for (int i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        out += pair;
    }
    return out;
}

// "%-16s %s" of a module's original file name and product version; empty
// for a file without a version resource.
std::string VersionLine(const std::string& file) {
    std::vector<char> path(file.begin(), file.end());
    path.push_back('\0');
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.data(), &handle);
    if (size == 0) return "";
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoA(path.data(), 0, size, block.data())) return "";
    auto value = [&](const char* item) -> std::string {
        void* text = nullptr;
        UINT length = 0;
        std::string query = std::string("\\StringFileInfo\\040904E4\\") + item;
        if (!VerQueryValueA(block.data(), query.data(), &text, &length) || !text) return "";
        return static_cast<const char*>(text);
    };
    char line[256];
    std::snprintf(line, sizeof line, "%-16s %s", value("OriginalFilename").c_str(), value("ProductVersion").c_str());
    return line;
}

// States 0 to 7 map to texts 220 to 227: state 3 gives 223, while 9 falls to 228.
std::string StateName(WORD state) { return Text(state <= 7 ? kStateTexts + state : kStateTexts + 8); }

}  // namespace

std::string Record(const std::string& line) {
    // Cut and pad together give a record the same 68 bytes whatever the line, and WriteToDisk
    // relies on that when it steps through the text by kRecordSize.
    std::string out = line.substr(0, kLineWidth);
    out.resize(kLineWidth, ' ');
    return out + "\r\n";
}

std::string CommentRecords(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    // Tested at the end so that an empty text still gives one record. 130 characters give three:
    // 64, 64 and 2.
    do {
        out += Record("; " + text.substr(at, kCommentWidth));
        at += kCommentWidth;
    } while (at < text.size());
    return out;
}

std::string TimedText(const std::string& text, const std::string& time) { return text + " at " + time; }
// The added blank counts toward the width: a text of exactly 64 characters becomes 65 and takes a
// second, blank comment record.
std::string PlainText(const std::string& text) { return text + " "; }

char DumpChar(unsigned char byte, bool ascii) {
    if (ascii) return byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
    if (byte == 0x6A) return '|';
    if (byte == 0xB0 || byte == 0xBA || byte == 0xBB) return '.';
    return byte >= 0x40 ? kEbcdic[byte - 0x40] : '.';
}

std::string PacketRecords(bool sent, DWORD socket, const BYTE* data, std::size_t length, const std::string& time,
                          WORD serial, bool ascii) {
    char header[160];
    std::snprintf(header, sizeof header, "%s(socket: %d, len: %d, time: %s, serial #: %u)", sent ? "send" : "recv",
                  static_cast<int>(socket), static_cast<int>(length), time.c_str(), static_cast<unsigned>(serial));
    std::string out = Record(header);
    // A line is 16 groups of three, the gap after the eighth and the blank before the characters:
    // 48 + 1 + 1 + 16 = 66, just kLineWidth, so Record cuts nothing off. A length of 0 leaves the
    // header alone.
    for (std::size_t line = 0; line < length; line += 16) {
        std::string hex, chars;
        for (std::size_t i = 0; i < 16; ++i) {
            if (i == 8) hex += ' ';
            if (line + i < length) {
                char pair[4];
                std::snprintf(pair, sizeof pair, "%02X ", data[line + i]);
                hex += pair;
                chars += DumpChar(data[line + i], ascii);
            } else {
                // Missing bytes still take three blanks, which keeps the characters in their
                // column: with 20 bytes the second line has 4 pairs and 12 such groups.
                hex += "   ";
            }
        }
        hex += ' ';
        out += Record(hex + chars);
    }
    return out;
}

namespace {

// Three two-digit fields of the local time, joined by `separator`.
std::string LocalFields(WORD SYSTEMTIME::*a, WORD SYSTEMTIME::*b, WORD SYSTEMTIME::*c, char separator) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char text[16];
    // The remainder turns the year 2024 into 24 and holds each field to two digits, so the result
    // is eight characters.
    std::snprintf(text, sizeof text, "%02u%c%02u%c%02u", (t.*a) % 100u, separator, (t.*b) % 100u, separator,
                  (t.*c) % 100u);
    return text;
}

}  // namespace

std::string TimeNow() { return LocalFields(&SYSTEMTIME::wHour, &SYSTEMTIME::wMinute, &SYSTEMTIME::wSecond, ':'); }
std::string DateNow() { return LocalFields(&SYSTEMTIME::wMonth, &SYSTEMTIME::wDay, &SYSTEMTIME::wYear, '/'); }

std::string VerbEntry(APPC_SESSION& r, Verb verb, const ReturnCodes& codes, const std::string& time) {
    r.traceState = r.convState;
    // The text carries its own line break, so the first record is "; ", CR LF and "; " before the
    // words: a blank comment line and the heading in one record. Those four added characters count
    // toward the 64, and the record still has 68 bytes.
    std::string out = CommentRecords(PlainText("\r\n; " + Text(130) + Text(kRoutineTexts[static_cast<int>(verb)])));
    out += CommentRecords(PlainText(Text(131) + StateName(r.convState)));
    if (verb == Verb::SendData || verb == Verb::ReceiveImmediate)
        out += CommentRecords(PlainText(Text(132) + (r.rtsReceived ? "Yes" : "No")));
    if (verb == Verb::ReceiveImmediate) {
        std::string name;
        for (const WhatName& w : kWhatNames)
            if (w.code == r.code) name = Text(w.text);
        out += CommentRecords(PlainText(Text(133) + name));
    }
    if (verb == Verb::Allocate) {
        const std::string system = Terminated(r.routerSystem, sizeof r.routerSystem);
        out += CommentRecords(PlainText(Text(134) + (system.empty() ? "Default" : system)));
    }
    // Return codes appear for these four verbs, and just when `winAppc` is set and the primary
    // code is not zero; a zero primary code adds no lines.
    const bool coded = verb == Verb::Allocate || verb == Verb::SendData || verb == Verb::PrepareToReceive ||
                       verb == Verb::TpStarted;
    if (codes.winAppc && coded && (codes.primary[0] || codes.primary[1])) {
        out += CommentRecords(PlainText(Text(151) + Hex(codes.primary, 2)));
        out += CommentRecords(PlainText(Text(152) + Hex(codes.secondary, 4)));
    }
    // The serial advances per packet, not per verb, and before the header is written, so a count
    // starting at 0 gives the first packet 1. The length is capped at APPC_BUFFER_SIZE, and the
    // header shows the capped figure.
    if (r.traceLength != 0) {
        ++r.serial;
        out += PacketRecords(r.traceDirection == 1, r.socketNumber, r.traceCopy,
                             r.traceLength < APPC_BUFFER_SIZE ? r.traceLength : APPC_BUFFER_SIZE, time, r.serial,
                             r.asciiDump != 0);
    }
    return out;
}

std::string VersionReport(const APPC_SESSION& r, const std::string& date, const std::string& time) {
    std::string out = CommentRecords(TimedText(Text(150) + date, time));
    out += CommentRecords(PlainText(""));
    // The program itself comes first, chosen by r.kind; the libraries follow in the order of
    // kLibraryIds. Those the toolbox cannot name are left out here, those without a version
    // resource in the next loop.
    std::vector<std::string> files{r.kind == 2 ? "term5250.EXE" : "hostprint5250.EXE"};
    for (int id : kLibraryIds) {
        char name[MAX_PATH] = "";
        if (TVGetLibraryNameById(static_cast<TVLIBID>(id), TVLIB_KIND_WIN32, name, sizeof name) && name[0])
            files.push_back(name);
    }
    for (const std::string& file : files) {
        const std::string line = VersionLine(file);
        if (!line.empty()) out += CommentRecords(PlainText(line));
    }
    out += CommentRecords(PlainText(""));
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    const DWORD platform = version.dwPlatformId <= 2 ? version.dwPlatformId : 2;
    out += CommentRecords(PlainText(Text(160 + platform)));
    out += CommentRecords(PlainText(""));
    return out;
}

bool WriteToDisk(APPC_SESSION& r, HWND owner, const std::string& records) {
    if (!r.traceDisk || !r.tracePath[0]) return false;
    // One byte more than the field, so the copy ends in zero even when tracePath is full.
    char path[sizeof r.tracePath + 1] = "";
    std::memcpy(path, r.tracePath, sizeof r.tracePath);
    HANDLE file = TV_OpenFileAppend(path);
    if (file == INVALID_HANDLE_VALUE || !file) return false;
    TV_FileSeek(file, 0, FILE_END);
    // Records are written one at a time: a short write is offered per record.
    for (std::size_t at = 0; at < records.size(); at += kRecordSize) {
        const DWORD count = static_cast<DWORD>(std::min(kRecordSize, records.size() - at));
        for (;;) {
            if (TV_WriteFile(file, records.data() + at, count) == count) break;
            const int answer = MessageBoxA(owner, Text(305).c_str(), Text(325).c_str(), MB_ABORTRETRYIGNORE);
            if (answer == IDRETRY) continue;
            // The loop adds kRecordSize to this and stops, so the rest is dropped and the file is
            // still closed below. Ignore passes over this record alone, Retry offers it again.
            if (answer == IDABORT) at = records.size();
            break;
        }
    }
    TV_CloseFile(file);
    return true;
}

void TraceVerb(APPC_SESSION& r, HWND owner, Verb verb, const ReturnCodes& codes) {
    // With both traces off the entry is not even built, so r.serial and r.traceState stay as they
    // are.
    if (!r.traceDisk && !r.traceWindowOn) return;
    Write(r, owner, VerbEntry(r, verb, codes, TimeNow()));
}

UINT StartOnPath(APPC_SESSION& r, HWND owner) {
    if (r.traceDisk) {
        MessageBoxA(owner, Text(401).c_str(), Text(325).c_str(), MB_OK);
        return WM_APPC_LOGFAILED;
    }
    // The caller's path may hold up to 271 characters; the trace path only
    // 127 and its end. A longer one cannot be traced to, and is never cut.
    const std::string path = Terminated(r.logPath, sizeof r.logPath);
    // 127 characters pass and 128 do not, as the closing zero needs a place in tracePath. A path
    // too long never reaches the open call and takes the same way out as a file that cannot be
    // created.
    HANDLE file = path.size() < sizeof r.tracePath ? TV_OpenFileWrite(path.c_str()) : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE || !file) {
        std::string text = Text(404);
        if (const std::size_t mark = text.find("%s"); mark != std::string::npos) text.replace(mark, 2, path);
        MessageBoxA(owner, text.c_str(), Text(325).c_str(), MB_OK);
        std::memset(r.tracePath, 0, sizeof r.tracePath);
        return WM_APPC_LOGFAILED;
    }
    TV_CloseFile(file);
    std::memset(r.tracePath, 0, sizeof r.tracePath);
    std::memcpy(r.tracePath, path.data(), path.size());
    // Path and flag must both be set before the report, since WriteToDisk returns at once without
    // them.
    r.traceDisk = 1;
    WriteToDisk(r, owner, VersionReport(r, DateNow(), TimeNow()));
    return WM_APPC_LOGSTARTED;
}

}  // namespace appclink::trace
