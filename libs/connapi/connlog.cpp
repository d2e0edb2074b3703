// The connection log: lines to the log file and to the owner window.
#include "records.h"

#include "outside.h"
#include "texts.h"

#include <platform/internal/privatefile.h>

#include <cstring>
#include <vector>

namespace connapi {

namespace {

constexpr int kDumpBuffer = 1152;

// Opens and closes the file for each call, appending at the end, so no handle is held between
// lines and other readers can open the log. The result tells whether the file could be opened.
bool AppendToFile(const char* path, const std::string& bytes) {
    // A log may hold everything the session carried: only its owner reads it.
    platform::files::CreatePrivateFile(path);
    HANDLE f = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    SetFilePointer(f, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    return true;
}

// The leading ";" goes to the file only; the owner gets the bare text. A line from Timed already
// starts with "; [", so in the file it starts with ";; [".
void LogWrite(ControlBlock* r, const std::string& text, bool prefix) {
    if ((r->flags & CONNF_LOG_FILE) && r->logFile[0]) {
        std::string line = (prefix ? ";" : "") + text + "\r\n";
        // An unopenable file drops the file's copy only: the owner still
        // gets the line.
        AppendToFile(r->logFile, line);
    }
    // The pointer is into `text`, so the owner can use it only while handling the event and must
    // copy what it wants to keep.
    if (r->flags & CONNF_LOG_OWNER) SendEvent(r, CONN_NOTIFY_LOG, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string Timed(const std::string& text) {
    std::string line = "; [" + LogDateTime() + "] " + text;
    // The limit covers the time stamp too, so a long text loses its end, not its stamp.
    if (line.size() > 255) line.resize(255);
    return line;
}

}  // namespace

void LogLine(ControlBlock* r, const std::string& text) {
    if (!(r->flags & CONNF_LOG)) return;
    LogWrite(r, text, true);
}

void LogTimed(ControlBlock* r, const std::string& text) {
    if (!(r->flags & CONNF_LOG)) return;
    LogLine(r, Timed(text));
}

void LogString(ControlBlock* r, UINT id, bool timed) {
    if (!(r->flags & CONNF_LOG)) return;
    std::string text = ConnText(id);
    timed ? LogTimed(r, text) : LogLine(r, text);
}

// Winsock error numbers serve directly as string ids.
std::string WinsockErrorText(int error) { return StockString(static_cast<UINT>(error)); }

void LogWinsockError(ControlBlock* r, int error) {
    if (!(r->flags & CONNF_LOG)) return;
    LogTimed(r, ConnFormat(ConnText(5001).c_str(), WinsockErrorText(error).c_str()));
}

// Writes two lines, the name of the call and then the error. The code is passed in by value, so
// logging the first line can't change it.
void LogWinsockCall(ControlBlock* r, int error, UINT callNameId) {
    if (!(r->flags & CONNF_LOG)) return;
    LogTimed(r, ConnText(callNameId, 80));
    LogWinsockError(r, error);
}

// Returns 0 when nothing is logged, which includes file logging without a file name, even if the
// owner also wants lines. Without a converter, or for an empty packet, only the line with the
// count is written and the result is 1.
int LogPacket(ControlBlock* r, const BYTE* data, int count, int direction, int mode, bool secret) {
    if (!(r->flags & CONNF_LOG)) return 0;
    if ((r->flags & CONNF_LOG_FILE) && !r->logFile[0]) return 0;
    // A negative count would never let the dump end: nothing is written.
    if (count < 0 || (!data && count > 0)) return 0;
    LogTimed(r, ConnFormat(ConnText(1500).c_str(), count));
    PacketConvertProc convert = PacketConvert();
    if (!convert || count == 0) return 1;
    std::vector<char> masked;
    const char* next = reinterpret_cast<const char*>(data);
    if (secret) {
        // What a caller marked secret (a password) is shown as '*' only.
        masked.assign(static_cast<std::size_t>(count), '*');
        next = masked.data();
    }
    int left = count;
    // The extra zeroed byte lies beyond the size given to the converter, so the text stays
    // terminated even when the buffer is filled.
    std::vector<char> buffer(kDumpBuffer + 1);
    while (next && left > 0) {
        int converted = 0;
        const char* after = convert(direction, next, left, &converted, buffer.data(), kDumpBuffer, mode);
        LogWrite(r, buffer.data(), false);
        // A round that consumes nothing ends the dump instead of repeating forever. If a round
        // takes 60 of 100 bytes, the next starts at `after` with 40 left.
        if (converted <= 0) break;
        left -= converted;
        next = after;
    }
    return 1;
}

}  // namespace connapi

using namespace connapi;

// Returns 3 for an unknown id and 0 otherwise. A null name clears the file name, and one too long
// for the field is cut. Only CONNF_LOG is switched; the flags choosing file or owner stay as they
// were.
int CONNSetLogInfo(DWORD id, const char* logFile, int on) {
    ControlBlock* r = FindByID(id);
    if (!r) return 3;
    std::size_t n = logFile ? strnlen(logFile, sizeof r->logFile - 1) : 0;
    std::memcpy(r->logFile, logFile ? logFile : "", n);
    r->logFile[n] = '\0';
    if (on)
        r->flags |= CONNF_LOG;
    else
        r->flags &= static_cast<WORD>(~CONNF_LOG);
    return 0;
}

void CONNLogMsg(DWORD id, const char* text) {
    ControlBlock* r = FindByID(id);
    if (!r || !text) return;
    // Logging may send an event to the owner, who could disconnect from it; the guard keeps the
    // record until the line is done.
    RecordGuard guard(r);
    LogLine(r, text);
}

void CONNLogMsgWithTime(DWORD id, const char* text) {
    ControlBlock* r = FindByID(id);
    if (!r || !text) return;
    RecordGuard guard(r);
    LogTimed(r, text);
}

int CONNLogPkt(DWORD id, const void* data, int count, int direction, int mode) {
    ControlBlock* r = FindByID(id);
    if (!r) return 0;
    RecordGuard guard(r);
    return LogPacket(r, static_cast<const BYTE*>(data), count, direction, mode, false);
}
