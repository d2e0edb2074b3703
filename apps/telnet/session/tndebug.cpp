// The data trace.
#include "tndebug.h"

#include "porting.h"
#include "tnframe.h"
#include "tnsession.h"

#include <platform/kernel.h>
#include <platform/strings.h>
#include <platform/user.h>

#include <tvcore32.h>
#include <tvtoolbox.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Formats session events and raw data into lines for a log window of the toolbox library. gTarget
// is the switch: while it is null the trace functions drop their text, and only TNDEBUG_SetTarget
// changes it. TNDEBUG_StartTrace opens the window, keeps it in the session record, sets TNS_TRACE
// and then turns the target on; TNDEBUG_StopTrace undoes this in reverse. TNDEBUG_WriteLogLine
// bypasses gTarget and writes to the session's window directly.
HWND gTarget;

TNSESSION* Session() { return TN_GetSession(); }

void Format(char* buffer, int size, const char* format, va_list args) {
    std::vsnprintf(buffer, static_cast<size_t>(size), format ? format : "", args);
}

void Write(const char* line) {
    if (gTarget) TVLogWrite(gTarget, line, "");
}

void Dump(int direction, const void* data, int length, bool keyboard) {
    if (!gTarget || !data || length <= 0) return;
    const BYTE* p = static_cast<const BYTE*>(data);
    int left = length;
    while (left > 0) {
        // The converter reports how many input bytes it used, and the loop resumes after them: if
        // 1000 of 3000 bytes are taken, the next pass starts at byte 1000 with 2000 left.
        char block[1152 + 16] = "";
        int converted = 0;
        TV_PacketConvert(direction, reinterpret_cast<LPCSTR>(p), left, &converted, block, 1152, 0);
        // Without this exit a pass that uses no input would repeat forever.
        if (converted <= 0) break;
        // Overwrites the block's first character, so the length stays the same and typed data
        // stands out from other data dumped with the same direction.
        if (keyboard && block[0]) block[0] = '%';
        TVLogWrite(gTarget, block, nullptr);
        p += converted;
        left -= converted;
    }
}

}  // namespace

void TNDEBUG_Trace(const char* format, ...) {
    if (!gTarget) return;
    // Longer messages are cut to 1023 characters plus the terminator.
    char message[1024];
    va_list args;
    va_start(args, format);
    Format(message, sizeof message, format, args);
    va_end(args);
    const std::string line = std::string("; ") + message;
    Write(line.c_str());
}

void TNDEBUG_TraceTagged(const char* format, ...) {
    if (!gTarget) return;
    char message[1024];
    va_list args;
    va_start(args, format);
    Format(message, sizeof message, format, args);
    va_end(args);
    char when[80] = "";
    TVLogGetDT_TM(when, sizeof when);
    const std::string line = std::string("; [") + when + "] " + message;
    Write(line.c_str());
}

void TNDEBUG_TraceData(int direction, const void* data, int length) { Dump(direction, data, length, false); }

void TNDEBUG_TraceKeyboardLabel(const char* label, const char* text) {
    // Keyboard data needs the session's TNS_TRACE flag as well as a target, since Dump and the
    // tagged line check only gTarget.
    if (TN_SessionFlags(nullptr, TNSF_TEST, TNS_TRACE) != 1 || !text) return;
    TNDEBUG_TraceTagged(label ? label : "Local Data From Keyboard");
    Dump(1, text, lstrlenA(text), true);
    Write("\r\n");
}

void TNDEBUG_TraceKeyboard(const char* text, int length) {
    if (!text || length <= 0) return;
    // The copy supplies the terminator that the label form measures by, so the caller's text needs
    // none; the dump ends at the first zero byte.
    TNDEBUG_TraceKeyboardLabel(nullptr, std::string(text, static_cast<size_t>(length)).c_str());
}

void TNDEBUG_WriteRaw(const char* text) {
    if (text) Write(text);
}

void TNDEBUG_WriteLogLine(const char* text) {
    if (!text || !Session() || !Session()->traceWindow) return;
    TVLogWrite(Session()->traceWindow, text, "\r\n");
}

void TNDEBUG_SetTarget(HWND window, int on) {
    TNSESSION* s = Session();
    if (on) {
        // The target has to be in place before the next line, or the start message would be
        // dropped.
        gTarget = s ? s->traceWindow : nullptr;
        TNDEBUG_TraceTagged("Logging Started");
        TN_Frame().ABOUT_ReportSystemInfo(window, 1);
    } else {
        gTarget = nullptr;
        TN_Frame().TVSTATUS_SetMessageText("");
    }
}

void TNDEBUG_StartTrace(HWND window, const char* logFile) {
    TNSESSION* s = Session();
    if (!s) return;
    // A second start only brings the existing log back up; its logFile argument is not used.
    if (s->traceWindow) {
        TVLogShowWindow(s->traceWindow, SW_RESTORE);
        return;
    }
    TVLogStartInfo info{};
    HINSTANCE instance = PORTING_GetInstance() ? PORTING_GetInstance() : GetModuleHandleA(nullptr);
    info.module = static_cast<uint32_t>(reinterpret_cast<DWORD_PTR>(instance));
    info.titleId = 3;
    info.commandId = 7000;
    info.optionsEnabled = 1;
    const char* config = PORTING_SettingText(TNSET_CONFIGFILE);
    if (config[0]) TVLogPrivateProfile(config, &info.options, TRUE);
    // Filled in after the profile call, which works on the same options block, so the caller's
    // file name has the last word.
    if (logFile && logFile[0]) {
        info.options.logToFile = 1;
        lstrcpynA(info.options.fileName, logFile, sizeof info.options.fileName);
    } else {
        info.flags = TVLOG_OPTIONS_FIRST;
    }
    s->traceWindow = TVLogStart(window, &info);
    if (s->traceWindow && window && IsWindow(window)) {
        RECT main{}, own{};
        GetWindowRect(window, &main);
        GetWindowRect(s->traceWindow, &own);
        const int height = GetSystemMetrics(SM_CYSCREEN);
        const int width = main.right - main.left;
        // With a screen height of 1080 the limit is 864. A main window ending at 800 gets the log
        // directly below it at its own height; one ending at 900 gets it over the lowest third,
        // from 720, 360 high.
        if (main.bottom < 4 * (height / 5)) {
            MoveWindow(s->traceWindow, main.left, main.bottom, width, own.bottom - own.top, TRUE);
        } else {
            MoveWindow(s->traceWindow, main.left, (height / 3) * 2, width, height / 3, TRUE);
        }
    }
    TN_SessionFlags(nullptr, TNSF_SET, TNS_TRACE);
    // Comes after traceWindow is stored, because SetTarget takes the handle from the session.
    TNDEBUG_SetTarget(window, 1);
}

void TNDEBUG_StopTrace(HWND window) {
    TNDEBUG_SetTarget(window, 0);
    TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_TRACE);
    // Forgetting the handle makes the next start open a new log instead of restoring this one.
    if (Session()) Session()->traceWindow = nullptr;
}
