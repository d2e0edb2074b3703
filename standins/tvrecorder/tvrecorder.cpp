// A line-script recorder and host. A recording is a text file of lines
//   connect <host> <port>      the session connected
//   profile <name>             a connection profile was used
//   send <text>                typed text (\r, \n, \t, \\ escaped)
//   macro <text>               a button-pad macro
//   wait <text>                wait for the host's text
// and running a script hands every "send" and "macro" line to the window as
// a key macro (message 1071), "user" and "password" the credentials given
// with REC_SetCmdLine, calling the idle callback between lines. Waiting and
// connecting are recorded but not acted on when a script runs.
#include <tvrecorder.h>

#include <platform/win32.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns session events into script lines and script lines back into window messages. Each
// recorder, found by its handle, builds its recording in memory; REC_Start creates the file empty
// and REC_Stop writes the whole text. Typed characters gather in a separate buffer that is flushed
// before another line is added, which keeps the lines in session order. Playback uses no recorder:
// RunScript works from the file, the window it is given, and the credentials and idle callback
// shared by the process, so those must be set before a script runs.
constexpr UINT kMacroMessage = 1071;
// Drive C is the user's own data folder.
constexpr char kDefaultFile[] = "C:\\RECORD.SCR";

// State of one recorder. The host's lines are tracked even when nothing is being recorded, so a
// wait can refer to text that came before REC_Start.
struct Recorder {
    DWORD handle = 0;
    HWND window = nullptr;
    UINT message = 0;
    int scriptMode = 1;
    bool recording = false;
    bool paused = false;
    std::string file;
    std::string text;      // the recording, written at the end
    std::string typed;     // typed text not yet written as a "send" line
    std::string hostLine;  // the host's current line
    std::string lastLine;  // the host's last complete line
};

// Held by value, so adding or erasing a recorder can invalidate pointers that Find returned
// earlier.
std::vector<Recorder> gRecorders;
// Counting starts at 1, which leaves 0 free to match no recorder.
DWORD gNextHandle = 1;
// The credentials a login script gets; in memory only.
std::string gUser;
std::string gPassword;
REC_IDLEPROC gIdle = nullptr;

Recorder* Find(DWORD handle) {
    for (Recorder& r : gRecorders)
        if (r.handle == handle) return &r;
    return nullptr;
}

// Keeps a text on one script line: a raw line break would end the line early on playback. The
// backslash is doubled so that a typed \r, two characters, is not read back as a carriage return.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default: out += c; break;
        }
    }
    return out;
}

// Reverses Escaped. An unknown escape loses its backslash, so \q gives q, while a lone backslash
// at the end of the text is kept.
std::string Unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        default: out += text[i]; break;
        }
    }
    return out;
}

// Writes the gathered text as one "send" line. It does not check recording or paused, so callers
// do that first.
void FlushTyped(Recorder& r) {
    if (r.typed.empty()) return;
    r.text += "send " + Escaped(r.typed) + "\r\n";
    r.typed.clear();
}

// Flushes typed text first, so that "ls" typed before a macro also stands before it in the file.
// While paused or stopped the line is dropped without notice to the caller.
void AddLine(Recorder& r, const std::string& line) {
    if (!r.recording || r.paused) return;
    FlushTyped(r);
    r.text += line + "\r\n";
}

// Replaces any existing content. A short write counts as failure, even when WriteFile itself
// reports success.
bool WriteWhole(const std::string& file, const std::string& text) {
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
    return ok && written == text.size();
}

// Appends to the text and fails only if the file cannot be opened; a read error just ends the
// loop, and what was read so far is kept.
bool ReadWhole(const char* file, std::string* text) {
    HANDLE h = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) text->append(buffer, got);
    CloseHandle(h);
    return true;
}

