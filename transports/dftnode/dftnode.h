// dftnode: the program that hosts one SNA node slot of the node mapping for
// the node library and tells its starter when it is ready.
#pragma once

#include <platform/win32.h>

#include <cstddef>
#include <cstdint>

// The node mapping, shared by the node programs and the node library in every
// process. Fixed layout: byte offsets are what the node library reads.
#define NODE_MAPPING_NAME "VelloqdftnodeMemFile"
#define NODE_COMPLETION_EVENT "SNA_NODE_COMPL_EVENT"
#define NODE_SLOTS 5
#define NODE_SESSIONS 256

struct NODE_SESSION_ENTRY {
    BYTE library1[3124];  // the node library's
    DWORD inUse;          // nonzero while the session is in use
    BYTE library2[484];
};

struct NODE_SLOT {
    WORD state;  // NODE_STATE_*
    WORD unused1;
    DWORD result;  // answer of the last NDSDispDSCall
    DWORD unused2;
    DWORD window;  // the node program's dialog: where message 2982 goes
    NODE_SESSION_ENTRY sessions[NODE_SESSIONS];
};

struct NODE_SHARED_MEMORY {
    DWORD debugFlag;  // 1 when the node program that attached last runs with -D
    NODE_SLOT slots[NODE_SLOTS];
};

static_assert(sizeof(NODE_SESSION_ENTRY) == 3612);
static_assert(offsetof(NODE_SESSION_ENTRY, inUse) == 3124);
static_assert(sizeof(NODE_SLOT) == 924688);
static_assert(offsetof(NODE_SLOT, state) == 0);
static_assert(offsetof(NODE_SLOT, result) == 4);
static_assert(offsetof(NODE_SLOT, window) == 12);
static_assert(offsetof(NODE_SLOT, sessions) == 16);
static_assert(sizeof(NODE_SHARED_MEMORY) == 4623444);
static_assert(offsetof(NODE_SHARED_MEMORY, slots) == 4);
// Every field the program touches stays naturally aligned, so each access is
// one load or store that other processes see whole.
static_assert(offsetof(NODE_SHARED_MEMORY, slots) % 4 == 0 && sizeof(NODE_SLOT) % 4 == 0);

#define NODE_STATE_ENDED 0
#define NODE_STATE_RUNNING 2

#define NODE_REQUEST_MESSAGE 2982
#define NODE_REQUEST_END 102  // end the node when no session is in use
#define NODE_CMD_SIGNAL 520   // WM_COMMAND: tell the starter the node is ready
#define NODE_IDS_TITLE 100

// What the command line asks for.
struct NODE_CMDLINE {
    BOOL started = FALSE;  // "-*": run by a starter; without it nothing runs
    BOOL debug = FALSE;    // "-D": do not signal the starter
    long slot = 0;         // read up to a bound, so any text fits
};

// Reads switches separated by blanks; the first other character starts the
// slot number, which ends the reading. Answers `args->started`.
TV_INTERNAL BOOL NODE_ParseCmdLine(LPCSTR line, NODE_CMDLINE* args);
// Slots 0-4 exist; any other number would reach past the mapping.
TV_INTERNAL BOOL NODE_SlotValid(long slot);

// Creates or opens the mapping and maps all of it, writes this node's window
// and the debug flag and hands the view to the node library. FALSE (and
// nothing touched) when the mapping cannot be created or mapped.
TV_INTERNAL BOOL NODE_MapMemFile();
TV_EXTERN_C TVAPI_EXPORT INT_PTR CALLBACK MainDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
TV_INTERNAL int NODE_WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int show);
