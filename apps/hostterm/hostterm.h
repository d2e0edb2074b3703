// The terminal front ends term3270 and term5250: one program built twice,
// each build told apart by one constant record of differences.
#pragma once

#include <platform/win32.h>

// What the two builds do differently. The engine's data block holds the
// engine record at `recordOffset`; the frame's place and the restore field
// are offsets inside that record.
struct HT_BUILD {
    const char* appName;        // the program's name, also the links menu's
    UINT engineLibraryId;       // the engine's library id (TVLoadLibraryById)
    DWORD recordOffset;         // engine record inside the data block
    DWORD placeOffset;          // x, y, width, height (32-bit each) in the record
    DWORD restoreOffset;        // 32-bit restore field in the record
    int modelessDialogSlot;     // the interface slot that answers the modeless dialog
    bool initialisesCom;        // CoInitialize at start, CoUninitialize at exit
};

TV_INTERNAL extern const HT_BUILD kTerm3270;
TV_INTERNAL extern const HT_BUILD kTerm5250;

// The build this process runs as (the program's main chooses; tests too).
TV_INTERNAL const HT_BUILD& HT_Build();
TV_INTERNAL void HT_SetBuild(const HT_BUILD& build);

// The command line, read as whole words (blanks separate, double quotes
// group): a word beginning "-xOCX" selects the bare frame the control
// hosts; "-i" or "/i" starts minimised. Words inside other words (a file
// named my-ini.cfg) select nothing.
TV_INTERNAL bool HT_IsEmbeddedLine(const char* commandLine);
TV_INTERNAL bool HT_HasMinimiseSwitch(const char* commandLine);

class CFram;
class CVelmarView;

// Process-wide state: one of each per process.
struct HT_STATE {
    bool embedded = false;        // "-xOCX" on the command line
    bool closing = false;         // set when the frame starts closing
    CFram* frame = nullptr;       // the one frame
    CVelmarView* lastView = nullptr;  // the view constructed last
    BYTE* dataBlock = nullptr;    // the engine's data block, once the session is ready
};
TV_INTERNAL HT_STATE& HT_State();
// Tests: back to the state of a new process.
TV_INTERNAL void HT_ResetState();

// The session-text callback the links library is given: copies the engine
// record's leading text, terminating zero included, into the buffer; 0
// before the session is ready and when the buffer cannot hold it all.
TV_INTERNAL int WINAPI HT_SessionText(LPSTR buffer, int size);
