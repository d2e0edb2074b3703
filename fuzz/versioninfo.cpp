// A file's resource section: the directory walk of FindResource and the
// version tree walk of VerQueryValue must stay inside what they were given.
#include <platform/kernel.h>

#include "kernel/module_internal.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace platform::kernel;

namespace {

// Asks a version block a fixed set of paths, from the root to single strings and a malformed one,
// and aborts when an answer reaches outside the block. A query that finds nothing is fine.
void Query(std::vector<std::uint8_t>& block) {
    static const char* const queries[] = {
        "\\",
        "\\VarFileInfo\\Translation",
        "\\StringFileInfo\\040904E4\\FileVersion",
        "\\StringFileInfo\\040904E4\\ProductVersion",
        "\\StringFileInfo\\040904E4",
        "\\StringFileInfo",
        "\\\\x\\\\",
    };
    for (const char* q : queries) {
        LPVOID p = nullptr;
        UINT len = 0;
        if (!VerQueryValueA(block.data(), q, &p, &len)) continue;
        const auto* b = static_cast<const std::uint8_t*>(p);
        if (b < block.data() || b + len > block.data() + block.size()) std::abort();
        // The volatile sink keeps the compiler from dropping the loop, so each byte of the answer
        // is really read.
        volatile std::uint8_t sink = 0;
        for (UINT i = 0; i < len; ++i) sink = sink ^ b[i];
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> section(data, data + size);
    for (const auto& v : SectionBlobs(section)) {
        for (std::uint32_t i = 0; i < v.Count(); ++i) {
            const rsrc::Entry* e = v.EntryAt(i);
            // With kNamedBit set the field leads to a name in the section instead of being a
            // number, and taking its size makes the walk read it.
            if (e->type & rsrc::kNamedBit) (void)v.Name(e->type).size();
            if (e->name & rsrc::kNamedBit) (void)v.Name(e->name).size();
            const auto bytes = v.Data(*e);
            // An empty span has no last byte, so it is tested first.
            if (!bytes.empty() && !v.Contains(&bytes.back())) std::abort();
        }
    }
    std::vector<std::uint8_t> raw;
    if (FindVersionResource(section, &raw)) {
        auto block = MakeVersionBlock(raw);
        Query(block);
    }
    // The input as a version resource by itself.
    auto block = MakeVersionBlock(section);
    // This reaches the version tree walk even when the input has no usable resource directory.
    Query(block);
    return 0;
}
