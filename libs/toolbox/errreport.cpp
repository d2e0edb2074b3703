// The error reporter: module registration, the texts it builds, and showing
// a report (debugger output, message box, and at the gravest severity the
// end of the process).
#include "toolbox_ids.h"
#include "toolbox_internal.h"

#include <cstring>
#include <string>

using namespace tvtoolbox;

namespace {

constexpr int kMessageSize = 256;
constexpr int kNameSize = 14;   // 12 characters, terminator, one spare
constexpr int kNameChars = 12;
constexpr int kFirstSlots = 16;

struct MessageBlock {
    char message[kMessageSize];
    char name[kNameSize];
};
// Both members are character arrays, so there is no padding: 256 + 14 = 270.
static_assert(sizeof(MessageBlock) == 270);

struct Slot {
    HANDLE key;            // the process; null marks a free slot
    MessageBlock* block;
    // Points into the block, so it is valid only as long as the block is.
    char* name;
    HGLOBAL blockHandle;
};

HLOCAL g_table = nullptr;
int g_slotCount = 0;
// -1 means there is no table yet; otherwise it is the number of used slots, which always lie
// together at the front.
int g_registered = -1;

// Each message builder has its own fallback buffer, and its next call overwrites the text there.
char g_errorFallback[kMessageSize];
char g_assertFallback[kMessageSize];
char g_objectFallback[kMessageSize];

// Locks the movable table. Each call is paired with Release, after which slot pointers must not be
// used, since the table may move.
Slot* Slots() { return g_table ? static_cast<Slot*>(LocalLock(g_table)) : nullptr; }
void Release() {
    if (g_table) LocalUnlock(g_table);
}

// The calling process's slot, or null.
Slot* Find(Slot* slots) {
    if (!slots) return nullptr;
    // This is a pseudo handle with the same value on each call, so it can be compared and needs no
    // closing.
    HANDLE key = GetCurrentProcess();
    for (int i = 0; i < g_registered; ++i)
        if (slots[i].key == key) return &slots[i];
    return nullptr;
}

// The message buffer and module name of the caller (fallback when the
// process has not registered).
void Target(char* fallback, char*& buffer, const char*& name) {
    buffer = fallback;
    name = "";
    Slot* slots = Slots();
    if (Slot* slot = Find(slots)) {
        // The buffer outlives the Release below because each message block has its own lock, held
        // from registration to unregistration.
        buffer = slot->block->message;
        name = slot->name;
    }
    Release();
}

// Cuts the text to 255 characters so that the terminator always fits.
void CopyBounded(char* out, const std::string& text) {
    size_t n = text.size() < kMessageSize - 1 ? text.size() : kMessageSize - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Joins lead, module name, middle and formatted text, as in "Error in NAME", a line break and the
// message. The whole text is built before the buffer is written, so an argument may point to an
// earlier message in that buffer.
LPSTR Compose(char* fallback, const char* lead, const char* middle, LPCSTR format, va_list args) {
    char* buffer;
    const char* name;
    Target(fallback, buffer, name);
    std::string text = lead;
    text += name;
    text += middle;
    char expanded[kMessageSize] = {};
    if (format) wvnsprintfA(expanded, kMessageSize, format, args);
    text += expanded;
    CopyBounded(buffer, text);
    return buffer;
}

// Severity -1 shows a system-modal box and ends the process once it is closed, so that call does
// not return; 0 shows no icon and other values an exclamation mark.
int Show(int severity, const char* text) {
    OutputDebugStringA("TVERR: ");
    OutputDebugStringA(text);
    OutputDebugStringA("\n");
    char title[41] = {};
    LoadStringA(Module(), IDS_ERROR_TITLE, title, sizeof title);
    UINT style = MB_OK;
    if (severity == -1)
        style |= MB_ICONHAND | MB_SYSTEMMODAL;
    else if (severity != 0)
        style |= MB_ICONEXCLAMATION;
    int result = MessageBoxA(GetFocus(), text, title, style);
    // A failure grave enough to end the process must not look like a clean
    // exit to whoever started it.
    if (severity == -1) TerminateProcess(GetCurrentProcess(), TVERR_FATAL_EXIT_CODE);
    return result;
}

std::string Location(LPCSTR file, int line) {
    char number[16];
    TVU_ultoa(static_cast<DWORD>(line), number, sizeof number);
    std::string text = "(File: ";
    text += file ? file : "";
    text += " Line: ";
    text += number;
    text += ")";
    return text;
}

}  // namespace

// Returns 1 on success and 0 when memory runs out. A process that is already registered gets 1 and
// keeps its first name.
int WINAPI TVERR_Register(LPCSTR module) {
    if (g_registered == -1) {
        g_table = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, kFirstSlots * sizeof(Slot));
        if (!g_table) {
            Show(1, "TVFILEIO Alloc Error");
            return 0;
        }
        g_slotCount = kFirstSlots;
        g_registered = 0;
    }
    Slot* slots = Slots();
    if (Find(slots)) {
        Release();
        return 1;
    }
    // The table must be unlocked before it can be reallocated, because a locked block cannot move.
    Release();
    if (g_registered == g_slotCount) {
        // Grows by a quarter: 16, 20, 25, 31 slots.
        int grown = g_slotCount + g_slotCount / 4;
        HLOCAL table = LocalReAlloc(g_table, grown * sizeof(Slot), LMEM_MOVEABLE | LMEM_ZEROINIT);
        // The old table stays valid when growing fails, so g_table is replaced only after this
        // check.
        if (!table) {
            Show(1, "TVFILEIO Alloc Error");
            return 0;
        }
        g_table = table;
        g_slotCount = grown;
    }
    HGLOBAL blockHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(MessageBlock));
    auto* block = blockHandle ? static_cast<MessageBlock*>(GlobalLock(blockHandle)) : nullptr;
    if (!block) {
        // A registration without its buffer would write through null later:
        // the process stays unregistered and keeps the fallback buffers.
        if (blockHandle) GlobalFree(blockHandle);
        Show(1, "TVFILEIO Alloc Error");
        return 0;
    }
    if (module) {
        // strncpy adds no terminator when the name has 12 or more characters, so it is written by
        // hand.
        std::strncpy(block->name, module, kNameChars);
        block->name[kNameChars] = '\0';
    }
    // Locked afresh, since the table may have moved while growing.
    slots = Slots();
    Slot& slot = slots[g_registered];
    slot.key = GetCurrentProcess();
    slot.block = block;
    slot.name = block->name;
    slot.blockHandle = blockHandle;
    ++g_registered;
    Release();
    return 1;
}