void SendMacro(HWND window, const std::string& text) {
    // SendMessageA returns only after the window has handled the message, so a temporary string
    // may be passed. An empty text, such as an unset password, sends nothing.
    if (window != nullptr && !text.empty()) SendMessageA(window, kMacroMessage, 1, reinterpret_cast<LPARAM>(text.c_str()));
}

// Returns 0 only when the file is null or cannot be opened. Unknown words and blank lines are
// skipped without an error, but they still get their idle call.
int RunScript(HWND window, const char* file) {
    std::string script;
    if (file == nullptr || !ReadWhole(file, &script)) return 0;
    size_t start = 0;
    while (start < script.size()) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        std::string line = script.substr(start, end - start);
        // For a last line without a line break, this moves start past the size and ends the loop.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t blank = line.find(' ');
        const std::string word = line.substr(0, blank);
        // Only the first blank separates, so "send  a b" keeps its second blank and sends " a b".
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (word == "send" || word == "macro") {
            SendMacro(window, Unescaped(rest));
        } else if (word == "user") {
            SendMacro(window, gUser);
        } else if (word == "password") {
            SendMacro(window, gPassword);
        }
        if (gIdle != nullptr) gIdle();
    }
    return 1;
}

}  // namespace

DWORD REC_Init(HWND window, UINT message) {
    Recorder r;
    r.handle = gNextHandle++;
    r.window = window;
    r.message = message;
    gRecorders.push_back(r);
    return gRecorders.back().handle;
}

void REC_InitKb(DWORD, void*) {}

void REC_InitScriptMode(DWORD handle, int mode) {
    if (Recorder* r = Find(handle)) r->scriptMode = mode;
}

void REC_SetScriptMode(DWORD handle, int mode) { REC_InitScriptMode(handle, mode); }

int REC_Start(DWORD handle, const char* file) {
    Recorder* r = Find(handle);
    if (r == nullptr || r->recording) return 0;
    // The name is stored before the write is tried, so REC_GetFileName reports the new file even
    // after a failed start.
    r->file = file != nullptr && file[0] != '\0' ? file : kDefaultFile;
    // The file must be writable now, not only when the recording ends.
    if (!WriteWhole(r->file, "")) return 0;
    r->recording = true;
    r->paused = false;
    r->text.clear();
    r->typed.clear();
    return 1;
}

// Stopping a recorder that is not recording, or an unknown handle, counts as success. If the write
// fails the recording still ends, and 0 is the caller's only sign of it.
int REC_Stop(DWORD handle) {
    Recorder* r = Find(handle);
    if (r == nullptr || !r->recording) return 1;
    FlushTyped(*r);
    const bool written = WriteWhole(r->file, r->text);
    r->recording = false;
    r->paused = false;
    return written ? 1 : 0;
}

int REC_Pause(DWORD handle) {
    Recorder* r = Find(handle);
    if (r == nullptr || !r->recording) return 0;
    // Flushed before the switch, so text typed before the pause does not join text typed after it
    // in one "send" line.
    FlushTyped(*r);
    r->paused = !r->paused;
    return 1;
}

void REC_Clean(DWORD handle) {
    // Stopping first saves a running recording, because erasing the recorder discards its text.
    REC_Stop(handle);
    for (auto it = gRecorders.begin(); it != gRecorders.end(); ++it) {
        if (it->handle == handle) {
            gRecorders.erase(it);
            break;
        }
    }
}

int REC_Insert(DWORD handle, const char* text) {
    Recorder* r = Find(handle);
    if (r == nullptr || !r->recording) return 0;
    // A prompt such as "login: " has no line break yet, so the unfinished line is preferred; the
    // last complete line serves when the cursor is on an empty one.
    const std::string target = text != nullptr ? text : (r->hostLine.empty() ? r->lastLine : r->hostLine);
    AddLine(*r, "wait " + Escaped(target));
    return 1;
}

