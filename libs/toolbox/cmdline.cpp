// The command-line parser: switches and their arguments into a TVCmdLine.
#include "toolbox_internal.h"

#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* Skip(const char* p) {
    while (*p && IsBlank(*p)) ++p;
    return p;
}

// Copies one argument word (double quotes toggle the quoted state and are
// dropped) and returns the position of the character that ended it. A word
// longer than the field is cut, so the field always keeps its terminator.
const char* TVCmdLineGetArg(const char* p, char* out) {
    p = Skip(p);
    bool quoted = false;
    size_t n = 0;
    for (; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsBlank(*p)) break;
        if (n < TVCMD_ARG_SIZE - 1) out[n++] = *p;
    }
    return p;
}

// The owning block of `p` when it is a block of at least `size` bytes.
HGLOBAL BlockOf(const void* p, SIZE_T size) {
    if (!p) return nullptr;
    HGLOBAL block = GlobalHandle(p);
    if (!block || GlobalSize(block) < size) return nullptr;
    return block;
}

}  // namespace

TVCmdLine* WINAPI TVCmdLineAlloc(int entries) {
    if (entries < 0) entries = 0;
    HGLOBAL recordBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TVCmdLine));
    if (!recordBlock) return nullptr;
    auto* record = static_cast<TVCmdLine*>(GlobalLock(recordBlock));
    HGLOBAL entryBlock =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(entries ? entries : 1) * sizeof(TVCmdEntry));
    if (!record || !entryBlock) {
        if (entryBlock) GlobalFree(entryBlock);
        GlobalUnlock(recordBlock);
        GlobalFree(recordBlock);
        return nullptr;
    }
    record->entries = static_cast<TVCmdEntry*>(GlobalLock(entryBlock));
    record->count = entries;
    record->used = 0;
    return record;
}

int WINAPI TVCmdLineParse(TVCmdLine* record, LPCSTR commandLine, int* count) {
    if (!record || !record->entries) {
        if (count) *count = 0;
        return 0;
    }
    int limit = count ? *count : record->count;
    if (limit > record->count) limit = record->count;
    if (limit < 0) limit = 0;
    // A record may serve several parses: nothing of an earlier one stays.
    std::memset(record->entries, 0, static_cast<size_t>(record->count) * sizeof(TVCmdEntry));
    const char* p = commandLine ? commandLine : "";
    int index = 0;
    while (*p && index < limit) {
        p = Skip(p);
        if (!*p) break;
        TVCmdEntry& entry = record->entries[index];
        if (*p == '-' || *p == '/') {
            entry.switchChar = *p++;
            // The name field keeps a terminator, so a caller may read it as
            // a string; a longer name is cut.
            size_t n = 0;
            for (; *p && *p != ' '; ++p)
                if (n < TVCMD_NAME_SIZE - 1) entry.name[n++] = *p;
            entry.arg[0] = '\0';
            p = Skip(p);
            if (!*p) {
                ++index;
                break;
            }
            if (*p == '-') {
                ++index;
                continue;
            }
        }
        p = TVCmdLineGetArg(p, entry.arg);
        ++index;
    }
    if (count) *count = index;
    return index;
}

int WINAPI TVCmdLineFree(TVCmdLine* record) {
    HGLOBAL recordBlock = BlockOf(record, sizeof(TVCmdLine));
    if (!recordBlock) return 0;
    if (record->count >= 0) {
        SIZE_T size = static_cast<SIZE_T>(record->count) * sizeof(TVCmdEntry);
        if (HGLOBAL entryBlock = BlockOf(record->entries, size)) {
            GlobalUnlock(entryBlock);
            GlobalFree(entryBlock);
        }
    }
    GlobalUnlock(recordBlock);
    GlobalFree(recordBlock);
    return 1;
}
