// The log replay.
#include "tnreplay.h"

#include "fileio.h"
#include "preferio.h"
#include "tnconn.h"
#include "tnframe.h"
#include "tnsession.h"

#include <platform/strings.h>
#include <platform/user.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kNameSize = 260;
constexpr int kLineSize = 128;

// Empty while no file is chosen; TNPLAYER_PlayLog then looks in the profile and after that asks
// the user.
char gPlayFile[kNameSize];
FILEIO_READER gReaderRecord;
// Null while no file is open; this, not the name, tells TNPLAYER_PlayLog whether to open one.
FILEIO_READER* gReader;
int gBlocks;
DWORD gBytes;

TNSESSION* Session() { return TN_GetSession(); }

bool Connected() { return TN_SessionFlags(nullptr, TNSF_TEST, TNS_CONNECTED) == 1; }

void Print(HWND log, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Print(HWND log, const char* format, ...) {
    char text[kNameSize + 64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    TN_Frame().LOG_Printf(log, text);
}

void ReplayCommand(HWND log, UINT control) { TNPLAYER_OnCommand(log, control); }

}  // namespace

const char* TNPLAYER_FileName() { return gPlayFile; }

// Also forgets the name, so the next TNPLAYER_PlayLog chooses a file afresh. With no file open it
// just resets the state.
void TNPLAYER_CloseFile() {
    if (gReader) FILEIO_Close(gReader);
    gReader = nullptr;
    gPlayFile[0] = '\0';
    gBlocks = 0;
    gBytes = 0;
    // Emulator replies are held back only while a file is open.
    TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_REPLAY);
}

// Makes sure that a file is open and the replay window exists, and returns 1 only then. A repeated
// call with both in place merely shows the window again, so TNPLAYER_PlayStep can call it before
// each step.
int TNPLAYER_PlayLog(HWND window) {
    TNSESSION* s = Session();
    if (!s || !Connected()) return 0;
    if (!gPlayFile[0]) PREFERIO_GetProfileString("TELNET", "PlayFile", "", gPlayFile, kNameSize);
    if (!gPlayFile[0]) {
        // The name keeps its case: on a case-sensitive file system another
        // case names another file, or none.
        char chosen[kNameSize] = "";
        if (!TN_Frame().TVGetOpenFileName(window, chosen, kNameSize, "Open Log File", ".LOG",
                                          "Log (*.log)@*.log@All Files (*.*)@*.*@")) {
            return 0;
        }
        if (!chosen[0]) return 0;
        lstrcpynA(gPlayFile, chosen, kNameSize);
    }
    // Remembers a fresh opening, because the message about it has to wait until the log window
    // exists.
    bool opened = false;
    if (!gReader) {
        gReader = FILEIO_Open(gPlayFile, &gReaderRecord);
        if (!gReader) return 0;
        TN_SessionFlags(nullptr, TNSF_SET, TNS_REPLAY);
        gBlocks = 0;
        gBytes = 0;
        opened = true;
    }
    if (!s->replayWindow) {
        s->replayWindow = TN_Frame().LOG_CreateWindow(window, ReplayCommand);
        if (!s->replayWindow) return 0;
    }
    if (opened) Print(s->replayWindow, "[Opened Play File: %s]\r\n", gPlayFile);
    TN_Frame().LOG_ShowWindow(s->replayWindow);
    return 1;
}

// Plays one block per call and leaves the reader behind it, so the next call goes on from there.
// It needs a connected session, since the block is sent to the host.
void TNPLAYER_PlayStep(HWND replayWindow) {
    TNSESSION* s = Session();
    if (!s || !Connected()) return;
    HWND parent = replayWindow ? GetParent(replayWindow) : nullptr;
    if (!parent) parent = s->mainWindow;
    if (!TNPLAYER_PlayLog(parent) || !gReader) return;
    HWND log = s->replayWindow;

    // The end is tested before reading, so the totals and the question appear on the step after
    // the one that reached the end.
    if (gReader->end) {
        Print(log, "[Total Buffers: %d, Total Bytes: %lu]\r\n", gBlocks, static_cast<unsigned long>(gBytes));
        Print(log, "\r\n[EOF: %s]\r\n", gPlayFile);
        gBlocks = 0;
        gBytes = 0;
        const int answer = TN_Frame().AskQuestion(log, "End of Data - Continue playing  this file?", "Playback",
                                                  MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL);
        if (answer == IDYES) {
            // Yes rewinds to the start with the counters already at 0; No closes this file and
            // chooses one again.
            FILEIO_Seek(gReader, 0, 0);
        } else {
            TNPLAYER_CloseFile();
            TNPLAYER_PlayLog(parent);
        }
        return;
    }

    HWND mainWindow = s->mainWindow;
    // Called with a block's bytes: counts and logs the block, then sends it to the host.
    TnReplayBlock block([&](const BYTE* data, int length) {
        ++gBlocks;
        Print(log, "\r\n[Buf: %d, Len: %d]\r\n", gBlocks, length);
        TN_SendToHost(mainWindow, data, length);
        gBytes += static_cast<DWORD>(length);
    });
    block.Reset();
    char line[kLineSize];
    while (FILEIO_ReadLine(gReader, line, sizeof line)) {
        const char* shown = nullptr;
        const TnReplayBlock::Kind kind = block.AddLine(line, &shown);
        if (kind == TnReplayBlock::EndOfBlock) return;
        if (kind == TnReplayBlock::Data && shown) {
            TN_Frame().LOG_PrintfIfOn(log, (std::string("<") + shown + "\r\n").c_str());
        }
    }
    // Reached only when the file runs out of lines before a block's end was seen.
    block.Flush();
}

void TNPLAYER_OnCommand(HWND replayWindow, UINT control) {
    if (control == 1912) TNPLAYER_PlayStep(replayWindow);
}

void TNPLAYER_StopPlay(HWND) {
    TNSESSION* s = Session();
    if (!s || !s->replayWindow) return;
    gBlocks = 0;
    gBytes = 0;
    TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_REPLAY);
    TNPLAYER_CloseFile();
    HWND log = s->replayWindow;
    // The field is cleared before the window is destroyed, so a nested call during the destruction
    // finds no window and returns at the check above.
    s->replayWindow = nullptr;
    TN_Frame().LOG_DestroyWindow(log);
}