// Returns 1 even for a process that is not registered.
int WINAPI TVERR_UnRegister(void) {
    Slot* slots = Slots();
    Slot* slot = Find(slots);
    if (!slot) {
        Release();
        return 1;
    }
    GlobalUnlock(slot->blockHandle);
    GlobalFree(slot->blockHandle);
    // The last slot fills the gap so that the used slots stay together, as Find and the next
    // registration expect.
    Slot& last = slots[g_registered - 1];
    *slot = last;
    last = Slot{};
    --g_registered;
    Release();
    // Without registrations the table goes too, and -1 makes the next registration build a new
    // one.
    if (g_registered == 0) {
        LocalFree(g_table);
        g_table = nullptr;
        g_slotCount = 0;
        g_registered = -1;
    }
    return 1;
}

// The returned text belongs to the reporter and lasts until the next message is built in the same
// buffer. A registered process shares one buffer among all three message builders.
LPSTR _TVERR_CreateMsg(LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    LPSTR text = Compose(g_errorFallback, "Error in ", "\n", format, args);
    va_end(args);
    return text;
}

LPSTR _TVERR_CreateAssertMsg(LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    LPSTR text = Compose(g_assertFallback, "Assertion in ", " Failed: ", format, args);
    va_end(args);
    return text;
}

// A kind other than 1 or 2 gives just the module name and a line break.
LPSTR WINAPI _TVERR_InvalidObjMsg(int kind) {
    char* buffer;
    const char* name;
    Target(g_objectFallback, buffer, name);
    buffer[0] = '\0';
    std::string text;
    if (kind == 1)
        text = "Memory allocation error in ";
    else if (kind == 2)
        text = "Invalid handle error in ";
    text += name;
    text += "\n";
    CopyBounded(buffer, text);
    return buffer;
}

// Composes on the stack, so text may point into the registered message buffer; a null text leaves
// the second line empty.
int WINAPI _TVERR_Full(int severity, LPCSTR file, int line, LPCSTR text) {
    std::string report = Location(file, line) + "\n" + (text ? text : "");
    char composed[kMessageSize];
    CopyBounded(composed, report);
    return Show(severity, composed);
}

int WINAPI _TVERR_Partial(int severity, LPCSTR file, int line) {
    char composed[kMessageSize];
    CopyBounded(composed, Location(file, line));
    return Show(severity, composed);
}
