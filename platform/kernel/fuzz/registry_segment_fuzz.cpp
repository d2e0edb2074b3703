// The registry of named objects as another process of the user could leave
// it: any bytes in its slot tables, its high marks and its atom table. Each
// input patches the segment (with the registry lock held, as a process
// would that writes it wrongly) and then works named objects and atoms whose
// names come from the input, so the patched slots are found, waited on,
// released and swept.
#include "kernel/objectregistry.h"
#include "kernel/userstate.h"

#include "fuzz_input.h"

#include <platform/kernel.h>
#include <platform/sync.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace registry = platform::kernel::registry;

namespace {

using fuzzinput::Input;

// Writes `len` input bytes at `offset` inside `region`.
void Patch(Input& in, void* region, size_t size) {
    const size_t offset = in.Word() % size;
    size_t len = in.Byte();
    if (len > size - offset) len = size - offset;
    for (size_t i = 0; i < len && in.n; ++i) static_cast<std::uint8_t*>(region)[offset + i] = in.Byte();
}

// Every table back to empty, so inputs do not build on one another; memory of
// mappings a patch named goes with its slot.
void Reset(registry::Segment& s) {
    for (std::uint32_t i = 0; i < registry::kMaxObjects; ++i) {
        const std::uint32_t generation = s.objects[i].generation;
        if (s.objects[i].type == registry::ObjectType::Mapping)
            platform::kernel::userstate::Unlink(registry::MappingMemoryName(static_cast<int>(i), generation));
        s.objects[i] = registry::ObjectSlot{};
        s.objects[i].generation = generation + 1;
    }
    std::memset(s.holders, 0, sizeof s.holders);
    std::memset(s.waiters, 0, sizeof s.waiters);
    std::memset(s.atoms, 0, sizeof s.atoms);
    s.objectHigh = 0;
    s.atomHigh = 0;
}

}  // namespace

// Named objects of a namespace of the fuzzer's own: never the user's.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string ns = "fuzz-registry-" + std::to_string(getpid());
    setenv("TARVIC_NAMESPACE", ns.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Input in{data, size};
    {
        registry::Lock lock;
        if (!lock.Ok()) return 0;
        registry::Segment& s = *lock;
        Reset(s);
        for (int patches = in.Byte() % 8; patches-- && in.n;) {
            switch (in.Byte() % 6) {
            case 0: Patch(in, &s.objectHigh, sizeof s.objectHigh + sizeof s.atomHigh); break;
            case 1: Patch(in, s.objects, sizeof s.objects); break;
            case 2: Patch(in, s.holders, sizeof s.holders); break;
            case 3: Patch(in, s.waiters, sizeof s.waiters); break;
            case 4: Patch(in, s.atoms, sizeof s.atoms); break;
            default: {
                // A whole slot of a kind and name of the input's choosing.
                registry::ObjectSlot& o = s.objects[in.Byte() % 16];
                o.type = static_cast<registry::ObjectType>(in.Byte() % 6);
                o.refs = in.Byte();
                o.count = static_cast<std::int32_t>(in.Word() << 8);
                o.maximum = static_cast<std::int32_t>(in.Word() << 8);
                o.size = in.Word();
                const std::string name = in.Text(24);
                std::memcpy(o.name, name.data(), name.size());
                if (s.objectHigh < 16) s.objectHigh = 16;
                break;
            }
            }
        }
    }
    std::vector<HANDLE> handles;
    while (in.n) {
        const std::uint8_t op = in.Byte();
        const std::string name = in.Text(24);
        const char* n = name.empty() ? nullptr : name.c_str();
        HANDLE h = nullptr;
        switch (op % 10) {
        case 0: h = CreateMutex(nullptr, op & 0x10, n); break;
        case 1: h = OpenMutex(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, n); break;
        case 2: h = CreateEvent(nullptr, op & 0x10, op & 0x20, n); break;
        case 3: h = CreateSemaphore(nullptr, op & 3, 1 + (op >> 4), n); break;
        case 4: h = OpenSemaphore(SEMAPHORE_MODIFY_STATE | SYNCHRONIZE, FALSE, n); break;
        case 5: h = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, n); break;
        case 6: h = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, n); break;
        case 7: {
            const ATOM atom = GlobalAddAtom(n ? n : "a");
            char text[300];
            GlobalGetAtomName(static_cast<ATOM>(0xC000 + in.Word() % 0x4000), text, sizeof text);
            GlobalFindAtom(n ? n : "b");
            GlobalDeleteAtom(atom);
            break;
        }
        default:
            // Work the handles held so far.
            for (HANDLE held : handles) {
                WaitForSingleObject(held, 0);
                ReleaseMutex(held);
                LONG previous = 0;
                ReleaseSemaphore(held, 1 + (op >> 5), &previous);
                PulseEvent(held);
                SetEvent(held);
                if (void* view = MapViewOfFile(held, FILE_MAP_ALL_ACCESS, 0, 0, 0)) UnmapViewOfFile(view);
            }
            if (!handles.empty()) WaitForMultipleObjects(static_cast<DWORD>(handles.size() > 64 ? 64 : handles.size()),
                                                         handles.data(), op & 0x40, 0);
            break;
        }
        if (h) handles.push_back(h);
        if (handles.size() > 32) break;
    }
    for (HANDLE h : handles) CloseHandle(h);
    return 0;
}
