// The node program: a hidden dialog that owns one slot of the node mapping,
// tells its starter that the node is ready and hands the node library's
// requests back to it until no session of the node is in use.
#include "dftnode.h"

#include <tvnodeds.h>

#include <cstring>

namespace {

HINSTANCE g_instance = nullptr;
char g_title[64] = "";
long g_slot = 0;
BOOL g_debug = FALSE;
HWND g_dialog = nullptr;
HANDLE g_mapping = nullptr;
NODE_SHARED_MEMORY* g_memory = nullptr;
BOOL g_signalled = FALSE;

// Other processes read and write the mapping without a lock: every access is
// one aligned load or store of the field's width.
void Store16(WORD* field, WORD value) { __atomic_store_n(field, value, __ATOMIC_SEQ_CST); }
void Store32(DWORD* field, DWORD value) { __atomic_store_n(field, value, __ATOMIC_SEQ_CST); }
DWORD Load32(const DWORD* field) { return __atomic_load_n(field, __ATOMIC_SEQ_CST); }

NODE_SLOT* Slot() { return g_memory ? &g_memory->slots[g_slot] : nullptr; }

// Opens the starter's event and sets it; FALSE when no starter made one.
BOOL SignalStarter() {
    HANDLE event = OpenEvent(EVENT_MODIFY_STATE, FALSE, NODE_COMPLETION_EVENT);
    if (!event) return FALSE;
    SetEvent(event);
    CloseHandle(event);
    return TRUE;
}

bool SessionsInUse() {
    const NODE_SLOT* slot = Slot();
    if (!slot) return false;
    for (const NODE_SESSION_ENTRY& entry : slot->sessions)
        if (Load32(&entry.inUse) != 0) return true;
    return false;
}

void OnNodeRequest(HWND dialog, WPARAM code, LPARAM value) {
    if (code == NODE_REQUEST_END) {
        if (!SessionsInUse()) PostMessageA(dialog, WM_CLOSE, 0, 0);
        return;
    }
    const DWORD result = NDSDispDSCall(code, value, HIWORD(static_cast<DWORD>(value)));
    if (NODE_SLOT* slot = Slot()) Store32(&slot->result, result);
}

void UnmapMemFile() {
    if (g_memory) UnmapViewOfFile(g_memory);
    g_memory = nullptr;
    if (g_mapping) CloseHandle(g_mapping);
    g_mapping = nullptr;
}

}  // namespace

INT_PTR CALLBACK MainDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(dialog);
        return TRUE;
    case WM_DESTROY:
        PostQuitMessage(0);
        return TRUE;
    case WM_COMMAND:
        // The menu's commands (500-503) have no effect.
        if (LOWORD(wParam) == NODE_CMD_SIGNAL) g_signalled = SignalStarter();
        return TRUE;
    case NODE_REQUEST_MESSAGE:
        OnNodeRequest(dialog, wParam, lParam);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL NODE_MapMemFile() {
    HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(NODE_SHARED_MEMORY), NODE_MAPPING_NAME);
    if (!mapping) return FALSE;
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    // The whole size, never "to the end": a smaller mapping of that name
    // cannot be mapped and counts as none.
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(NODE_SHARED_MEMORY));
    if (!view) {
        CloseHandle(mapping);
        return FALSE;
    }
    g_mapping = mapping;
    g_memory = static_cast<NODE_SHARED_MEMORY*>(view);
    if (created) std::memset(g_memory, 0, sizeof *g_memory);
    Store32(&Slot()->window, static_cast<DWORD>(reinterpret_cast<uintptr_t>(g_dialog)));
    Store32(&g_memory->debugFlag, g_debug ? 1 : 0);
    NDSSetMemFile(g_memory, static_cast<int>(g_slot));
    return TRUE;
}

int NODE_WinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int) {
    g_instance = instance;
    LoadStringA(instance, NODE_IDS_TITLE, g_title, sizeof g_title);

    NODE_CMDLINE args;
    if (!NODE_ParseCmdLine(cmdLine, &args)) return 0;
    // A slot past the fifth would put this node's fields outside the mapping.
    if (!NODE_SlotValid(args.slot)) return 0;
    g_slot = args.slot;
    g_debug = args.debug;

    Ctl3dRegister(instance);
    Ctl3dAutoSubclass(instance);

    g_dialog = CreateDialogParamA(instance, "SNA_NODE_DLG", nullptr, MainDlgProc, 0);
    if (!g_dialog) {
        Ctl3dUnregister(instance);
        return 0;
    }
    ShowWindow(g_dialog, SW_HIDE);

    if (!NODE_MapMemFile()) {
        // No node to offer: the starter is not told it is ready.
        PostMessageA(g_dialog, WM_CLOSE, 0, 0);
    } else {
        if (!g_debug) {
            SendMessageA(g_dialog, WM_COMMAND, NODE_CMD_SIGNAL, 0);
            if (!g_signalled) PostMessageA(g_dialog, WM_CLOSE, 0, 0);
        }
        Store16(&Slot()->state, NODE_STATE_RUNNING);
    }

    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (g_dialog && IsWindow(g_dialog) && IsDialogMessageA(g_dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    if (NODE_SLOT* slot = Slot()) Store16(&slot->state, NODE_STATE_ENDED);
    UnmapMemFile();
    Ctl3dUnregister(instance);
    g_dialog = nullptr;
    return static_cast<int>(msg.wParam);
}
