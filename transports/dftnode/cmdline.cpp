// The node program's command line: "-*" (run by a starter), "-D" (debug),
// other switches ignored, and the node slot number.
#include "dftnode.h"

namespace {

// A number past every slot: more digits change nothing, and nothing
// overflows however long the text is.
constexpr long kSlotCeiling = 1000000;

bool Blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

BOOL NODE_ParseCmdLine(LPCSTR line, NODE_CMDLINE* args) {
    *args = NODE_CMDLINE{};
    if (!line) return FALSE;
    const char* p = line;
    for (;;) {
        while (Blank(*p)) ++p;
        if (*p == '\0') break;
        if (*p == '-') {
            ++p;
            if (*p == '*') args->started = TRUE;
            if (*p == 'D' || *p == 'd') args->debug = TRUE;
            if (*p != '\0') ++p;
            continue;
        }
        // The slot number is the rest of the line; a text that is no number
        // reads as slot 0, as it always did.
        long slot = 0;
        if (*p == '+') ++p;
        for (; *p >= '0' && *p <= '9'; ++p)
            if (slot < kSlotCeiling) slot = slot * 10 + (*p - '0');
        args->slot = slot;
        break;
    }
    return args->started;
}

BOOL NODE_SlotValid(long slot) { return slot >= 0 && slot < NODE_SLOTS; }