int REC_GetFileName(DWORD handle, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    Recorder* r = Find(handle);
    if (r == nullptr) return 0;
    // Copies at most size - 1 characters and terminates the result, so a long name is cut short.
    lstrcpynA(buffer, r->file.c_str(), size);
    return 1;
}

int REC_IsRecording(DWORD handle) {
    Recorder* r = Find(handle);
    return r != nullptr && r->recording ? 1 : 0;
}

int REC_IsPaused(DWORD handle) {
    Recorder* r = Find(handle);
    return r != nullptr && r->paused ? 1 : 0;
}

// Takes only WM_CHAR and keeps its low byte. A carriage return ends the "send" line, so each
// entered command gets a line of its own; the result tells whether the key was recorded.
int REC_OnKbMsg(DWORD handle, UINT message, WPARAM wParam, LPARAM) {
    Recorder* r = Find(handle);
    if (r == nullptr || !r->recording || r->paused || message != WM_CHAR) return 0;
    r->typed += static_cast<char>(wParam & 0xFF);
    if ((wParam & 0xFF) == '\r') FlushTyped(*r);
    return 1;
}

int REC_WriteAlias(DWORD handle, const char* profile, const char*, const char*, const char*) {
    Recorder* r = Find(handle);
    if (r == nullptr || profile == nullptr) return 0;
    AddLine(*r, std::string("profile ") + profile);
    return 1;
}

// The length, not a terminator, bounds the text. The result is 1 even if AddLine drops the line
// because nothing is being recorded.
int REC_WriteBPKey(DWORD handle, const char* text, int length) {
    Recorder* r = Find(handle);
    if (r == nullptr || text == nullptr || length <= 0) return 0;
    AddLine(*r, "macro " + Escaped(std::string(text, static_cast<size_t>(length))));
    return 1;
}

void REC_SetSelFlag(DWORD, int) {}
void REC_SetSelData(DWORD, const char*, int) {}
void REC_KbLock(DWORD, int) {}

void REC_SetLastLine(DWORD handle, const char* line) {
    if (Recorder* r = Find(handle)) r->lastLine = line != nullptr ? line : "";
}

void REC_Add2Buffer(DWORD handle, const char* data, int length) {
    Recorder* r = Find(handle);
    if (r == nullptr || data == nullptr) return;
    for (int i = 0; i < length; ++i) {
        const char c = data[i];
        if (c == '\n' || c == '\r') {
            // In a CR LF pair the LF finds the line already empty, and this test keeps it from
            // wiping out the line just saved.
            if (!r->hostLine.empty()) r->lastLine = r->hostLine;
            r->hostLine.clear();
        } else if (static_cast<unsigned char>(c) >= ' ' && r->hostLine.size() < 256) {
            // Control characters are dropped and a line stops growing at 256 characters; the
            // unsigned comparison lets bytes from 0x80 up through.
            r->hostLine += c;
        }
    }
}

void REC_InitTelnet(DWORD handle, HWND window) {
    if (Recorder* r = Find(handle); r != nullptr && window != nullptr) r->window = window;
}

int REC_WriteCONNTelnet(DWORD handle, const char* host, int port) {
    Recorder* r = Find(handle);
    if (r == nullptr || host == nullptr) return 0;
    AddLine(*r, std::string("connect ") + host + " " + std::to_string(port));
    return 1;
}

// A null callback is accepted, since RunScript checks for it before each call.
int REC_InitVBA(HWND, REC_IDLEPROC idle) {
    gIdle = idle;
    return 1;
}

int REC_RunVBAScript(HWND window, const char* file, const char*, const char*) { return RunScript(window, file); }

int REC_DebugVBAScript(HWND window, const char* file, const char*, const char*) { return RunScript(window, file); }

// Null becomes an empty string, which clears the earlier credential and makes its script line send
// nothing.
void REC_SetCmdLine(const char* user, const char* password) {
    gUser = user != nullptr ? user : "";
    gPassword = password != nullptr ? password : "";
}
