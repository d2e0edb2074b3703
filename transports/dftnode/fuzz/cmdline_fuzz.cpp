// Random command lines through the node program's reading of them and, for
// those that start a node, through its whole start-up and end in this
// process. No starter waits, so each node ends at once; a slot the reading
// lets through must lie inside the mapping, and the node must leave it ended.
#include "dftnode.h"

#include "../../../fuzz/fuzz_drive.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

NODE_SHARED_MEMORY* Mapping() {
    // Held for the whole run, so the nodes open this one and never make it.
    static NODE_SHARED_MEMORY* view = [] {
        HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                           sizeof(NODE_SHARED_MEMORY), NODE_MAPPING_NAME);
        return static_cast<NODE_SHARED_MEMORY*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    }();
    return view;
}

}  // namespace

// Named objects and drive C of its own, never the developer's running nodes'.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TARVIC_NAMESPACE", ("fuzz-dftnode-" + std::to_string(getpid())).c_str(), 1);
    tvfuzz::MakeDriveC("fuzz-dftnode");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NODE_SHARED_MEMORY* memory = Mapping();
    if (!memory) std::abort();
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.c_str();  // a command line ends at its first zero
    NODE_CMDLINE args;
    const BOOL started = NODE_ParseCmdLine(line.c_str(), &args);
    if (started != args.started || args.slot < 0) std::abort();
    // A debug node waits for someone to end it; the reading is what counts.
    if (!started || args.debug) return 0;
    const int code = NODE_WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_HIDE);
    if (code != 0) std::abort();
    if (NODE_SlotValid(args.slot) && memory->slots[args.slot].state != NODE_STATE_ENDED) std::abort();
    return 0;
}
