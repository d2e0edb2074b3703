// Wait-for-text matchers: objects that watch received blocks for texts,
// addressed by small handles from a per-process slot table.
#include "toolbox_internal.h"

#include <cstring>

using namespace tvtoolbox;

namespace {

// Finds texts in a stream that arrives in blocks, even when a text is split between two of them.
// Each object holds its own copies of the texts and how far each has matched; a handle is an index
// into the slot table kept in InstanceData, which must exist before handles can be made. A caller
// adds texts, sends blocks and asks for a hit. After a hit, blocks are ignored until it is fetched
// or another text is added.
constexpr WORD kSlots = 50;
constexpr int kTargets = 20;

struct Target {
    // Bytes of this text matched so far, kept between blocks: for "OK", a block ending in "O"
    // leaves 1, and a next block starting with "K" completes the text.
    LONG position;
    LONG length;
    BYTE* bytes;
    HGLOBAL block;
};

struct WaitObject {
    LONG armed;
    LONG matched;
    LONG count;
    LONG index;
    Target targets[kTargets];
};

HGLOBAL g_slotBlock = nullptr;

// Slot 0 is never filled, and kSlots, which TVWaitDataCreate returns on failure, fails the range
// test, so both give null here.
WaitObject* Lookup(WORD handle) {
    InstanceData* data = Instance();
    if (!data || !data->waitSlots || handle >= data->waitSlotCount) return nullptr;
    return static_cast<WaitObject*>(data->waitSlots[handle]);
}

void FreeTargets(WaitObject* object) {
    for (int i = 0; i < object->count; ++i) {
        if (object->targets[i].block) {
            GlobalUnlock(object->targets[i].block);
            GlobalFree(object->targets[i].block);
        }
        object->targets[i] = Target{};
    }
    object->count = 0;
}

}  // namespace

namespace tvtoolbox {

void CreateWaitSlots() {
    InstanceData* data = Instance();
    if (!data) return;
    g_slotBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kSlots * sizeof(void*));
    if (!g_slotBlock) return;
    // The table stays locked until it is freed, which keeps this pointer valid for every lookup.
    data->waitSlots = static_cast<void**>(GlobalLock(g_slotBlock));
    data->waitSlotCount = data->waitSlots ? kSlots : 0;
}

void FreeWaitSlots() {
    InstanceData* data = Instance();
    if (data && data->waitSlots) {
        // Objects a caller never destroyed go with the table: the process is
        // letting the library go, and nobody can reach them after this.
        for (WORD i = 1; i < data->waitSlotCount; ++i) {
            auto* object = static_cast<WaitObject*>(data->waitSlots[i]);
            if (!object) continue;
            FreeTargets(object);
            // The slot holds only the locked pointer, so the memory handle has to be recovered
            // from it before unlocking and freeing.
            HGLOBAL block = GlobalHandle(object);
            GlobalUnlock(block);
            GlobalFree(block);
        }
        data->waitSlots = nullptr;
        data->waitSlotCount = 0;
    }
    if (g_slotBlock) {
        GlobalUnlock(g_slotBlock);
        GlobalFree(g_slotBlock);
    }
    g_slotBlock = nullptr;
}

}  // namespace tvtoolbox

// Hands out the lowest free slot from 1 to 49. The result 50 means that there is no table, no free
// slot or no memory.
WORD WINAPI TVWaitDataCreate(void) {
    InstanceData* data = Instance();
    if (!data || !data->waitSlots) return kSlots;
    WORD handle = 1;
    while (handle < data->waitSlotCount && data->waitSlots[handle]) ++handle;
    if (handle >= data->waitSlotCount) return kSlots;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(WaitObject));
    auto* object = block ? static_cast<WaitObject*>(GlobalLock(block)) : nullptr;
    if (!object) {
        if (block) GlobalFree(block);
        return kSlots;
    }
    // Zeroed memory would name target 0 as the hit; -1 stands for none.
    object->index = -1;
    data->waitSlots[handle] = object;
    return handle;
}

int WINAPI TVWaitDataAddLine(WORD handle, LPCSTR text, int length) {
    WaitObject* object = Lookup(handle);
    if (!object) return TVWAIT_BAD_HANDLE;
    if (!text || !text[0]) return TVWAIT_BAD_TEXT;
    // The object has room for a fixed number of targets; one more is
    // refused like a text it cannot take.
    if (object->count >= kTargets) return TVWAIT_BAD_TEXT;
    // A positive length lets a text contain zero bytes after its first one. The copy gets no
    // terminator, so matching relies on the stored length.
    if (length <= 0) length = static_cast<int>(std::strlen(text));
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(length));
    auto* bytes = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
    if (!bytes) {
        if (block) GlobalFree(block);
        return TVWAIT_BAD_TEXT;
    }
    std::memcpy(bytes, text, static_cast<size_t>(length));
    object->targets[object->count++] = Target{0, length, bytes, block};
    object->armed = 1;
    object->matched = 0;
    object->index = -1;
    return 0;
}

// Returns 0 whether or not something matched; a hit shows only through TVWaitDataCheckText. If
// several texts complete within one block, the one added first wins.
int WINAPI TVWaitDataSend(WORD handle, LPCSTR data, int count) {
    WaitObject* object = Lookup(handle);
    if (!object) return TVWAIT_BAD_HANDLE;
    if (object->matched || !object->armed || !data || count <= 0) return 0;
    const auto* received = reinterpret_cast<const BYTE*>(data);
    for (int t = 0; t < object->count; ++t) {
        Target& target = object->targets[t];
        if (!target.bytes || target.length <= 0) continue;
        int p = target.position;
        for (int i = 0; i < count;) {
            if (target.bytes[p] == received[i]) {
                ++p;
                ++i;
                if (p == target.length) {
                    target.position = p;
                    object->matched = 1;
                    object->index = t;
                    return 0;
                }
            } else if (p > 0) {
                // The index i stays put, so the byte that broke the match is tried again as a
                // first byte.
                p = 0;
            } else {
                ++i;
            }
        }
        target.position = p;
    }
    return 0;
}

int WINAPI TVWaitDataCheckText(WORD handle) {
    WaitObject* object = Lookup(handle);
    if (!object) return TVWAIT_BAD_HANDLE;
    if (!object->matched) return -1;
    int index = object->index;
    // After a hit the position equals the text's length. Back at 0, the text can match again and
    // the next send does not read past its bytes.
    if (index >= 0 && index < object->count) object->targets[index].position = 0;
    object->matched = 0;
    object->index = -1;
    return index;
}

int WINAPI TVWaitDataDestroy(WORD handle) {
    WaitObject* object = Lookup(handle);
    if (!object) return TVWAIT_BAD_HANDLE;
    object->armed = 0;
    FreeTargets(object);
    object->matched = 0;
    object->index = -1;
    // Emptying the slot makes the handle free for the next create.
    Instance()->waitSlots[handle] = nullptr;
    HGLOBAL block = GlobalHandle(object);
    GlobalUnlock(block);
    GlobalFree(block);
    return 0;
}
